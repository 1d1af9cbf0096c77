// qtv_image_prop_sheet.h - the photo item's property sheet: information
// ("画像情報"), colour ("カラー変換設定"), size ("サイズ変換設定") and, for
// COLOR_MODE_332 and COLOR_MODE_ADAPTIVE in the item sheet, palette
// ("減色設定"); the pages' ids are named in photo_dialog_rules.h.
//
// The sheet stands for one item ("画像のプロパティ", IDS_PROPERTIES), or,
// with the group flag, for several items or the defaults ("環境設定",
// IDS_ENVIRONMENT): then there is no information page and the crop range
// cannot be chosen. Pages read the item and the settings when built and
// write into the item only when OK is pressed; the crop range being edited
// is held by the sheet and written on OK too, so Cancel leaves the item as
// it was. OK and Cancel, no Apply. Screens are true colour: no display
// palette is realised.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>

#include "convert_settings.h"
#include "photo_dialog_rules.h"
#include "photo_item.h"
#include "photo_previews.h"

namespace ui {
class CImageStatic;
}  // namespace ui
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace platform {
class HelpRouter;
class Profile;
}  // namespace platform
namespace ui {
class ModalRunner;
}

namespace qtv {

class CImagePropSheet;

// What the sheet's pages reach besides the item and the settings.
struct PropSheetServices {
  platform::Profile* profile = nullptr;  // the crop dialog's size
  ui::ModalRunner* runner = nullptr;     // runs the crop dialog (null: QDialog::exec)
  platform::HelpRouter* help = nullptr;  // help of the colour and size pages
  std::string data_folder;               // "default.jpg" without an item
  std::string temp_folder;               // the private temporary folder
};

// A page: a widget with its dialog id; OnOK writes into the item.
class CPropPage : public QWidget {
 public:
  CPropPage(int id, CImagePropSheet& sheet);
  int PageId() const { return id_; }
  virtual void OnOK() {}
  // F1 and the sheet's help: the page's help id through the router; false
  // without a router.
  virtual bool OnCommandHelp();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  CImagePropSheet& sheet_;

 private:
  int id_;
};

class CInfoPropPage : public CPropPage {
 public:
  explicit CInfoPropPage(CImagePropSheet& sheet);
  void OnOK() override;
  QLineEdit* TitleEdit() const { return m_editTitle; }
  QLabel* Field(int id) const;  // IDC_PATH, IDC_FORMAT, IDC_FILE_SIZE, IDC_PIXEL_SIZE

 private:
  QLineEdit* m_editTitle;
  QLabel* fields_[4];
};

class CColorPropPage : public CPropPage {
 public:
  explicit CColorPropPage(CImagePropSheet& sheet);
  void OnOK() override;
  bool OnCommandHelp() override;

  ui::CImageStatic* Preview(int id) const;  // IDC_DITHER_OFF..IDC_SHARPEN_ON
  QButtonGroup* ModeRadios() const { return m_modes; }
  int Mode() const { return m_words.mode(); }
  int CurrentWord() const { return m_words.current(); }
  // A click on an option preview, as the mouse gives it.
  void ClickPreview(int id);
  void SelectMode(int mode);
  bool sourceLoaded() const { return m_bSource; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetOptionRadios();
  void ReadOptionRadios();
  void RenderOptionPreviews();
  void RenderResult();

  EffectWords m_words;
  PreviewSource m_source;
  bool m_bSource = false;
  int m_nTargetWidth, m_nTargetHeight;
  ui::CImageStatic* m_statics[7];  // by id - IDC_DITHER_OFF
  QButtonGroup* m_level;
  QButtonGroup* m_sharpen;
  QButtonGroup* m_dither;
  QButtonGroup* m_modes;
};

class CSizePropPage : public CPropPage {
 public:
  explicit CSizePropPage(CImagePropSheet& sheet);
  void OnOK() override;
  bool OnCommandHelp() override;

  ui::CImageStatic* Preview(int id) const;  // IDC_ROTATE_PREVIEW_0 + 0..3, IDC_TRIM_PREVIEW_0 + 0..3
  QButtonGroup* RotationRadios() const { return m_rotate; }
  QButtonGroup* TrimRadios() const { return m_trim; }
  QPushButton* RangeButton() const { return m_btnRange; }
  // The rotation of the rotation radio, with the turned source size.
  int GetRotation();
  void ClickPreview(int id);
  // Opens the crop dialog (button IDC_TRIM_RANGE).
  void OnTrimRange();
  bool BuildTrimPreviews();
  bool BuildRotatePreviews();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int m_nRotation = 0;
  int m_nRotatedWidth = 96, m_nRotatedHeight = 72;
  int m_nSourceWidth, m_nSourceHeight;
  int m_nTargetWidth, m_nTargetHeight;
  std::string m_strPath;
  int m_nColorMode;
  ui::CImageStatic* m_statics[8];  // the turns', then the trim modes' previews
  QButtonGroup* m_rotate;
  QButtonGroup* m_trim;
  QPushButton* m_btnRange;
};

class CPalettePropPage : public CPropPage {
 public:
  explicit CPalettePropPage(CImagePropSheet& sheet);
  void OnOK() override;
  ui::CImageStatic* Preview(int id) const;  // IDC_PALETTE_PREVIEW_0 + 0..7
  QLabel* SizeText(int id) const;           // IDC_PALETTE_SIZE_0 + 0..7
  long long MeasuredSize(int index) const { return sizes_[index]; }
  QButtonGroup* CountRadios() const { return m_count; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ui::CImageStatic* m_statics[8];
  QLabel* m_texts[8];
  long long sizes_[8] = {};
  QButtonGroup* m_count;
};

class CImagePropSheet : public QDialog {
 public:
  // item: not owned (null: the colour page shows the data folder's
  // "default.jpg"); settings: the document's; caption_id IDS_PROPERTIES or
  // IDS_ENVIRONMENT.
  CImagePropSheet(CPhotoItem* item, CConvertSettings* settings, bool group, StringId caption_id,
                  const PropSheetServices& services, QWidget* parent = nullptr, int first_page = 0);

  CPhotoItem* m_pItem;
  CConvertSettings* m_pSettings;
  int32_t m_nGroupFlag;
  StringId m_nCaptionId;
  // The crop range being edited; written into the item on OK.
  TrimRange m_trimRange;
  PropSheetServices services;

  int GetPageCount() const;
  CPropPage* Page(int index) const;
  CPropPage* PageById(int id) const;
  CInfoPropPage* InfoPage() const { return info_; }
  CColorPropPage* ColorPage() const { return color_; }
  CSizePropPage* SizePage() const { return size_; }
  CPalettePropPage* PalettePage() const { return palette_; }
  QTabWidget* Tabs() const { return tabs_; }
  // Sends a help id through the router; false without one.
  bool ShowHelp(uint32_t id) const;

  void accept() override;

 protected:
  // F1 wherever the focus is (a button, the tabs): the current page's help.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTabWidget* tabs_;
  CInfoPropPage* info_ = nullptr;
  CColorPropPage* color_ = nullptr;
  CSizePropPage* size_ = nullptr;
  CPalettePropPage* palette_ = nullptr;
};

}  // namespace qtv
