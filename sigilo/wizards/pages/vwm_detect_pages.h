// vwm_detect_pages.h - the stamp removal wizard's output-folder page (271)
// and output page (272).
#pragma once

#include <string>
#include <vector>

#include "vwm_plan.h"
#include "wizard_page_util.h"
#include "wizard_sheet.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace sigilo {

class CThumbnailItem;
class CVWMDProfile;

// The output-folder page edits the removal profile's m_outFolder through the shared out-folder
// page, and shows only a Next button.
class CVWMDfolder : public OutFolderPage {
 public:
  static constexpr int IDD = 271;
  CVWMDfolder(CVWMDProfile& dprofile, platform::Prompter& prompter, ui::FileChooser& chooser,
              QWidget* parent = nullptr);
};

// The output page plans one row per item on arrival and runs the removal on Finish.
class CVWMDoutfile : public ui::WizardPage {
 public:
  static constexpr int IDD = 272;
  CVWMDoutfile(CVWMDProfile& dprofile, const std::vector<CThumbnailItem*>& items,
               platform::Prompter& prompter, QWidget* parent = nullptr);

  // Each arrival rebuilds the rows and re-arms Finish for a new run.
  bool onSetActive() override;
  // First press: makes the folder (else the page stays) and runs every row.
  bool onWizardFinish() override;

  QLabel* message() const { return m_message; }     // 352
  QLineEdit* folderEdit() const { return m_edit; }  // 287
  QTreeWidget* list() const { return m_list; }      // 353
  // One row per item, in item order, as planned by FillList.
  const std::vector<RemovalRow>& rows() const { return m_rows; }

 private:
  // Reads each item's removal source and replaces m_rows and the list rows.
  void FillList();
  // Removes the stamp from each row in turn, updates the items and the list, and saves the
  // profile.
  void Run();

  CVWMDProfile& m_dprofile;
  // A reference to the sheet's vector. The page must not outlive the sheet that owns it.
  const std::vector<CThumbnailItem*>& m_items;
  platform::Prompter& m_prompter;
  QLabel* m_message;
  QLineEdit* m_edit;
  QTreeWidget* m_list;
  std::vector<RemovalRow> m_rows;
  // True between a finished run and the next arrival on the page. While true, Finish closes the
  // sheet.
  bool m_ran = false;
};

}  // namespace sigilo
