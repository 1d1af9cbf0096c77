// sigilo_image_prop_sheet.h - the property sheet of one of sigilo's image items.
//
// An information page (IDD_INFO_PAGE, "画像情報": file place, size, format,
// pixel size, stamp state, and the title, which OK renames) and a rotation
// page (IDD_SIZE_PAGE, "画像回転表示": the picture in four quarter turns, a
// radio each). Several selected images get the rotation page alone. OK and
// Cancel, no Apply; the pages write the item only when OK is pressed, so
// Cancel changes nothing.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "dimage.h"
#include "sigilo_ids.h"

namespace ui {
class CImageStatic;
}  // namespace ui
class QButtonGroup;
class QLabel;
class QLineEdit;
class QTabWidget;
namespace platform {
class Prompter;
}

namespace sigilo {

class CThumbFrameMetrics;
class CThumbnailItem;

class CInfoPropPage : public QWidget {
 public:
  CInfoPropPage(CThumbnailItem& item, platform::Prompter& prompter,
                std::function<bool(const std::string&)> title_taken, QWidget* parent = nullptr);
  // Renames the item when the title was edited; a refused or failed rename
  // shows its message and puts the old title back.
  void OnOK();
  QLineEdit* TitleEdit() const { return title_; }
  // The value field of a control id (IDC_PATH, IDC_FILE_SIZE .. IDC_STAMP_STATE).
  QLabel* Field(int id) const;

 private:
  CThumbnailItem& item_;
  platform::Prompter& prompter_;
  std::function<bool(const std::string&)> title_taken_;
  QLineEdit* title_;
  QLabel* fields_[5];
};

class CSizePropPage : public QWidget {
 public:
  CSizePropPage(CThumbnailItem& item, const CThumbFrameMetrics& metrics, ARGB workspace,
                QWidget* parent = nullptr);
  // Writes the chosen rotation to the item.
  void OnOK();
  // Orientation 0..3 as a click on its preview chooses it.
  void ChooseOrientation(int orientation);
  int Orientation() const { return orientation_; }
  int Rotation() const { return rotation_; }
  ui::CImageStatic* Preview(int id) const;  // IDC_PREVIEW_0..IDC_PREVIEW_270
  QButtonGroup* Radios() const { return radios_; }
  bool previews_built = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool BuildPreviews();

  CThumbnailItem& item_;
  ARGB workspace_;
  int orientation_ = -1;
  int rotation_ = 0;
  int width_ = 96, height_ = 96;
  int box_width_ = 96, box_height_ = 96;
  std::string path_;
  ui::CImageStatic* previews_[4];  // IDC_PREVIEW_0..IDC_PREVIEW_270 (orientations 0..3)
  QButtonGroup* radios_;
};

class CImagePropSheet : public QDialog {
 public:
  // `title_taken` says whether another item of the document has a title;
  // such a title is refused like a failed rename.
  CImagePropSheet(CThumbnailItem& item, const CThumbFrameMetrics& metrics, bool several,
                  platform::Prompter& prompter, std::function<bool(const std::string&)> title_taken,
                  ARGB workspace, QWidget* parent = nullptr);

  CInfoPropPage* InfoPage() const { return info_; }
  CSizePropPage* SizePage() const { return size_; }
  QTabWidget* Tabs() const { return tabs_; }
  void accept() override;

 private:
  QTabWidget* tabs_;
  CInfoPropPage* info_ = nullptr;
  CSizePropPage* size_;
};

}  // namespace sigilo
