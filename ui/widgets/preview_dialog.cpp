// preview_dialog.cpp - the open dialog with a preview pane, and the pane that
// loads, shrinks and draws the named file.
#include "preview_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace ui {

namespace {

// The wait cursor for the length of a load.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// ---- Pane ------------------------------------------------------------------

void PreviewShrinkSize(int w, int h, int& out_w, int& out_h) {
  out_w = w;
  out_h = h;
  if (w <= 0 || h <= 0 || (w <= CPreviewStatic::kMaxSide && h <= CPreviewStatic::kMaxSide)) return;
  const float s = std::min(static_cast<float>(CPreviewStatic::kMaxSide) / static_cast<float>(w),
                           static_cast<float>(CPreviewStatic::kMaxSide) / static_cast<float>(h));
  if (!(s < 1.0f)) return;
  // A very thin picture would lose its short side altogether (1601 x 1
  // gives 0): keep at least one pixel.
  out_w = std::max(1, static_cast<int>(s * static_cast<float>(w)));
  out_h = std::max(1, static_cast<int>(s * static_cast<float>(h)));
}

CPreviewStatic::CPreviewStatic(QWidget* parent) : QWidget(parent) {}

void CPreviewStatic::SetPath(const std::string& path, bool redraw) {
  path_ = path;
  if (enabled_)
    Load(redraw);
  else
    loaded_ = false;
}

void CPreviewStatic::SetEnabled(bool flag) {
  enabled_ = flag;
  update();
}

void CPreviewStatic::Clear() {
  loaded_ = false;
  path_.clear();
  holder_.release();
  update();
}

bool CPreviewStatic::GetImageSize(int& width, int& height) const {
  if (!enabled_ || !loaded_) return false;
  width = first_width_;
  height = first_height_;
  return true;
}

void CPreviewStatic::EnsureLoaded() {
  if (enabled_ && !loaded_ && !path_.empty()) Load(true);
}

void CPreviewStatic::Load(bool redraw) {
  {
    WaitCursor wait;
    loaded_ = holder_.read_file(path_.c_str());
    if (loaded_) {
      const int w = holder_.width(), h = holder_.height();
      first_width_ = w;
      first_height_ = h;
      holder_.first_size =
          static_cast<int>((static_cast<uint32_t>(w & 0xFFFF) << 16) | static_cast<uint32_t>(h & 0xFFFF));
      int sw = w, sh = h;
      PreviewShrinkSize(w, h, sw, sh);
      if (sw != w || sh != h) holder_.resize(sw, sh);
    }
  }
  if (redraw) update();
}

void CPreviewStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The dialog's own background, as the platform dialog paints it.
  const QBrush background =
      parentWidget() ? parentWidget()->palette().brush(QPalette::Window) : palette().brush(QPalette::Window);
  painter.fillRect(rect(), background);
  if (!enabled_ || path_.empty()) return;
  if (!loaded_) Load(false);
  if (!loaded_) return;
  QImage canvas(size(), QImage::Format_RGB32);
  canvas.fill(background.color());
  // Centred, shrunk to fit but never enlarged, not opaque.
  holder_.draw(canvas, 0, 0, canvas.width(), canvas.height(), 0, 0, true, 1, false);
  painter.drawImage(0, 0, canvas);
}

// ---- Dialog ----------------------------------------------------------------

CPreviewFileDialog::CPreviewFileDialog(const PreviewDialogSetup& setup, QWidget* parent)
    : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  setWindowTitle(setup.title);
  setLabelText(QFileDialog::Accept, setup.open_text);
  setLabelText(QFileDialog::Reject, setup.cancel_text);
  QStringList filters;
  for (const std::string& f : QtFiltersFromString(setup.filter.toStdString()))
    filters << QString::fromStdString(f);
  setNameFilters(filters);
  // Camera files end in ".JPG": names match whatever their case.
  setFilter(filter() & ~QDir::CaseSensitive);

  auto* pane = new QWidget(this);
  pane->setObjectName(QStringLiteral("previewPane"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(6, 0, 0, 0);
  preview_ = new CPreviewStatic(pane);
  if (setup.preview_id != 0) preview_->setObjectName(QString::number(setup.preview_id));
  preview_->setMinimumSize(180, 180);
  size_ = new QLabel(pane);
  if (setup.size_id != 0) size_->setObjectName(QString::number(setup.size_id));
  size_->setAlignment(Qt::AlignCenter);
  size_->hide();
  check_ = new QCheckBox(QStringLiteral("プレビュー(&P)"), pane);
  if (setup.check_id != 0) check_->setObjectName(QString::number(setup.check_id));
  column->addWidget(preview_, 1);
  column->addWidget(size_);
  column->addWidget(check_);
  // The non-native dialog lays itself out on a grid: the pane takes a
  // column of its own on the right.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);

  // The detail list beside the pane: the name takes what the size, type
  // and date leave, and those three are as wide as their texts, so none
  // is cut ("19.1 MiB", "JPEG image") or pushed past the list's edge.
  if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Room for a useful name beside the widest usual size, type and date.
    const QFontMetrics fm(tree->font());
    int least = fm.horizontalAdvance(QStringLiteral("wwwwwwwwwwwwwwww"));
    for (const char* sample : {"1023.9 MiB", "Windows metafile", "2026/12/31 23:59"})
      least += fm.horizontalAdvance(QString::fromLatin1(sample)) +
               2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    tree->setMinimumWidth(least);
  }

  connect(check_, &QCheckBox::clicked, this, [this] { OnPreviewCheck(); });
  if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    connect(edit, &QLineEdit::textChanged, this, [this] { OnFileNameChange(); });
  connect(this, &QFileDialog::directoryEntered, this, [this] { OnFileNameChange(); });
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
    current_ = path;
    OnFileNameChange();
  });
}

void CPreviewFileDialog::showEvent(QShowEvent* event) {
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QFileDialog::showEvent(event);
}

void CPreviewFileDialog::OnInitDialog() {
  check_->setChecked(m_preview != 0);
  preview_->SetEnabled(m_preview != 0);
  OnFileNameChange();
}

std::string CPreviewFileDialog::SelectedPath() const {
  const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) return {};
  const QString field = edit->text();
  // Several selected files read "\"a\" \"b\"".
  QStringList names;
  if (field.contains(QLatin1Char('"'))) {
    for (qsizetype open = field.indexOf(QLatin1Char('"')); open >= 0;) {
      const qsizetype close = field.indexOf(QLatin1Char('"'), open + 1);
      if (close < 0) break;
      names << field.mid(open + 1, close - open - 1);
      open = field.indexOf(QLatin1Char('"'), close + 1);
    }
  } else {
    names << field;
  }
  QString folder = directory().absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QStringList paths;
  for (const QString& name : names)
    if (!name.isEmpty()) paths << (QDir::isAbsolutePath(name) ? name : folder + name);
  if (paths.isEmpty()) return {};
  // The file the user moved to last, when the field names it; else the
  // first one named (typed names).
  const QString current = QDir::cleanPath(current_);
  for (const QString& path : paths)
    if (!current.isEmpty() && QDir::cleanPath(path) == current) return path.toStdString();
  return paths.front().toStdString();
}

void CPreviewFileDialog::OnFileNameChange() {
  const std::string path = SelectedPath();
  if (path.empty() || filetype_from_ext(path) == 0)
    preview_->Clear();
  else if (path != preview_->path() || !preview_->loaded())
    preview_->SetPath(path, true);
  ShowImageSize();
}

void CPreviewFileDialog::OnPreviewCheck() {
  m_preview = check_->isChecked() ? 1 : 0;
  preview_->SetEnabled(m_preview != 0);
  // Turned on: the picture of the current selection loads and shows now.
  if (m_preview) {
    preview_->EnsureLoaded();
    preview_->repaint();
  }
  ShowImageSize();
}

void CPreviewFileDialog::ShowImageSize() {
  if (!size_) return;
  int w = 0, h = 0;
  if (preview_->GetImageSize(w, h)) {
    size_->setText(QString::asprintf("%d x %d", w, h));
    size_->show();
  } else {
    size_->hide();
  }
}

}  // namespace ui
