// help_viewer.cpp - the shared help window over a compiled help file.
#include "help_viewer.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace ui {

namespace {

constexpr const char* kScheme = "chm";

QUrl EntryUrl(const std::string& entry, const std::string& fragment = {}) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setPath(QString::fromStdString(entry));
  if (!fragment.empty()) url.setFragment(QString::fromStdString(fragment));
  return url;
}

// The help window's size in lines of the application's font: room for the
// contents and a page of about 80 characters.
constexpr int kWindowLines = 34;
constexpr int kWindowChars = 110;

// Calls `hidden` once, when the watched widget hides (not when the window
// system hides it, as on minimising).
class HideWatch : public QObject {
 public:
  HideWatch(QWidget* watched, QObject* parent, std::function<void(QWidget*)> hidden)
      : QObject(parent), watched_(watched), hidden_(std::move(hidden)) {
    watched->installEventFilter(this);
  }
  ~HideWatch() override {
    if (watched_) watched_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object != watched_ || event->type() != QEvent::Hide || event->spontaneous()) return false;
    QWidget* gone = watched_;
    gone->removeEventFilter(this);
    watched_ = nullptr;
    const auto hidden = hidden_;  // the call may end this watch
    hidden(gone);
    return false;
  }

 private:
  QPointer<QWidget> watched_;
  std::function<void(QWidget*)> hidden_;
};

}  // namespace

// Pages written for another browser often ask for small text (<font size=2>,
// <small>, 8pt), which comes out at about 10 pixels here. Text smaller than the
// application's font is raised to it; larger text (headings) stays.
void RaiseSmallText(QTextDocument* document, const QFont& base) {
  const qreal floor_pt = base.pointSizeF() > 0 ? base.pointSizeF() : 9.0;
  const int floor_px = QFontInfo(base).pixelSize();
  // The fragments to raise first: changing a format merges fragments.
  std::vector<std::pair<int, int>> small;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      // The format's font carries the HTML size steps (<font size=2>).
      const QFont font = fragment.charFormat().font();
      const bool too_small = font.pixelSize() > 0
                                 ? font.pixelSize() < floor_px
                                 : font.pointSizeF() > 0 && font.pointSizeF() < floor_pt - 0.01;
      if (too_small) small.emplace_back(fragment.position(), fragment.length());
    }
  }
  QTextCursor cursor(document);
  for (const auto& [at, length] : small) {
    cursor.setPosition(at);
    cursor.setPosition(at + length, QTextCursor::KeepAnchor);
    QTextCharFormat format = cursor.charFormat();
    format.setProperty(QTextFormat::FontSizeAdjustment, 0);
    if (base.pixelSize() > 0) {
      format.clearProperty(QTextFormat::FontPointSize);
      format.setProperty(QTextFormat::FontPixelSize, base.pixelSize());
    } else {
      format.clearProperty(QTextFormat::FontPixelSize);
      format.setFontPointSize(floor_pt);
    }
    cursor.setCharFormat(format);
  }
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  QTextBrowser::doSetSource(name, type);
  RaiseSmallText(document(), font());
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  QUrl url = name.isRelative() ? source().resolved(name) : name;
  if (!file_ || url.scheme() != QLatin1String(kScheme)) return {};
  std::string entry = file_->topic_entry(url.path().toStdString());
  std::string data;
  if (entry.empty() || file_->read(entry, data) != platform::ChmStatus::ok) return {};
  if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
    if (!platform::is_help_page_text(data)) return {};
    return QString::fromStdString(platform::decode_help_page(data));
  }
  if (type == QTextDocument::ImageResource) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(data.data()), qsizetype(data.size()));
    return image;
  }
  return QByteArray(data.data(), qsizetype(data.size()));
}

HelpViewer::~HelpViewer() { CloseAll(); }

bool HelpViewer::Open(const std::string& file) {
  // The file open already, unless it was replaced or changed since (its
  // identity: device, inode, size, modification and change times).
  if (file_ && file_->path() == file && !file_->changed_on_disk()) return true;
  file_.reset();
  page_shown_ = false;
  if (browser_) {
    browser_->SetFile(nullptr);
    browser_->clear();
  }
  auto opened = platform::ChmFile::open(file);
  if (!opened) return false;
  file_ = std::move(opened);
  if (browser_) {
    browser_->SetFile(file_.get());
    browser_->clear();
    browser_->clearHistory();
  }
  if (tree_) FillTree();
  return true;
}

void HelpViewer::EnsureWindow() {
  if (window_) return;
  // A window of the owner's, so it stays in front of it (a guide window may
  // be kept on top): a transient window (a dialog to the window manager,
  // with a normal window's buttons), which a plain top-level window is not.
  auto* window = new QWidget(owner_, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* splitter = new QSplitter(window);
  tree_ = new QTreeWidget(splitter);
  tree_->setHeaderHidden(true);
  browser_ = new HelpBrowser(splitter);
  browser_->setOpenLinks(false);
  browser_->SetFile(file_.get());
  splitter->setStretchFactor(1, 3);
  auto* layout = new QHBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  window_ = window;
  PlaceWindow();
  QObject::connect(browser_, &QTextBrowser::anchorClicked, window,
                   [this](const QUrl& link) { FollowLink(link); });
  QObject::connect(tree_, &QTreeWidget::itemActivated, window, [this](QTreeWidgetItem* item, int) {
    ShowEntry(file_ ? file_->topic_entry(item->data(0, Qt::UserRole).toString().toStdString()) : "");
  });
  QObject::connect(tree_, &QTreeWidget::itemClicked, window, [this](QTreeWidgetItem* item, int) {
    ShowEntry(file_ ? file_->topic_entry(item->data(0, Qt::UserRole).toString().toStdString()) : "");
  });
  QObject::connect(window, &QObject::destroyed, [this] {
    browser_ = nullptr;
    tree_ = nullptr;
    page_shown_ = false;
    mapped_over_ = nullptr;
    dialog_host_ = nullptr;
  });
  FillTree();
}

void HelpViewer::PlaceWindow() {
  QScreen* screen = owner_ ? owner_->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // The frame the window manager puts around a window, as the owner has it.
  QMargins frame;
  if (owner_ && owner_->isVisible()) {
    const QRect outer = owner_->frameGeometry(), inner = owner_->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
  }
  const QFontMetrics metrics(QApplication::font());
  QSize size(metrics.averageCharWidth() * kWindowChars, metrics.lineSpacing() * kWindowLines);
  size = size.boundedTo(area.size().shrunkBy(frame)).expandedTo(QSize(200, 150));
  QRect outer(QPoint(0, 0), size.grownBy(frame));
  outer.moveCenter(owner_ && owner_->isVisible() ? owner_->frameGeometry().center() : area.center());
  // Wholly on the screen.
  outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() - outer.width() + 1)));
  outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() - outer.height() + 1)));
  window_->resize(size);
  window_->move(outer.topLeft());
}

void HelpViewer::FillTree() {
  if (!tree_) return;
  tree_->clear();
  if (!file_) return;
  std::function<void(const std::vector<platform::SitemapNode>&, QTreeWidgetItem*)> add =
      [&](const std::vector<platform::SitemapNode>& nodes, QTreeWidgetItem* parent) {
        for (const auto& n : nodes) {
          auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
          item->setText(0, QString::fromStdString(n.name));
          item->setData(0, Qt::UserRole, QString::fromStdString(n.local));
          add(n.children, item);
        }
      };
  add(file_->contents(), nullptr);
  tree_->expandAll();
  if (!file_->system().title.empty() && window_)
    window_->setWindowTitle(QString::fromStdString(platform::decode_help_page(file_->system().title)));
}

bool HelpViewer::ShowEntry(const std::string& entry, const std::string& fragment) {
  if (entry.empty() || !file_) return false;
  // A page that is not text (a damaged file's) is never shown.
  std::string data;
  if (file_->read(entry, data) != platform::ChmStatus::ok || !platform::is_help_page_text(data)) return false;
  EnsureWindow();
  browser_->setSource(EntryUrl(entry, fragment), QTextDocument::HtmlResource);
  page_shown_ = true;
  MarkTreeItem(entry);
  return Present();
}

void HelpViewer::MarkTreeItem(const std::string& entry) {
  if (!tree_ || !file_) return;
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItemIterator it(tree_); *it && !found; ++it)
    if (file_->topic_entry((*it)->data(0, Qt::UserRole).toString().toStdString()) == entry) found = *it;
  const QSignalBlocker quiet(tree_);
  // A page the contents do not list leaves no item marked.
  tree_->setCurrentItem(found);
  if (found)
    tree_->scrollToItem(found);
  else
    tree_->clearSelection();
}

QWidget* HelpViewer::Host(const QWidget* leaving) const {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && (modal == leaving || !modal->isVisible())) {
    // The dialog going gives way to the modal window it was opened over.
    QWidget* under = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
    while (under && !(under->isModal() && under->isVisible() && under != leaving))
      under = under->parentWidget() ? under->parentWidget()->window() : nullptr;
    modal = under;
  }
  if (modal && modal != window_) return modal;
  return owner_;
}

void HelpViewer::AttachTo(QWidget* host) {
  window_->winId();
  QWindow* handle = window_->windowHandle();
  QWindow* parent = host ? host->window()->windowHandle() : nullptr;
  // A modal dialog blocks every window but its own (transient) children.
  if (handle && handle->transientParent() != parent) handle->setTransientParent(parent);
  if (host_watch_) host_watch_->deleteLater();
  host_watch_ = nullptr;
  dialog_host_ = host != owner_ ? host : nullptr;
  if (dialog_host_)
    host_watch_ = new HideWatch(host, window_, [this](QWidget* gone) {
      if (window_) AttachTo(Host(gone));
    });
}

bool HelpViewer::Present() {
  QWidget* host = Host();
  // A window manager reads the transient parent when the window is mapped:
  // a window shown over another host is mapped again.
  if (window_->isVisible() && mapped_over_ != host) window_->hide();
  AttachTo(host);
  mapped_over_ = host;
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_->isVisible();
}

std::string HelpViewer::CurrentEntry() const {
  return browser_ && page_shown_ ? browser_->source().path().toStdString() : std::string();
}

void HelpViewer::FollowLink(const QUrl& link) {
  if (!browser_) return;
  QUrl url = link.isRelative() ? browser_->source().resolved(link) : link;
  if (url.scheme() == QLatin1String(kScheme)) {
    std::string entry = file_ ? file_->topic_entry(url.path().toStdString()) : "";
    if (!entry.empty()) ShowEntry(entry, url.fragment().toStdString());
    return;
  }
  launcher_.open(url.toString(QUrl::FullyEncoded).toStdString());
}

bool HelpViewer::ShowContext(const std::string& file, uint32_t id) {
  if (!Open(file)) return false;
  return ShowEntry(file_->context_entry(id));
}

bool HelpViewer::ShowTopic(const std::string& file, const std::string& topic) {
  if (!Open(file)) return false;
  return ShowEntry(file_->topic_entry(topic.empty() ? file_->system().default_topic : topic),
                   topic.find('#') == std::string::npos ? std::string() : topic.substr(topic.find('#') + 1));
}

bool HelpViewer::ShowContents(const std::string& file) {
  if (!Open(file)) return false;
  // A topic of this file is shown already: the contents come beside it.
  if (window_ && page_shown_) return Present();
  std::string entry = file_->topic_entry(file_->system().default_topic);
  if (entry.empty()) {
    auto tree = file_->contents();
    if (!tree.empty()) entry = file_->topic_entry(tree.front().local);
  }
  // Without a page to show, the file cannot be read as help.
  return ShowEntry(entry);
}

bool HelpViewer::ShowTextPopup(const std::string& text, int x, int y) {
  if (popup_) popup_->close();
  auto* label = new QLabel(QString::fromStdString(text), nullptr, Qt::ToolTip);
  label->setAttribute(Qt::WA_DeleteOnClose);
  label->setMargin(6);
  label->setStyleSheet(
      QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid black; }"));
  label->adjustSize();
  label->move(x, y);
  label->show();
  popup_ = label;
  return label->isVisible();
}

void HelpViewer::CloseAll() {
  if (popup_) delete popup_.data();
  if (window_) delete window_.data();
  browser_ = nullptr;
  tree_ = nullptr;
  page_shown_ = false;
}

}  // namespace ui
