// wizard_sheet.h - a dialog of stacked pages walked with Back and Next.
//
// WizardSheet keeps the wizard behaviour the programs are written against
// (QWizard behaves otherwise and is not used):
// - a page is activated (onSetActive) on every arrival, by Back as well as
//   by Next; a page that refuses is passed over in the direction of travel
//   (forward when the sheet starts). When no page in that direction
//   accepts, the sheet stays where it is; when none accepts at the start,
//   the sheet is never shown and exec gives Cancel. A sheet without pages
//   gives Cancel at once.
// - onWizardNext / onWizardBack answer kDefault (the next or previous
//   page), kStay, or the id of the page to go to.
// - Finish asks the page (onWizardFinish; false keeps the sheet open). A
//   page whose Finish starts a batch calls runBatch: the button then reads
//   "閉じる(&C)", Back, Next and Cancel are gone, and the sheet stays open
//   with the done flag set. Once a run has finished, every way of closing
//   the sheet (that button, Escape, the close box) gives Finish.
// - Enter presses Finish or Next, whichever is shown and enabled; Escape
//   and the close box are Cancel; during a run both are ignored.
// - The sheet has a fixed size, that of its largest page: it cannot be
//   resized, and a maximised state goes back to the normal one.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;

namespace ui {
class WizardSheet;

class WizardPage : public QWidget {
 public:
  // Answers of onWizardNext and onWizardBack besides a page id.
  static constexpr int kDefault = 0;  // the next (or previous) page
  static constexpr int kStay = -1;    // stay on this page

  // id: the page's template number, by which onWizardNext may name it.
  explicit WizardPage(int id, QWidget* parent = nullptr);
  ~WizardPage() override;

  int pageId() const { return m_id; }
  // The sheet the page was added to (null before).
  WizardSheet* sheet() const { return m_sheet; }

  // Once, before the page is first activated.
  virtual void onInitPage() {}
  // On every arrival; false refuses, and the sheet passes over the page.
  virtual bool onSetActive() { return true; }
  virtual int onWizardNext() { return kDefault; }
  virtual int onWizardBack() { return kDefault; }
  // Finish pressed on this page: true closes the sheet with Finish.
  virtual bool onWizardFinish() { return true; }
  // The sheet is being cancelled (every page that was ever activated).
  virtual void onCancel() {}

 private:
  friend class WizardSheet;
  int m_id;
  WizardSheet* m_sheet = nullptr;
  bool m_initialised = false;
};

class WizardSheet : public QDialog {
 public:
  // exec's results.
  enum Result : int { Cancel = 2, Finish = 12325 };
  // setWizardButtons flags; Finish takes Next's place.
  enum ButtonFlag : unsigned { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };

  // `bell` rings at the end of a run; empty: the desktop's beep
  // (QApplication::beep).
  explicit WizardSheet(const QString& caption, QWidget* parent = nullptr, std::function<void()> bell = {});
  ~WizardSheet() override;

  // Adds a page at the end; the sheet owns it.
  void addPage(WizardPage* page);
  int pageCount() const { return static_cast<int>(m_pages.size()); }
  WizardPage* page(int index) const;
  WizardPage* activePage() const;
  int activeIndex() const { return m_active; }
  // The page the sheet starts from (0 unless set).
  void setStartPage(int index) { m_start = index; }

  // Activates the first page that accepts, from the start page forward;
  // false when none does. exec calls it; a sheet shown without exec must
  // call it first.
  bool start();
  // Cancel when no page accepts (the sheet is then never shown), else
  // Finish or Cancel as the sheet was closed.
  int exec() override;

  // Back (1), Next (2) and Finish (4, shown in Next's place) enabled; 0
  // disables Back and Next.
  void setWizardButtons(unsigned flags);
  // Relabels the Finish button only.
  void setFinishButtonText(const QString& text);
  // Relabels Finish, shows it and hides Back and Next for good.
  void setFinishText(const QString& text);
  void showCancel(bool show);
  void showFinish(bool show);

  // Set when a run has finished: the callers' items were changed.
  bool isDone() const { return m_done; }
  void setDone(bool done) { m_done = done; }

  // Runs a page's batch: "閉じる(&C)" on Finish, Back and Next hidden,
  // Cancel and Finish hidden and close requests ignored while `work` runs
  // under the wait cursor; then Finish is shown again, the done flag set
  // and the bell rung. `work` repaints its rows with repaintNow.
  void runBatch(const std::function<void()>& work);
  bool isRunning() const { return m_running; }
  // Lets pending paint and timer events through, but no user input.
  static void repaintNow();

  QPushButton* backButton() const { return m_back; }
  QPushButton* nextButton() const { return m_next; }
  QPushButton* finishButton() const { return m_finish; }
  QPushButton* cancelButton() const { return m_cancel; }

  // What the buttons do, as the user presses them.
  void pressBack();
  void pressNext();
  void pressFinish();
  void pressCancel();

  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Activates the page at `index`, or the first after it in steps of
  // `step` that accepts; false (nothing changes) when none does.
  bool activateFrom(int index, int step);
  int indexOfId(int id) const;
  void updateButtons();

  std::vector<WizardPage*> m_pages;
  QStackedWidget* m_stack;
  QPushButton* m_back;
  QPushButton* m_next;
  QPushButton* m_finish;
  QPushButton* m_cancel;
  int m_active = -1;
  int m_start = 0;
  unsigned m_flags = PSWIZB_NEXT;
  bool m_finishMode = false;    // setFinishText was called
  bool m_finishHidden = false;  // showFinish(false)
  bool m_cancelHidden = false;  // showCancel(false)
  bool m_done = false;
  bool m_running = false;
  bool m_ranOnce = false;  // a run has finished
  std::function<void()> m_bell;
};

}  // namespace ui
