// web_create_sheet.h - the web page wizard: where and how qtv writes its
// pages (caption IDS_HOME_PAGE_CAPTION, options, folder and list pages) or
// only its images (caption IDS_SAVE_IMAGES_CAPTION, folder and list pages),
// and the run that writes them with every row's size and status shown.
//
// The sheet works on a plain list of photo items with the document's
// target size and device; it reads its choices from the profile and writes
// them back only after the files were created.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "page_generator.h"
#include "qtv_ids.h"
#include "web_create_settings.h"
#include "wizard_sheet.h"

class CPhotoItem;
namespace ui {
class FileChooser;
}  // namespace ui
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
namespace platform {
class Profile;
class Prompter;
}  // namespace platform

namespace qtv {

// What the sheet needs besides the photos: the profile, the folders
// (documents: the default output; temporary and templates: for the
// generator) and the seams.
struct WebCreateContext {
  platform::Profile* profile = nullptr;
  std::string documents_folder;
  std::string temp_folder;    // the private temporary folder, ends in "/"
  std::string html_folder;    // the data folder + "Html/"
  std::string upload_folder;  // the filled upload pages' folder; empty: temp_folder
  platform::Prompter* prompter = nullptr;
  ui::FileChooser* chooser = nullptr;
  std::function<void()> bell;  // rung when the run ends; empty: the desktop's beep
};

class CWebCreateSheet;

class CWebCreateOption : public ui::WizardPage {
 public:
  static constexpr int IDD = 114;
  explicit CWebCreateOption(CWebCreateSheet& sheet);

  void onInitPage() override;
  bool onSetActive() override;
  int onWizardNext() override;

  void OnCheckSizeLimit();  // 1021
  void OnCheckIndexPage();  // 1022
  void EnableLimitControls();

  QCheckBox* sizeLimitBox() const { return m_sizeLimit; }     // 1021
  QCheckBox* indexPageBox() const { return m_indexPage; }     // 1022
  QLineEdit* indexFileEdit() const { return m_indexFile; }    // 1028
  QLineEdit* indexTitleEdit() const { return m_indexTitle; }  // 1031
  QButtonGroup* extensionGroup() const { return m_ext; }      // 1047 / 1048
  QButtonGroup* pageSizeGroup() const { return m_pageSize; }  // 1095 / 1096
  QLabel* limitText() const { return m_limitText; }           // 1083
  QLabel* pageSizeLabel() const { return m_pageSizeLabel; }   // 1097
  QLabel* indexTitleLabel() const { return m_titleLabel; }    // 1065
  QLabel* indexFileLabel() const { return m_fileLabel; }      // 1062

 private:
  void EnableIndexControls();
  CWebCreateSheet& m_owner;
  QCheckBox* m_sizeLimit;
  QCheckBox* m_indexPage;
  QLineEdit* m_indexFile;
  QLineEdit* m_indexTitle;
  QButtonGroup* m_ext;
  QButtonGroup* m_pageSize;
  QLabel* m_limitText;
  QLabel* m_pageSizeLabel;
  QLabel* m_titleLabel;
  QLabel* m_fileLabel;
};

class CWebCreateFolder : public ui::WizardPage {
 public:
  static constexpr int IDD = 115;
  explicit CWebCreateFolder(CWebCreateSheet& sheet);

  bool onSetActive() override;
  int onWizardNext() override;
  void OnBrowse();  // 1017

  QLineEdit* folderEdit() const { return m_folder; }      // 1026
  QPushButton* browseButton() const { return m_browse; }  // 1017

 private:
  CWebCreateSheet& m_owner;
  QLineEdit* m_folder;
  QPushButton* m_browse;
};

class CWebCreateList : public ui::WizardPage {
 public:
  static constexpr int IDD = 113;
  explicit CWebCreateList(CWebCreateSheet& sheet);

  bool onSetActive() override;
  bool onWizardFinish() override;

  // The plan into the list (called on every arrival).
  void FillFileList();
  // Writes every row, showing each change at once.
  void CreateFiles();

  QTreeWidget* list() const { return m_list; }        // 1036
  QLineEdit* folderEdit() const { return m_folder; }  // 1026
  QLabel* stateText() const { return m_state; }       // 1063
  bool isDone() const { return m_done; }
  const std::vector<FileRow>& rows() const { return m_rows; }

 private:
  void ShowRow(size_t row);
  CWebCreateSheet& m_owner;
  QTreeWidget* m_list;
  QLineEdit* m_folder;
  QLabel* m_state;
  bool m_done = false;
  std::vector<FileRow> m_rows;
};

class CWebCreateSheet : public ui::WizardSheet {
 public:
  // Caption IDS_HOME_PAGE_CAPTION: options, folder and list pages; any other
  // (IDS_SAVE_IMAGES_CAPTION): folder and list pages, images only.
  CWebCreateSheet(StringId caption_id, const WebCreateContext& context, std::span<CPhotoItem* const> items,
                  int target_width, int target_height, int device, QWidget* parent = nullptr);
  ~CWebCreateSheet() override;

  // Runs the sheet; true when it produced files (closed with Finish, or
  // closed any other way after a run).
  bool DoModal();
  bool ProducedFiles(int result) const { return result == Finish || m_created; }

  PageJob Job() const;
  CWebCreateSettings& settings() { return m_settings; }
  const WebCreateContext& context() const { return m_context; }
  int deviceType() const { return m_device; }
  bool created() const { return m_created; }
  void setCreated() { m_created = true; }

  CWebCreateOption* optionPage() const { return m_option; }
  CWebCreateFolder* folderPage() const { return m_folder; }
  CWebCreateList* listPage() const { return m_list; }

 private:
  bool m_created = false;
  std::vector<CPhotoItem*> m_items;
  WebCreateContext m_context;
  CWebCreateSettings m_settings;
  CWebCreateOption* m_option = nullptr;
  CWebCreateList* m_list = nullptr;
  CWebCreateFolder* m_folder = nullptr;
  int m_width = -1, m_height = -1;
  int m_device = 0;
};

}  // namespace qtv
