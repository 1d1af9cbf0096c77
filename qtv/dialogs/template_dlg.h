// template_dlg.h - the dialog that adds a picture template to photos
// (101 "画像にテンプレートを追加") and its list of composed thumbnails.
//
// Every template of a folder (GIF with a transparent colour, WMF, EMF) is
// shown laid over the first selected photo's converted picture, processed as
// the photo's colour mode requires (photo_previews.h, ComposeTemplate). The
// caller sets the settings and the base picture, runs the dialog and, on OK,
// reads m_strPath. The folder shown is kept in "Template Directory"
// ("Options") at every close; the first default is the data folder's
// "i-mode/お天気".
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "convert_settings.h"
#include "photo_previews.h"
#include "resizable_dlg.h"
#include "thumb_list_box.h"

namespace ui {
class FileChooser;
}  // namespace ui
class QLineEdit;
class QPushButton;
namespace platform {
class ProgressSink;
}

namespace qtv {

class CTemplateListBox : public ui::CThumbListBox {
 public:
  explicit CTemplateListBox(const ui::SysColors& colors, QWidget* parent = nullptr);

  void SetSettings(const CConvertSettings* settings) { m_pSettings = settings; }
  // Borrowed; replaced by an owned smaller copy when SetCellSize halves.
  void SetBasePicture(const dPseudoImage* base);
  const dPseudoImage* BasePicture() const { return m_pBase; }
  // The thumbnail size, caption height and cell as TemplateCellFor gives
  // them; a halved thumbnail resizes the base picture to it (on failure the
  // size change stands and the base picture stays).
  void SetCellSize(int width, int height, bool caption);
  // The new index, or -1 when the template is refused (not readable, a GIF
  // without a transparent colour, no base picture or settings).
  int AddTemplateFile(const std::string& path);

 private:
  const CConvertSettings* m_pSettings = nullptr;
  const dPseudoImage* m_pBase = nullptr;
  PseudoPtr m_ownedBase;
};

class CAddTemplateDlg : public ui::CResizableDlgBase {
 public:
  static constexpr int IDD = 101;
  static constexpr const char* kBrowsePrompt = "テンプレート ファイルの場所を選択してください";

  // default_folder: the data folder followed by "i-mode/お天気".
  CAddTemplateDlg(platform::Profile* profile, ui::FileChooser& chooser, platform::ProgressSink* progress,
                  std::string default_folder, QWidget* parent = nullptr);

  // Set by the caller before the dialog is shown (not owned).
  const CConvertSettings* m_pSettings = nullptr;
  const dPseudoImage* m_pBaseImage = nullptr;
  // The chosen template; empty unless OK was pressed with one selected.
  std::string m_strPath;
  std::function<void(uint32_t)> onHelp;

  CTemplateListBox* List() const { return m_list; }
  QPushButton* OkButton() const { return m_btnOk; }
  QPushButton* BrowseButton() const { return m_btnBrowse; }
  const std::string& Folder() const { return m_strFolder; }
  void setVisible(bool visible) override;
  void accept() override;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void OnInitDialog();
  void FillList();
  void OnBrowse();
  void OnSelectionChanged();

  ui::FileChooser& m_chooser;
  platform::ProgressSink* m_pProgress;
  std::string m_strDefaultFolder;
  std::string m_strFolder;
  CTemplateListBox* m_list;
  QLineEdit* m_editFolder;
  QPushButton* m_btnOk;
  QPushButton* m_btnBrowse;
  bool m_bInitialised = false;
};

}  // namespace qtv
