// thumb_list_box.h - a list of BMP pictures shown as thumbnails.
//
// CThumbListBox is a QListView that lays its cells out top to bottom and
// wraps into columns, scrolling sideways, as a multi-column list box does.
// Each item owns its thumbnail (a direct image of the thumbnail box size),
// its full path and its title (the file name without extension). The
// picture is fitted into the box and composed on the workspace colour once,
// when it is added; full-size pictures are not kept.
//
// Cell geometry (ThumbMetrics): frame width 2, margin 5, inset 1; the cell
// is the thumbnail plus 16 each way plus the caption height. InitMetrics
// halves the thumbnail while a cell would be 256 or more high.
#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dimage.h"
#include "sys_colors.h"

namespace ui {

struct ThumbMetrics {
  static constexpr int kFrameWidth = 2;  // the selection frame
  static constexpr int kMargin = 5;
  static constexpr int kInset = 1;  // thumbnail to its outline

  int cellWidth = 0;
  int cellHeight = 0;
  int thumbWidth = 128;
  int thumbHeight = 128;
  int captionHeight = 0;  // 0: no caption
};

// The metrics for a thumbnail size and a caption height (0 = no caption):
// while the cell is 256 or more high both thumbnail sides are halved
// (never below 1).
ThumbMetrics ComputeThumbMetrics(int thumbWidth, int thumbHeight, int captionHeight);

// The size of a picture fitted into a box keeping its proportions: a wider
// than high picture gets the box width, any other the box height; the other
// side is truncated and never below 1.
QSize FitThumbnail(int width, int height, int boxWidth, int boxHeight);

// Where a cell's parts lie for a cell whose top-left corner is origin.
struct ThumbCellLayout {
  QRect selectionFrame;  // outer edge of the frame band (frame width x 2 wide, inside)
  int frameBand = 0;     // width of that band
  QRect thumbBox;        // where the thumbnail is drawn
  QRect outline;         // the one-pixel outline (thumbnail box grown by the inset)
  QRect caption;         // the caption's rectangle; empty without a caption
};
ThumbCellLayout LayoutThumbCell(const ThumbMetrics& m, QPoint origin);

using ThumbImagePtr = dImagePtr<dDirectImage>;

// The thumbnail of a picture: fitted (bilinear) and centred on a box-sized
// image filled with the workspace colour. Null when it cannot be made.
ThumbImagePtr MakeThumbnail(const dDirectImage& picture, int boxWidth, int boxHeight, QColor workspace);

struct ThumbItem {
  ThumbImagePtr thumb;
  QString path;
  QString title;
};

// The image-information function the frame test asks (the file layer's
// ReadImageInfo in the programs): 0 on success.
using ImageInfoFunction = std::function<int(dImageInfo&, const std::string&)>;

// The item for a file, or -1 when it is refused: only a path ending in
// "bmp" (any case) is read, with the codec's BMP reader; a failed read, a
// failed information request or two or more frames refuse it.
int LoadThumbItem(const QString& path, const ThumbMetrics& m, QColor workspace,
                  const ImageInfoFunction& imageInfo, ThumbItem& out);

class ThumbListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int append(ThumbItem item);
  void clear();
  const ThumbItem* item(int row) const;

 private:
  std::vector<ThumbItem> items_;
};

class CThumbListBox : public QListView {
 public:
  // `imageInfo` answers the frame test of AddImageFile; empty: the file
  // layer's ReadImageInfo.
  explicit CThumbListBox(const SysColors& colors, QWidget* parent = nullptr,
                         ImageInfoFunction imageInfo = {});
  ~CThumbListBox() override;

  // Sets the thumbnail size; with the caption on, the caption height is the
  // frame width plus the height of the widget font's text " ". Called once,
  // before the first item is added.
  void InitMetrics(int thumbWidth, int thumbHeight, bool caption);
  // The new item's index, or -1 when the file is refused (null path, not a
  // readable single-frame BMP).
  int AddImageFile(const QString& path);
  // The item's path; false for an index without an item.
  bool GetItemPath(int index, QString& path) const;
  int GetCount() const;
  void ResetContent();

  const ThumbMetrics& metrics() const { return metrics_; }
  const ThumbListModel& thumbModel() const { return model_; }
  const SysColors& colors() const { return colors_; }

 protected:
  // For lists that make their own pictures (the photo builder's templates):
  // the metrics as computed elsewhere, and an item whose thumbnail has the
  // thumbnail size already. AppendItem gives the new index.
  void SetMetrics(const ThumbMetrics& metrics) { metrics_ = metrics; }
  int AppendItem(ThumbItem item);

 private:
  SysColors colors_;
  ThumbMetrics metrics_;
  ThumbListModel model_;
  std::unique_ptr<QAbstractItemDelegate> delegate_;
  ImageInfoFunction imageInfo_;
};

}  // namespace ui
