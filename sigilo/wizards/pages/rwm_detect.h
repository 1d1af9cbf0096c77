// rwm_detect.h - the label extraction wizard: one page that reads the
// label of each selected image and shows its owner texts on a click.
//
//   CRWMDetect sheet(env, IDS_LABEL_EXTRACT_CAPTION, selected.size() == 1);
//   sheet.SetItemList(selected);
//   sheet.exec();
//
// Without a readable identity the sheet has said so and has no page: exec
// gives Cancel at once. No image is changed.
#pragma once

#include <string>
#include <vector>

#include "label_screens.h"
#include "label_wizard.h"
#include "rwm_profile.h"
#include "sigilo_ids.h"
#include "wizard_sheet.h"

class QLabel;
class QListWidget;
class QTreeWidget;

namespace sigilo {

class CThumbnailItem;
class CRWMDetect;

// The images and their labels (362).
class CRWMDoutfile : public ui::WizardPage {
 public:
  static constexpr int IDD = 362;
  explicit CRWMDoutfile(CRWMDetect& sheet);

  bool onSetActive() override;
  bool onWizardFinish() override;

  QLabel* status() const { return m_status; }     // 352
  QTreeWidget* files() const { return m_files; }  // 351
  QLabel* titleText() const { return m_title; }   // 1191
  QLabel* dateText() const { return m_date; }     // 1162
  QListWidget* texts() const { return m_texts; }  // 1213
  const std::vector<LabelExtractRow>& rows() const { return m_rows; }
  // The selected row's label, once the run has finished.
  void ShowDetails();

 private:
  void FillList();
  void Run();
  CRWMDetect& m_detect;
  QLabel* m_status;
  QTreeWidget* m_files;
  QLabel* m_title;
  QLabel* m_date;
  QListWidget* m_texts;
  bool m_ran = false;
  std::vector<LabelExtractRow> m_rows;
};

class CRWMDetect : public ui::WizardSheet {
 public:
  // `singleImage`: exactly one image is selected (kept for the caller).
  CRWMDetect(const LabelScreenEnv& env, StringId captionId, bool singleImage, QWidget* parent = nullptr,
             int startPage = 0);

  // The selected items, in selection order; not owned, never changed.
  void SetItemList(std::vector<CThumbnailItem*> items) { m_pItemList = std::move(items); }

  CRWMProfile& profile() { return m_profile; }
  const LabelScreenEnv& env() const { return m_env; }

  std::vector<CThumbnailItem*> m_pItemList;
  int m_bDone = 0;  // the extraction has run
  bool m_singleImage;

  CRWMDoutfile* m_outfile = nullptr;

 private:
  LabelScreenEnv m_env;
  CRWMProfile m_profile;
};

}  // namespace sigilo
