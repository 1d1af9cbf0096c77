// wizard_page_util.h - pieces the stamp and removal wizards' pages share:
// the output folder rules, the folder page, the report lists and the stamp
// preview of the easy-stamp and output pages.
#pragma once

#include <QSize>

#include <string>
#include <vector>

#include "wizard_sheet.h"

namespace ui {
class CImageStatic;
}  // namespace ui
namespace ui {
class FileChooser;
}  // namespace ui
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace ui {
class SysColors;
}  // namespace ui

namespace platform {
class Prompter;
}

namespace sigilo {

class CVWMProfile;

// The message of an output-folder page left empty (stop icon).
inline constexpr char kNoFolder[] =
    "出力先フォルダーが指定されていません。\n出力先フォルダーを指定してください。";

// The folder with exactly one "/" at its end ("" stays "").
std::string WithOneSlash(std::string folder);

// Makes the output folder when it is missing. False, after the message
// "%s を作成することができません。..." (stop icon), when it is not a folder
// and cannot be made.
bool MakeOutputFolder(const std::string& folder, platform::Prompter& prompter);

// A report list with the given column headers.
QTreeWidget* MakeReportList(QWidget* parent, const std::vector<const char*>& headers);
// The report list's columns sized to the list (ui::FitReportColumns): every
// column inside, the status whole whenever the others can give way.
void FitColumns(QTreeWidget* list);

// The preview of the profile's stamp: the picture with its palette in the
// stamp colour written to "QZtovra-info.bmp" in the temporary folder (the
// picture itself when that fails), read back, scaled into the control and
// shown on COLOR_APPWORKSPACE. False when no picture could be read;
// `picture` receives its size.
bool ShowProfileStampPreview(const CVWMProfile& profile, const ui::SysColors& colors,
                             ui::CImageStatic* control, QSize& picture);
// "QZtovra-info.bmp" in the temporary folder ("" without one).
std::string ProfilePreviewPath(const CVWMProfile& profile);

// The output-folder page of both wizards: edit 287 with the folder, button
// 279 for the folder browser. Next refuses an empty folder, else stores it
// ending in exactly one "/".
class OutFolderPage : public ui::WizardPage {
 public:
  OutFolderPage(int id, const char* title, std::string& folder, platform::Prompter& prompter,
                ui::FileChooser& chooser, unsigned buttons, QWidget* parent = nullptr);

  bool onSetActive() override;
  int onWizardNext() override;
  // Button 279: the folder browser, starting at the current folder.
  void OnBrowse();

  QLineEdit* folderEdit() const { return m_edit; }
  QPushButton* browseButton() const { return m_browse; }

 private:
  std::string& m_folder;
  platform::Prompter& m_prompter;
  ui::FileChooser& m_chooser;
  unsigned m_buttons;
  QLineEdit* m_edit;      // 287
  QPushButton* m_browse;  // 279
};

}  // namespace sigilo
