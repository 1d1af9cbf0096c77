// rwm_embed.h - the label wizard: a new label registered (mode 1) or a
// registered one chosen (mode 0), the output folder and type, and the
// embedding run over the selected images.
//
//   CRWMEmbed sheet(env, IDS_LABEL_EMBED_CAPTION, mode);
//   sheet.SetItemList(selected);
//   if (sheet.exec() == WizardSheet::Finish && sheet.m_bDone) ...
//
// Without a readable identity, or in mode 0 without a valid label, the
// sheet has told the user why and has no page: exec gives Cancel at once.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "label_screens.h"
#include "label_wizard.h"
#include "rwm_profile.h"
#include "sigilo_ids.h"
#include "wizard_sheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace sigilo {

class CThumbnailItem;
class CRWMEmbed;

// The new label (363).
class CRWMyourname : public ui::WizardPage {
 public:
  static constexpr int IDD = 363;
  explicit CRWMyourname(CRWMEmbed& sheet);

  bool onSetActive() override;
  int onWizardNext() override;

  QLineEdit* titleEdit() const { return m_title; }               // 1202
  QCheckBox* check(int field) const { return m_checks[field]; }  // 1203..1208
  QComboBox* combo(int field) const { return m_combos[field]; }  // 1210..1215

 private:
  void EnableCombos();
  CRWMEmbed& m_embed;
  QLineEdit* m_title;
  QCheckBox* m_checks[kLabelFieldCount];
  QComboBox* m_combos[kLabelFieldCount];
  bool m_registered = false;  // this page wrote store.m_labelTitle
};

// A registered label (359).
class CRWMlabellist : public ui::WizardPage {
 public:
  static constexpr int IDD = 359;
  explicit CRWMlabellist(CRWMEmbed& sheet);

  bool onSetActive() override;
  int onWizardNext() override;

  QListWidget* list() const { return m_list; }              // 1131
  QLabel* text(int field) const { return m_texts[field]; }  // 1163, 1165..1168, 1161

 private:
  std::string SelectedTitle() const;
  // Reads the label and shows its texts; false (after the message) when
  // it cannot be read.
  bool ShowLabel(const std::string& title, LabelFields& fields);
  CRWMEmbed& m_embed;
  QListWidget* m_list;
  QLabel* m_texts[kLabelFieldCount];
};

// The output folder and type (360).
class CRWMfolder : public ui::WizardPage {
 public:
  static constexpr int IDD = 360;
  explicit CRWMfolder(CRWMEmbed& sheet);

  bool onSetActive() override;
  int onWizardNext() override;

  QLineEdit* folderEdit() const { return m_folder; }      // 287
  QPushButton* browseButton() const { return m_browse; }  // 279
  QRadioButton* jpegButton() const { return m_jpeg; }     // 1211
  QRadioButton* bmpButton() const { return m_bmp; }       // 1213
  void OnBrowse();

 private:
  CRWMEmbed& m_embed;
  QLineEdit* m_folder;
  QPushButton* m_browse;
  QRadioButton* m_jpeg;
  QRadioButton* m_bmp;
};

// The output files and the run (107).
class CRWMoutfile : public ui::WizardPage {
 public:
  static constexpr int IDD = 107;
  explicit CRWMoutfile(CRWMEmbed& sheet);

  bool onSetActive() override;
  bool onWizardFinish() override;

  QLabel* folderText() const { return m_folder; }  // 287
  QLabel* titleText() const { return m_title; }    // 1191
  QLabel* dateText() const { return m_date; }      // 1162
  QListWidget* texts() const { return m_texts; }   // 1213
  QTreeWidget* files() const { return m_files; }   // 351
  QLabel* status() const { return m_status; }      // 352

 private:
  void FillList();
  void Run();
  CRWMEmbed& m_embed;
  QLabel* m_folder;
  QLabel* m_title;
  QLabel* m_date;
  QListWidget* m_texts;
  QTreeWidget* m_files;
  QLabel* m_status;
  std::vector<LabelEmbedRow> m_rows;
  std::vector<CThumbnailItem*> m_rowItems;
  bool m_finishPressed = false;
};

class CRWMEmbed : public ui::WizardSheet {
 public:
  // mode 1: a new label; 0: a registered one. The caption is a string id
  // of sigilo's table (61283).
  CRWMEmbed(const LabelScreenEnv& env, StringId captionId, int mode, QWidget* parent = nullptr,
            int startPage = 0);

  // The selected items, in selection order; not owned. Successful rows
  // repoint their items to the output files.
  void SetItemList(std::vector<CThumbnailItem*> items) { m_pItemList = std::move(items); }

  int mode() const { return m_mode; }
  CRWMProfile& profile() { return m_profile; }
  const LabelScreenEnv& env() const { return m_env; }

  std::vector<CThumbnailItem*> m_pItemList;
  int m_bDone = 0;  // the run has finished

  CRWMyourname* m_yourname = nullptr;
  CRWMlabellist* m_labellist = nullptr;
  CRWMfolder* m_folder = nullptr;
  CRWMoutfile* m_outfile = nullptr;

 private:
  LabelScreenEnv m_env;
  int m_mode;
  CRWMProfile m_profile;
};

}  // namespace sigilo
