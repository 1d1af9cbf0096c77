// help_viewer.cpp - the shared help window over a compiled help file.
#include "help_viewer.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>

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

}  // namespace

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  QUrl url = name.isRelative() ? source().resolved(name) : name;
  if (!file_ || url.scheme() != QLatin1String(kScheme)) return {};
  std::string entry = file_->topic_entry(url.path().toStdString());
  std::string data;
  if (entry.empty() || file_->read(entry, data) != platform::ChmStatus::ok) return {};
  if (type == QTextDocument::HtmlResource) return QString::fromStdString(platform::decode_help_page(data));
  if (type == QTextDocument::ImageResource) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(data.data()), qsizetype(data.size()));
    return image;
  }
  return QByteArray(data.data(), qsizetype(data.size()));
}

HelpViewer::~HelpViewer() { CloseAll(); }

bool HelpViewer::Open(const std::string& file) {
  if (file_ && file_->path() == file) return true;
  auto opened = platform::ChmFile::open(file);
  if (!opened) return false;
  file_ = std::move(opened);
  if (browser_) browser_->SetFile(file_.get());
  if (tree_) FillTree();
  return true;
}

void HelpViewer::EnsureWindow() {
  if (window_) return;
  auto* window = new QWidget(nullptr, Qt::Window);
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
  window->resize(720, 480);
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
  });
  window_ = window;
  FillTree();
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
  EnsureWindow();
  browser_->setSource(EntryUrl(entry, fragment), QTextDocument::HtmlResource);
  window_->show();
  window_->raise();
  return window_->isVisible();
}

std::string HelpViewer::CurrentEntry() const {
  return browser_ ? browser_->source().path().toStdString() : std::string();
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
  std::string entry = file_->topic_entry(file_->system().default_topic);
  if (entry.empty()) {
    auto tree = file_->contents();
    if (!tree.empty()) entry = file_->topic_entry(tree.front().local);
  }
  if (!entry.empty()) return ShowEntry(entry);
  EnsureWindow();
  window_->show();
  return window_->isVisible();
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
}

}  // namespace ui
