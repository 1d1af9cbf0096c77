// thumb_list_box.cpp - the list of BMP pictures as thumbnails: cell metrics
// and layout, the thumbnail made once per item, its model and the list box.
#include "thumb_list_box.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "dimagefile.h"
#include "dimageop.h"
#include "dqimage.h"
#include "image_file.h"

namespace ui {

// Negative or zero sizes are raised first (thumbnail sides to 1, caption height to 0), so the
// halving loop below always works on positive sides.
ThumbMetrics ComputeThumbMetrics(int thumbWidth, int thumbHeight, int captionHeight) {
  ThumbMetrics m;
  m.thumbWidth = qMax(thumbWidth, 1);
  m.thumbHeight = qMax(thumbHeight, 1);
  m.captionHeight = qMax(captionHeight, 0);
  // k is 16, the inset, margin and frame on both sides; with 128x128 and no caption the cell is
  // 144x144 and nothing is halved, while 300x240 with a caption of 20 gives a height of 276, so
  // one halving makes it 150x120 and the cell 166x156.
  const int k = 2 * (ThumbMetrics::kInset + ThumbMetrics::kMargin + ThumbMetrics::kFrameWidth);
  auto compute = [&] {
    m.cellWidth = m.thumbWidth + k;
    m.cellHeight = k + m.captionHeight + m.thumbHeight;
  };
  compute();
  // Stops when the thumbnail cannot get lower (a caption of 240 or more
  // would otherwise halve for ever).
  while (m.cellHeight >= 256 && (m.thumbWidth > 1 || m.thumbHeight > 1)) {
    // Each pass halves both sides together, which keeps the thumbnail's proportions roughly, and
    // recomputes width as well as height.
    m.thumbWidth = qMax(m.thumbWidth / 2, 1);
    m.thumbHeight = qMax(m.thumbHeight / 2, 1);
    compute();
  }
  return m;
}

// Returns an empty size for a picture without area, which MakeThumbnail takes as failure; a square
// picture goes to the box-height branch.
QSize FitThumbnail(int width, int height, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0) return QSize();
  int64_t w, h;
  if (width > height) {
    w = boxWidth;
    // The product is formed in 64 bits so that large pictures cannot overflow int; 400x300 into a
    // 128x128 box gives 128x96.
    h = int64_t(height) * boxWidth / width;
  } else {
    h = boxHeight;
    // A 100x300 picture into 128x128 gives 42.67, truncated to 42, with height 128.
    w = int64_t(width) * boxHeight / height;
  }
  return QSize(int(qMax<int64_t>(w, 1)), int(qMax<int64_t>(h, 1)));
}

ThumbCellLayout LayoutThumbCell(const ThumbMetrics& m, QPoint o) {
  ThumbCellLayout l;
  const int fw = ThumbMetrics::kFrameWidth;
  const int off = fw + 1;
  // The frame starts one pixel inside the frame width from the cell edge: for a 144x144 cell at
  // the origin it is (3,3,138,138).
  l.selectionFrame = QRect(o.x() + off, o.y() + off, m.cellWidth - 2 * off, m.cellHeight - 2 * off);
  l.frameBand = 2 * fw;
  // lead is 8, so a 128 thumbnail in a 144 cell leaves 8 pixels on each side, and the outline one
  // pixel out sits at 7 with size 130.
  const int lead = fw + ThumbMetrics::kMargin + ThumbMetrics::kInset;
  l.thumbBox = QRect(o.x() + lead, o.y() + lead, m.thumbWidth, m.thumbHeight);
  const int in = ThumbMetrics::kInset;
  l.outline = l.thumbBox.adjusted(-in, -in, in, in);
  if (m.captionHeight > 0) {
    // The caption starts half the margin (2) below the thumbnail; its height drops the frame
    // width, which InitMetrics added, so it equals the font's line height.
    const int top = l.thumbBox.y() + l.thumbBox.height() + ThumbMetrics::kMargin / 2;
    l.caption = QRect(l.thumbBox.x(), top, m.thumbWidth, m.captionHeight - fw);
  }
  return l;
}

ThumbImagePtr MakeThumbnail(const dDirectImage& picture, int boxWidth, int boxHeight, QColor workspace) {
  const QSize fit = FitThumbnail(picture.width, picture.height, boxWidth, boxHeight);
  // An empty fit means the picture has no area.
  if (fit.isEmpty()) return nullptr;
  ThumbImagePtr fitted(dResizeImage(&picture, fit.width(), fit.height(), dInterBilinear));
  if (!fitted) return nullptr;
  // An opaque fill of the workspace colour, so the space beside a fitted picture matches the list
  // background.
  const ARGB fill{uint8_t(workspace.blue()), uint8_t(workspace.green()), uint8_t(workspace.red()), 255};
  ThumbImagePtr box(dCreateDirectImage(boxWidth, boxHeight, fill));
  // Without the box the caller gets the fitted picture, which may be smaller than the thumbnail
  // box.
  if (!box) return fitted;  // the fitted picture stays, as it is
  // The picture is centred: a 128x96 fit in a 128x128 box is copied to (0,16); a nonzero result is
  // treated as failure and the fitted picture is returned instead.
  if (dCopyImage(box.get(), (boxWidth - fit.width()) / 2, (boxHeight - fit.height()) / 2, fitted.get(), 0, 0,
                 fit.width(), fit.height(), 255) != 0)
    return fitted;
  return box;
}

int LoadThumbItem(const QString& path, const ThumbMetrics& m, QColor workspace,
                  const ImageInfoFunction& imageInfo, ThumbItem& out) {
  if (path.isEmpty()) return -1;
  // Only the last three characters are compared, case-insensitively, so "a.BMP" passes.
  if (path.right(3).compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0) return -1;
  const std::string file = path.toStdString();
  dBMPImageFile reader;
  // A read result of zero or less, or no image, refuses the file.
  if (reader.read(file.c_str()) <= 0 || !reader.image) return -1;
  ThumbImagePtr picture;
  // When the reader owns an image of colour class 1, the reader's own pointer is taken as the
  // picture; the reader's pointer and owned flag are cleared so it no longer refers to the taken
  // picture when release_image runs.
  if (reader.image->color_class() == 1 && reader.owned) {
    picture.reset(static_cast<dDirectImage*>(reader.image));
    reader.image = nullptr;
    reader.owned = false;
  } else {
    // Any other image goes through dPromoteImage, and a null result refuses the file below.
    picture.reset(dPromoteImage(reader.image));
  }
  reader.release_image();
  if (!picture) return -1;
  dImageInfo info;
  // The information request comes after decoding; an empty function, a nonzero answer or two or
  // more pages refuse the file.
  if (!imageInfo || imageInfo(info, file) != 0 || info.page_count >= 2) return -1;
  ThumbImagePtr thumb = MakeThumbnail(*picture, m.thumbWidth, m.thumbHeight, workspace);
  if (!thumb) return -1;
  // out is written only on success, so a refused file leaves the caller's item as it was.
  out.thumb = std::move(thumb);
  out.path = path;
  // The title keeps inner dots: "dir/a.b.bmp" gives "a.b".
  out.title = QFileInfo(path).completeBaseName();
  return 0;
}

// ---------------------------------------------------------------- model

int ThumbListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent has no children.
  return parent.isValid() ? 0 : int(items_.size());
}

QVariant ThumbListModel::data(const QModelIndex& index, int role) const {
  const ThumbItem* it = index.isValid() ? item(index.row()) : nullptr;
  if (!it) return {};
  // The title serves both as display text and as the tooltip; the delegate draws the thumbnail
  // itself.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return it->title;
  return {};
}

int ThumbListModel::append(ThumbItem item) {
  const int row = int(items_.size());
  // Begin and end bracket the push so attached views learn of the new row; the returned index is
  // the row just added.
  beginInsertRows({}, row, row);
  items_.push_back(std::move(item));
  endInsertRows();
  return row;
}

void ThumbListModel::clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

const ThumbItem* ThumbListModel::item(int row) const {
  // Pointers into the vector stay valid only until the next append or clear, because both may move
  // or free the items; any row outside the range gives null.
  return row >= 0 && row < int(items_.size()) ? &items_[size_t(row)] : nullptr;
}

// ---------------------------------------------------------------- drawing

namespace {

class ThumbDelegate : public QAbstractItemDelegate {
 public:
  explicit ThumbDelegate(const CThumbListBox& box) : box_(box) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Read from the box on each call, so the size follows the metrics in force.
    return QSize(box_.metrics().cellWidth, box_.metrics().cellHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ThumbMetrics& m = box_.metrics();
    const QRect r = option.rect;
    // Only a whole cell is drawn.
    if (r.width() != m.cellWidth || r.height() != m.cellHeight) return;
    const ThumbItem* item = box_.thumbModel().item(index.row());
    if (!item) return;
    const SysColors& c = box_.colors();
    // The layout is taken relative to the cell's top-left corner in view coordinates.
    const ThumbCellLayout l = LayoutThumbCell(m, r.topLeft());
    p->save();
    // The selection frame: a band inside its rectangle.
    const QColor frame =
        (option.state & QStyle::State_Selected) ? c.get(COLOR_HIGHLIGHTTEXT) : c.get(COLOR_APPWORKSPACE);
    const QRect f = l.selectionFrame;
    // The band is clamped to half the frame's shorter side so opposite strips cannot cross; a
    // 138x138 frame keeps the full band of 4.
    const int b = qMin(l.frameBand, qMin(f.width(), f.height()) / 2);
    p->fillRect(QRect(f.x(), f.y(), f.width(), b), frame);
    p->fillRect(QRect(f.x(), f.y() + f.height() - b, f.width(), b), frame);
    p->fillRect(QRect(f.x(), f.y(), b, f.height()), frame);
    p->fillRect(QRect(f.x() + f.width() - b, f.y(), b, f.height()), frame);
    // The caption: centred, cut with an ellipsis, no mnemonics.
    if (!l.caption.isEmpty()) {
      p->setPen(c.get(COLOR_HIGHLIGHTTEXT));
      p->setFont(option.font);
      const QString text = option.fontMetrics.elidedText(item->title, Qt::ElideRight, l.caption.width());
      p->drawText(l.caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    // The thumbnail, through the 24-bit display copy.
    if (item->thumb) {
      // A 24-bit copy is made for every paint and freed when bmp goes out of scope; the whole copy
      // is stretched into the thumbnail box.
      const dBMPImagePtr bmp(dTransformBMPImage(item->thumb.get(), 24));
      if (bmp)
        stretch_blt(*p, bmp.get(), l.thumbBox.x(), l.thumbBox.y(), l.thumbBox.width(), l.thumbBox.height(), 0,
                    0, bmp->image.width(), bmp->image.height());
    }
    // The outline around the box grown by the inset.
    const QRect o = l.outline;
    const QColor text = c.get(COLOR_WINDOWTEXT);
    p->fillRect(QRect(o.x(), o.y(), o.width(), 1), text);
    p->fillRect(QRect(o.x(), o.y() + o.height() - 1, o.width(), 1), text);
    p->fillRect(QRect(o.x(), o.y(), 1, o.height()), text);
    p->fillRect(QRect(o.x() + o.width() - 1, o.y(), 1, o.height()), text);
    // The focus rectangle over the whole cell.
    if (option.state & QStyle::State_HasFocus) {
      QPen pen(c.get(COLOR_BTNTEXT), 1, Qt::DotLine);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      // The rectangle is shrunk by one at the right and bottom because a one-pixel pen drawing a
      // rectangle covers one pixel beyond its width and height.
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Restores the pen, font and brush saved above, so later cells start from the view's painter
    // state.
    p->restore();
  }

 private:
  const CThumbListBox& box_;
};

}  // namespace

CThumbListBox::CThumbListBox(const SysColors& colors, QWidget* parent, ImageInfoFunction imageInfo)
    : QListView(parent), colors_(colors), imageInfo_(imageInfo ? std::move(imageInfo) : &ReadImageInfo) {
  // The default metrics give a 144x144 cell.
  metrics_ = ComputeThumbMetrics(128, 128, 0);
  // List mode, flowing top to bottom with wrapping, fills a column and then starts the next one to
  // the right.
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  setSpacing(0);
  // The list's background is the workspace colour.
  QPalette pal = palette();
  pal.setColor(QPalette::Base, colors_.get(COLOR_APPWORKSPACE));
  setPalette(pal);
  delegate_ = std::make_unique<ThumbDelegate>(*this);
  // The delegate keeps a reference to this box and reads its metrics, model and colours while
  // painting.
  setItemDelegate(delegate_.get());
  setModel(&model_);
}

CThumbListBox::~CThumbListBox() {
  // The model and delegate are members destroyed before the QListView base, so the view is
  // detached from them first.
  setModel(nullptr);
  setItemDelegate(nullptr);
}

void CThumbListBox::InitMetrics(int thumbWidth, int thumbHeight, bool caption) {
  // With a font line height of 16 the caption height is 18, and a 128x128 thumbnail gives a cell
  // 162 high.
  const int captionHeight =
      caption ? ThumbMetrics::kFrameWidth +
                    QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral(" ")).height()
              : 0;
  metrics_ = ComputeThumbMetrics(thumbWidth, thumbHeight, captionHeight);
}

int CThumbListBox::AddImageFile(const QString& path) {
  // A null path is refused here; an empty but non-null one is refused by LoadThumbItem.
  if (path.isNull()) return -1;
  // The grid follows the metrics only when the list is empty, so metrics changed later take effect
  // after ResetContent.
  if (model_.rowCount() == 0) setGridSize(QSize(metrics_.cellWidth, metrics_.cellHeight));
  ThumbItem item;
  if (LoadThumbItem(path, metrics_, colors_.get(COLOR_APPWORKSPACE), imageInfo_, item) != 0) return -1;
  return model_.append(std::move(item));
}

int CThumbListBox::AppendItem(ThumbItem item) {
  if (model_.rowCount() == 0) setGridSize(QSize(metrics_.cellWidth, metrics_.cellHeight));
  return model_.append(std::move(item));
}

bool CThumbListBox::GetItemPath(int index, QString& path) const {
  // path is left untouched when the index has no item.
  const ThumbItem* it = model_.item(index);
  if (!it) return false;
  path = it->path;
  return true;
}

int CThumbListBox::GetCount() const { return model_.rowCount(); }

void CThumbListBox::ResetContent() { model_.clear(); }

}  // namespace ui
