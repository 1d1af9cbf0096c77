// navi_dialog.cpp - the described-button dialog: frames and skinned buttons
// set up on first show, scheme colours, and the description of the control
// under the mouse.
#include "navi_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "color_scheme.h"
#include "skin_bitmap.h"

namespace crvguide {

namespace {

// The dynamic property that holds a control's id; ItemId reads it back and gives -1 when the
// property was never set.
constexpr const char* kItemIdProperty = "dialogItemId";

// The centre of a rectangle as (left + right) / 2 with the right edge
// exclusive.
QPoint centre_of(const QRect& r) {
  // Using left + width as the exclusive right edge, a control at x 10 with width 20 has its centre
  // at x (10 + 30) / 2 = 20, with integer division.
  return QPoint((r.left() + r.left() + r.width()) / 2, (r.top() + r.top() + r.height()) / 2);
}

// Edit and list controls keep their own colours.
bool keeps_colors(const QWidget* w) {
  // ApplyColors skips these widgets, so their palettes stay as they are.
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QComboBox*>(w);
}

// Milliseconds since the first call, cut to 32 bits; AcceptMove compares ticks by unsigned
// difference, so a wrap still gives the right gap.
uint32_t steady_tick() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return uint32_t(clock.elapsed());
}

}  // namespace

// tracker_ only keeps a reference to the dialog as its host. The default tick and cursor sources
// can be replaced through setTickSource and setCursorSource.
CNaviDialog::CNaviDialog(QWidget* parent)
    : QDialog(parent), tracker_(*this), tick_(&steady_tick), cursor_([] { return QCursor::pos(); }) {}

CNaviDialog::~CNaviDialog() = default;

void CNaviDialog::SetItemId(QWidget* control, int id) { control->setProperty(kItemIdProperty, id); }

int CNaviDialog::ItemId(const QObject* control) {
  const QVariant v = control->property(kItemIdProperty);
  return v.isValid() ? v.toInt() : -1;
}

// A linear search of direct children only, in child order: nested widgets and windows are never
// found, and the first match wins.
QWidget* CNaviDialog::GetDlgItem(int id) const {
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow() && ItemId(w) == id) return w;
  }
  return nullptr;
}

// Positions outside 0..7 give nullptr, and so do positions whose table id had no control.
CSkinButton* CNaviDialog::Button(int position) const {
  return position >= 0 && position < kMaxButtons ? buttons_[size_t(position)] : nullptr;
}

// An unmapped control gets 0, the same index Start shows.
int CNaviDialog::FindDescriptionIndex(int controlId) const {
  auto it = descriptionIndex_.find(controlId);
  return it == descriptionIndex_.end() ? 0 : it->second;
}

// A record with the same index is replaced.
void CNaviDialog::AddDescription(int index, const QString& text, const QImage& picture) {
  descriptions_[index] = Description{text, picture};
}

void CNaviDialog::MapDescription(int controlId, int index) { descriptionIndex_[controlId] = index; }

void CNaviDialog::SetButtonImages(ImageList images) { images_ = std::move(images); }

void CNaviDialog::SetDescriptionControls(int textId, int pictureId) {
  textId_ = textId;
  pictureId_ = pictureId;
}

// A text or picture id of 0 falls back to the default ids. A control that is missing or is not a
// QLabel is skipped, and the call still returns true.
bool CNaviDialog::ShowDescription(int index) {
  auto it = descriptions_.find(index);
  if (it == descriptions_.end()) return false;
  if (auto* text = qobject_cast<QLabel*>(GetDlgItem(textId_ ? textId_ : kDefaultTextId)))
    text->setText(it->second.text);
  if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(pictureId_ ? pictureId_ : kDefaultPictureId)))
    picture->setPixmap(QPixmap::fromImage(it->second.picture));
  return true;
}

int CNaviDialog::IndexAt(QPoint point) const {
  // Direct children, topmost first (Qt stacks later children on top).
  std::vector<QWidget*> widgets;
  // probes is built in step with widgets, so the index FindChildAt returns also indexes widgets.
  std::vector<ChildProbe> probes;
  const QObjectList kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || w->isWindow()) continue;
    widgets.push_back(w);
    probes.push_back(ChildProbe{w->geometry(), !w->isHidden(), w->isEnabled(),
                                w->testAttribute(Qt::WA_TransparentForMouseEvents)});
  }
  // A point outside rect() or on no eligible child gives description 0. A child without an id
  // looks up -1, which also gives 0 unless -1 was mapped.
  const int found = FindChildAt(probes, rect(), point);
  return found < 0 ? 0 : FindDescriptionIndex(ItemId(widgets[size_t(found)]));
}

// Track restarts the description timer only when the index changes.
void CNaviDialog::TrackCursor(QPoint point) { tracker_.Track(IndexAt(point)); }

void CNaviDialog::OnDescriptionTimer() { tracker_.OnTimer(DescriptionTracker::kDescriptionTimer); }

// The cursor timer calls this every 500 ms, so the description follows the cursor even when no
// move event arrives.
int CNaviDialog::IndexAtCursor() { return IndexAt(mapFromGlobal(cursor_())); }

// There is one QTimer per id, created on first use and parented to the dialog. Calling start on a
// running timer restarts it, so repeated Track calls keep putting off the description. The timer
// repeats until KillTimer stops it.
void CNaviDialog::SetTimer(int id, int ms) {
  QTimer*& t = timers_[id];
  if (!t) {
    t = new QTimer(this);
    connect(t, &QTimer::timeout, this, [this, id] { tracker_.OnTimer(id); });
  }
  t->start(ms);
}

void CNaviDialog::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

// Every id counts as large, so every button gets the hot skin.
bool CNaviDialog::IsLargeButton(int) const { return true; }

CSkinButton* CNaviDialog::CreateButton(int id) {
  auto* b = new CSkinButton(this);
  b->LoadSkins(IsLargeButton(id));
  return b;
}

// Table position i is both buttons_[i] and image i. The loop stops at the first 0 or after 8
// entries, so with a table of {101, 0, 103} only 101 is replaced.
void CNaviDialog::SubclassButtons() {
  const std::span<const int> table = ButtonTable();
  for (size_t i = 0; i < table.size() && i < size_t(kMaxButtons) && table[i] != 0; ++i) {
    const int id = table[i];
    auto* old = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!old) continue;  // its position still counts for the images
    CSkinButton* b = CreateButton(id);
    buttons_[i] = b;
    // The images must be set before the first show, or no button gets an icon.
    if (!images_.images.empty()) b->SetImage(&images_, int(i));
    // The skinned button takes the control's place: id, geometry, text,
    // state, stacking and tab order.
    SetItemId(b, id);
    b->setGeometry(old->geometry());
    b->setText(old->text());
    b->setEnabled(old->isEnabled());
    b->setVisible(!old->isHidden());
    b->setFocusPolicy(old->focusPolicy());
    // b goes directly under the old control, so once that control is deleted b holds its place in
    // the stacking order.
    b->stackUnder(old);
    // The guard covers a control that is alone in its focus chain.
    if (QWidget* before = old->previousInFocusChain(); before && before != old) setTabOrder(before, b);
    SetItemId(old, -1);
    // Deleting a child removes it from children(), so after this GetDlgItem(id) finds b.
    delete old;
    connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    // Width and height 0 take the geometry copied above.
    b->RecalcLayout(0, 0);
  }
}

// This relies on insideFrame_, so it must run after frames are marked. Children inside a frame
// take the frame fill, so they blend with the rounded frames that paintEvent draws.
void CNaviDialog::ApplyColors() {
  QPalette dialog = palette();
  dialog.setColor(QPalette::Window, QColor(GetSchemeColor(kSchemeDialogBack)));
  dialog.setColor(QPalette::WindowText, QColor(GetSchemeColor(kSchemeDialogText)));
  setPalette(dialog);
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow() || keeps_colors(w)) continue;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(GetSchemeColor(kSchemeDialogText)));
    p.setColor(QPalette::Window,
               QColor(GetSchemeColor(IsInsideFrame(w) ? kSchemeFrameFill : kSchemeDialogBack)));
    w->setPalette(p);
    // Statics paint their rectangle with the brush.
    if (qobject_cast<QLabel*>(w)) w->setAutoFillBackground(true);
  }
}

// findChildren is recursive, so nested controls also report moves; without mouse tracking, moves
// arrive only while a button is held. Widgets created after this call are not watched.
void CNaviDialog::WatchChildren() {
  installEventFilter(this);
  setMouseTracking(true);
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->isWindow()) continue;
    w->installEventFilter(this);
    w->setMouseTracking(true);
  }
}

// The order matters: frame geometries are read before the markers are hidden, and buttons are
// replaced before colouring and watching, so the skinned buttons are coloured and watched too. The
// tracker starts last and shows description 0.
void CNaviDialog::OnInitDialog() {
  SetupDescriptions();
  // Controls inside a frame: the first frame of the table that holds the
  // control's centre.
  std::vector<QRect> frames;
  for (int id : FrameTable())
    if (QWidget* f = GetDlgItem(id)) frames.push_back(f->geometry());
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow() && FindFrameIndex(centre_of(w->geometry()), frames) >= 0) insideFrame_.insert(w);
  }
  for (int id : FrameTable())
    if (QWidget* f = GetDlgItem(id)) f->hide();
  SubclassButtons();
  // Replaced buttons take their place in the set.
  for (CSkinButton* b : buttons_)
    if (b && FindFrameIndex(centre_of(b->geometry()), frames) >= 0) insideFrame_.insert(b);
  ApplyColors();
  WatchChildren();
  tracker_.Start();
}

void CNaviDialog::showEvent(QShowEvent* event) {
  // Only the first show initialises; later shows skip it.
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void CNaviDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(QColor(GetSchemeColor(kSchemeFrameOutline)), 0));
  p.setBrush(QColor(GetSchemeColor(kSchemeFrameFill)));
  const qreal radius = kFrameCorner / 2.0;
  for (int id : FrameTable()) {
    const QWidget* f = GetDlgItem(id);
    if (!f || f->geometry().isEmpty()) continue;
    const QRect g = f->geometry();
    // The 0-width pen outlines the rectangle's right and bottom pixels as well, so taking 1 off
    // each side keeps the outline inside the marker's geometry. With radius 6 / 2 = 3.
    p.drawRoundedRect(QRect(g.x(), g.y(), g.width() - 1, g.height() - 1), radius, radius);
  }
}

bool CNaviDialog::eventFilter(QObject* watched, QEvent* event) {
  // AcceptMove runs for every move event, so a move accepted from any widget starts the 10 ms gap.
  if (event->type() == QEvent::MouseMove && tracker_.AcceptMove(tick_())) {
    auto* w = qobject_cast<QWidget*>(watched);
    auto* me = static_cast<QMouseEvent*>(event);
    // The position is mapped from the watched widget into dialog coordinates; the event is always
    // passed on to the base filter.
    if (w && (w == this || isAncestorOf(w))) TrackCursor(w->mapTo(this, me->position().toPoint()));
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace crvguide
