// vwm_embed_pages.h - the visible-stamp wizard's position page (121), easy
// stamp page (123), output-folder page (124) and output page (125).
#pragma once

#include <QSize>

#include <string>
#include <vector>

#include "vwm_plan.h"
#include "wizard_page_util.h"
#include "wizard_sheet.h"

namespace ui {
class CImageStatic;
}  // namespace ui
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;

namespace sigilo {

class CThumbnailItem;
class CVWMDProfile;
class StampPageHost;
struct WizardPlaces;

// The last-used template: <app data>/Tovra/Sigilo/VWM/最後に使用した透かしｽﾀﾝﾌﾟ.qzt.
std::string LastTemplatePath(const WizardPlaces& places);

class CVWMpos : public ui::WizardPage {
 public:
  static constexpr int IDD = 121;
  explicit CVWMpos(StampPageHost& host, QWidget* parent = nullptr);

  bool onSetActive() override;
  // Stores the position and writes the last-used template; a template that
  // cannot be written keeps the page.
  int onWizardNext() override;
  int onWizardBack() override;

  QButtonGroup* positionGroup() const { return m_position; }  // 345..350

 private:
  StampPageHost& m_host;
  QButtonGroup* m_position;
};

class CVWMseltemp : public ui::WizardPage {
 public:
  static constexpr int IDD = 123;
  explicit CVWMseltemp(StampPageHost& host, QWidget* parent = nullptr);
  ~CVWMseltemp() override;

  // Fills the list with the templates of qlodata/VWM/WMProfile and the
  // last-used one, and shows the last-used one or the first.
  bool onSetActive() override;
  int onWizardNext() override;
  void onCancel() override;

  // Reads the selected template into the profile and shows its settings.
  void ShowTemplate();

  QListWidget* list() const { return m_list; }             // 354
  QLabel* positionText() const { return m_position; }      // 1130
  QLabel* densityText() const { return m_density; }        // 333
  QLabel* colorText() const { return m_color; }            // 332
  QLabel* sizeText() const { return m_size; }              // 1139
  ui::CImageStatic* preview() const { return m_preview; }  // 1135

 private:
  std::string SelectedPath() const;
  StampPageHost& m_host;
  QListWidget* m_list;
  QLabel* m_position;
  QLabel* m_density;
  QLabel* m_color;
  QLabel* m_size;
  ui::CImageStatic* m_preview;
};

class CVWMfolder : public OutFolderPage {
 public:
  static constexpr int IDD = 124;
  CVWMfolder(StampPageHost& host, unsigned buttons, QWidget* parent = nullptr);
};

class CVWMoutfile : public ui::WizardPage {
 public:
  static constexpr int IDD = 125;
  // `items`: the sheet's selected items (the rows' order).
  CVWMoutfile(StampPageHost& host, CVWMDProfile& dprofile, const std::vector<CThumbnailItem*>& items,
              QWidget* parent = nullptr);
  ~CVWMoutfile() override;

  // "作成(&M)", the preview, the summary and the list; false (the page is
  // not shown) when no stamp picture can be read.
  bool onSetActive() override;
  // First press: makes the folder (else the page stays) and runs every row.
  bool onWizardFinish() override;

  QLabel* message() const { return m_message; }            // 352
  QLabel* summary() const { return m_summary; }            // 1160
  ui::CImageStatic* preview() const { return m_preview; }  // 1159
  QLineEdit* folderEdit() const { return m_edit; }         // 287
  QTreeWidget* list() const { return m_list; }             // 351
  const std::vector<StampRow>& rows() const { return m_rows; }

 private:
  void FillList();
  void Run();

  StampPageHost& m_host;
  CVWMDProfile& m_dprofile;
  const std::vector<CThumbnailItem*>& m_items;
  QLabel* m_message;
  ui::CImageStatic* m_preview;
  QLabel* m_summary;
  QLineEdit* m_edit;
  QTreeWidget* m_list;
  std::vector<StampRow> m_rows;
  QSize m_picture;
  std::string m_previewFile;
  bool m_ran = false;
};

}  // namespace sigilo
