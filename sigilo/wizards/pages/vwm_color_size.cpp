// vwm_color_size.cpp - the visible-stamp wizard's colour page and size and
// density page, with their radio groups.
#include "vwm_color_size.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "dialog_units.h"
#include "stamp_page_host.h"
#include "vwm_plan.h"
#include "vwm_profile.h"

namespace sigilo {

namespace {

// A radio group in a frame: buttons one under another, ids 0..n-1.
QButtonGroup* MakeGroup(QWidget* page, const char* title, const QRect& box,
                        const std::vector<const char*>& labels) {
  // The frame is a child of the page, and the buttons are children of the frame, so their geometry
  // is relative to the box.
  auto* frame = new QGroupBox(QString::fromUtf8(title), page);
  frame->setGeometry(box);
  // The button group is a plain QObject owned by the page and only ties the radios together. The
  // ids given below are what checkedId returns.
  auto* group = new QButtonGroup(page);
  // The first button starts 12 DLU down to clear the group title. The later ones follow at a 13
  // DLU pitch, with 8 DLU margins on each side.
  int y = ui::DluY(12);
  for (size_t i = 0; i < labels.size(); ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(labels[i]), frame);
    b->setGeometry(ui::DluX(8), y, box.width() - ui::DluX(16), ui::DluY(11));
    group->addButton(b, int(i));
    y += ui::DluY(13);
  }
  return group;
}

// An id with no button, such as an out-of-range profile value, leaves the group as it is instead
// of failing.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

// When nothing is checked, 0 is reported, so the profile always gets a valid index.
int Checked(QButtonGroup* group) { return group->checkedId() < 0 ? 0 : group->checkedId(); }

}  // namespace

CVWMcolor::CVWMcolor(StampPageHost& host, QWidget* parent) : ui::WizardPage(IDD, parent), m_host(host) {
  setWindowTitle(QString::fromUtf8("透かしスタンプの色選択"));
  setMinimumSize(ui::DluSize(294, 171));
  m_color = MakeGroup(this, "色", ui::DluRect(7, 7, 130, 85),
                      {"透明な白(&W)", "透明な黒(&K)", "透明な赤(&R)", "透明な緑(&G)", "透明な青(&B)"});
  // The positive and negative choice has an untitled frame. Id 0 is positive and id 1 is negative,
  // which matches how onSetActive and Store map m_negative.
  m_negative = MakeGroup(this, "", ui::DluRect(150, 7, 130, 46), {"ポジ(&P)", "ネガ(&N)"});
  m_notice = new QLabel(this);
  m_notice->setWordWrap(true);
  m_notice->setGeometry(ui::DluRect(7, 100, 280, 40));
}

// Runs on each arrival. It recounts which colours fit the current targets, shows the notice from
// DecideColorPage and preselects the index it returns, which may differ from the stored m_color.
bool CVWMcolor::onSetActive() {
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_NEXT);
  CVWMProfile& p = m_host.vwmProfile();
  int counts[kColorCount] = {};
  const auto targets = m_host.stampTargets();
  // The same counts array is handed to CountColorFits for every target. The size page instead adds
  // each target's counts into a separate total.
  for (const StampTarget& t : targets) p.CountColorFits(t.shown_width, t.shown_height, counts);
  PageDecision d = DecideColorPage(counts, int(targets.size()), p.m_color);
  m_notice->setText(QString::fromStdString(d.notice));
  Check(m_color, d.index);
  // A non-zero m_negative checks the negative button.
  Check(m_negative, p.m_negative ? 1 : 0);
  return true;
}

// Writes both group choices back into the profile that the host shares with the other pages.
void CVWMcolor::Store() {
  CVWMProfile& p = m_host.vwmProfile();
  p.m_color = Checked(m_color);
  p.m_negative = Checked(m_negative);
}

int CVWMcolor::onWizardNext() {
  // Storing on both Next and Back keeps the choice when the user returns to this page or moves
  // past it.
  Store();
  return kDefault;
}

int CVWMcolor::onWizardBack() {
  Store();
  return kDefault;
}

CVWMsize::CVWMsize(StampPageHost& host, QWidget* parent) : ui::WizardPage(IDD, parent), m_host(host) {
  setWindowTitle(QString::fromUtf8("透かしスタンプの大きさと濃さの選択"));
  setMinimumSize(ui::DluSize(294, 171));
  m_size = MakeGroup(this, "大きさ", ui::DluRect(7, 7, 130, 59), {"1倍(&1)", "2倍(&2)", "3倍(&3)"});
  m_density = MakeGroup(this, "濃さ", ui::DluRect(150, 7, 130, 85),
                        {"薄い(&L)", "やや薄い(&M)", "普通(&N)", "やや濃い(&O)", "濃い(&P)"});
  m_notice = new QLabel(this);
  m_notice->setWordWrap(true);
  m_notice->setGeometry(ui::DluRect(7, 100, 280, 40));
}

bool CVWMsize::onSetActive() {
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_BACK | ui::WizardSheet::PSWIZB_NEXT);
  CVWMProfile& p = m_host.vwmProfile();
  // counts receives each target's fits, and summed holds the running total over all targets. Only
  // summed goes to DecideSizePage.
  int counts[kSizeCount] = {};
  int summed[kSizeCount] = {};
  const auto targets = m_host.stampTargets();
  for (const StampTarget& t : targets) {
    p.CountSizeFits(t.shown_width, t.shown_height, counts);
    for (int i = 0; i < kSizeCount; ++i) summed[i] += counts[i];
  }
  PageDecision d = DecideSizePage(summed, int(targets.size()), p.m_size);
  m_notice->setText(QString::fromStdString(d.notice));
  Check(m_size, d.index);
  // Density is preselected straight from the profile, with no fit check.
  Check(m_density, p.m_density);
  return true;
}

void CVWMsize::Store() {
  CVWMProfile& p = m_host.vwmProfile();
  // Size and density are stored as the ids of their checked buttons, or 0 when none is checked.
  p.m_size = Checked(m_size);
  p.m_density = Checked(m_density);
}

// Next and Back both store before the sheet changes page.
int CVWMsize::onWizardNext() {
  Store();
  return kDefault;
}

int CVWMsize::onWizardBack() {
  Store();
  return kDefault;
}

}  // namespace sigilo
