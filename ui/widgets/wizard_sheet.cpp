// wizard_sheet.cpp - the wizard page base and the sheet of stacked pages
// walked with Back and Next.
#include "wizard_sheet.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dialog_units.h"

namespace ui {

WizardPage::WizardPage(int id, QWidget* parent) : QWidget(parent), m_id(id) {}

WizardPage::~WizardPage() = default;

namespace {

QPushButton* make_button(const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  // Enter is the sheet's own (keyPressEvent): no button is a default.
  b->setAutoDefault(false);
  b->setDefault(false);
  // The minimum size is given in dialog units, so the buttons scale with the dialog font.
  b->setMinimumSize(DluX(50), DluY(14));
  return b;
}

}  // namespace

WizardSheet::WizardSheet(const QString& caption, QWidget* parent, std::function<void()> bell)
    : QDialog(parent), m_bell(std::move(bell)) {
  setWindowTitle(caption);
  m_stack = new QStackedWidget(this);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  m_back = make_button("< 戻る(&B)", this);
  m_next = make_button("次へ(&N) >", this);
  m_finish = make_button("完了", this);
  m_cancel = make_button("キャンセル", this);

  auto* buttons = new QHBoxLayout;
  // No spacing keeps Back and Next side by side, while Cancel gets a gap of its own.
  buttons->setSpacing(0);
  buttons->addStretch(1);
  buttons->addWidget(m_back);
  buttons->addWidget(m_next);
  buttons->addWidget(m_finish);
  buttons->addSpacing(DluX(6));
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(DluX(7), DluY(7), DluX(7), DluY(7));
  layout->addWidget(m_stack, 1);
  layout->addWidget(line);
  layout->addLayout(buttons);
  // Pages place their controls for one size: the sheet takes the size of
  // its largest page and keeps it (no resizing, nothing to maximise).
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Each connection has this as its context, so it ends with the sheet.
  connect(m_back, &QPushButton::clicked, this, [this] { pressBack(); });
  connect(m_next, &QPushButton::clicked, this, [this] { pressNext(); });
  connect(m_finish, &QPushButton::clicked, this, [this] { pressFinish(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { pressCancel(); });
  updateButtons();
}

WizardSheet::~WizardSheet() = default;

void WizardSheet::addPage(WizardPage* page) {
  if (!page) return;
  // The back pointer is set before the page can be activated; pages keep the order in which they
  // were added.
  page->m_sheet = this;
  m_pages.push_back(page);
  m_stack->addWidget(page);
}

WizardPage* WizardSheet::page(int index) const {
  return index >= 0 && index < pageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

WizardPage* WizardSheet::activePage() const { return page(m_active); }

int WizardSheet::indexOfId(int id) const {
  for (int i = 0; i < pageCount(); ++i)
    if (m_pages[static_cast<size_t>(i)]->pageId() == id) return i;
  return -1;
}

bool WizardSheet::activateFrom(int index, int step) {
  // Walks from index in the direction of step: the first page whose onSetActive agrees becomes
  // active, and refusing pages are skipped; with pages 0 to 3, going forward from 1 while page 2
  // refuses lands on 3. When no page agrees, the active page stays as it was.
  for (int i = index; i >= 0 && i < pageCount(); i += step) {
    WizardPage* p = m_pages[static_cast<size_t>(i)];
    // onInitPage runs once per page, just before its first onSetActive, even if that page then
    // refuses.
    if (!p->m_initialised) {
      p->m_initialised = true;
      p->onInitPage();
    }
    if (!p->onSetActive()) continue;
    m_active = i;
    m_stack->setCurrentWidget(p);
    return true;
  }
  return false;
}

bool WizardSheet::start() {
  if (m_active >= 0) return true;
  // The start index is clamped into the page range; with no pages the loop does not run and start
  // fails.
  return activateFrom(qBound(0, m_start, qMax(pageCount() - 1, 0)), 1);
}

int WizardSheet::exec() {
  // When no page agrees to become active, the dialog is never shown and the result is Cancel.
  if (!start()) {
    setResult(Cancel);
    return Cancel;
  }
  return QDialog::exec();
}

void WizardSheet::pressNext() {
  WizardPage* p = activePage();
  // Presses are ignored while a batch runs.
  if (!p || m_running) return;
  const int answer = p->onWizardNext();
  if (answer == WizardPage::kStay) return;
  if (answer == WizardPage::kDefault) {
    activateFrom(m_active + 1, 1);
    return;
  }
  const int target = indexOfId(answer);
  if (target < 0) return;
  // The search goes toward the target and onward in the direction of travel, so refusing pages are
  // skipped without coming back; an unknown id is ignored.
  activateFrom(target, target < m_active ? -1 : 1);
}

void WizardSheet::pressBack() {
  WizardPage* p = activePage();
  if (!p || m_running) return;
  const int answer = p->onWizardBack();
  if (answer == WizardPage::kStay) return;
  if (answer == WizardPage::kDefault) {
    activateFrom(m_active - 1, -1);
    return;
  }
  const int target = indexOfId(answer);
  if (target < 0) return;
  // Going forward by id continues forward when the target refuses.
  activateFrom(target, target > m_active ? 1 : -1);
}

void WizardSheet::pressFinish() {
  if (m_running) return;
  // After a batch the page is not asked again and closing gives Finish.
  if (m_ranOnce) {
    done(Finish);
    return;
  }
  WizardPage* p = activePage();
  if (p && !p->onWizardFinish()) return;
  done(Finish);
}

void WizardSheet::pressCancel() {
  if (m_running) return;
  if (m_ranOnce) {
    done(Finish);
    return;
  }
  // onCancel reaches every page that has been initialised, in the order the pages were added, not
  // just the active one.
  for (WizardPage* p : m_pages)
    if (p->m_initialised) p->onCancel();
  done(Cancel);
}

// Escape and the close box come here (QDialog::closeEvent calls reject and
// keeps the window when it is still shown afterwards).
void WizardSheet::reject() { pressCancel(); }

// A window manager that offers maximising on every window (or a request
// from elsewhere) is answered with the normal state: the size stays.
void WizardSheet::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange &&
      (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WizardSheet::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter prefers a visible, enabled Finish over Next; isVisibleTo checks relative to the
      // sheet, so it holds before the sheet itself is shown.
      if (m_finish->isVisibleTo(this) && m_finish->isEnabled()) {
        pressFinish();
      } else if (m_next->isVisibleTo(this) && m_next->isEnabled()) {
        pressNext();
      }
      // The key is accepted even when no button applies, so QDialog does not act on it.
      event->accept();
      return;
    case Qt::Key_Escape:
      reject();
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void WizardSheet::setWizardButtons(unsigned flags) {
  m_flags = flags;
  updateButtons();
}

// Changes only the text, unlike setFinishText, which also switches the sheet to finish mode.
void WizardSheet::setFinishButtonText(const QString& text) { m_finish->setText(text); }

void WizardSheet::setFinishText(const QString& text) {
  m_finish->setText(text);
  m_finishMode = true;
  m_finishHidden = false;
  updateButtons();
}

void WizardSheet::showCancel(bool show) {
  m_cancelHidden = !show;
  updateButtons();
}

void WizardSheet::showFinish(bool show) {
  m_finishHidden = !show;
  updateButtons();
}

void WizardSheet::updateButtons() {
  // Finish takes Next's place when finish mode is on or the flags ask for it; Back is hidden only
  // in finish mode, and Finish is always enabled.
  const bool finishPlace = m_finishMode || (m_flags & PSWIZB_FINISH);
  m_back->setVisible(!m_finishMode);
  m_back->setEnabled(m_flags & PSWIZB_BACK);
  m_next->setVisible(!finishPlace);
  m_next->setEnabled(m_flags & PSWIZB_NEXT);
  m_finish->setVisible(finishPlace && !m_finishHidden);
  m_finish->setEnabled(true);
  m_cancel->setVisible(!m_cancelHidden);
}

void WizardSheet::runBatch(const std::function<void()>& work) {
  // The order matters: finish mode and the running flag are set before the buttons are hidden and
  // the work runs, so no press can act during it.
  setFinishText(QString::fromUtf8("閉じる(&C)"));
  m_running = true;
  showCancel(false);
  showFinish(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Lets the hidden buttons and wait cursor paint before the work blocks the event loop.
  repaintNow();
  if (work) work();
  QApplication::restoreOverrideCursor();
  m_running = false;
  // m_ranOnce makes Finish, Cancel, Escape and the close box all end with Finish from now on.
  m_ranOnce = true;
  m_done = true;
  // Cancel stays hidden: closing the sheet now gives Finish.
  showFinish(true);
  if (m_bell)
    m_bell();
  else
    QApplication::beep();
}

// User input is excluded, so clicks and keys are not handled during a batch; only pending events
// such as painting are processed.
void WizardSheet::repaintNow() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace ui
