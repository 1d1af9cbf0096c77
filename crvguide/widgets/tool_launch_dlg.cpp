// tool_launch_dlg.cpp - the tool launch dialog: its frame and button tables,
// the buttons' descriptions, and a click starting its tool.
#include "tool_launch_dlg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "crvguide_pictures.h"
#include "crvguide_strings.h"
#include "qt_text.h"
#include "tool_launcher.h"

namespace crvguide {

namespace {

// Returned by FrameTable for the CNaviDialog base; the six ids are the same six that the
// constructor builds as Kind::frame rows of kTemplate.
constexpr int kFrames[] = {IDC_FRAME_PAGES, IDC_FRAME_TRANSFER, IDC_FRAME_PICTURES,
                           IDC_FRAME_MEDIA, IDC_FRAME_PHONE,    IDC_FRAME_MARKS};
// The position of a button is its image in bitmap IDB_TOOL_BUTTONS.
constexpr int kButtons[] = {IDC_TOOL_CRVPAGE, IDC_TOOL_VANTRA, IDC_TOOL_DRAVIX, IDC_TOOL_MOVARA,
                            IDC_TOOL_REELIX,  IDC_TOOL_GLIMMO, IDC_TOOL_QTV,    IDC_TOOL_SIGILO};

// Description index, string, button (0: the default text).
struct DescriptionRow {
  // The number AddDescription registers the text under; CurrentDescription reports it, e.g. 7
  // while the mouse is over the Pictavo button.
  int index;
  GuideString string;
  // 0 marks the default row, which SetupDescriptions adds but ties to no button.
  int button;
};
// Indices run 0..8 in table order, and each tool button appears once, so MapDescription never sees
// a button twice.
constexpr DescriptionRow kDescriptions[] = {
    {0, IDS_DESCRIBE_DEFAULT, 0},
    {1, IDS_DESCRIBE_CRVPAGE, IDC_TOOL_CRVPAGE},
    {2, IDS_DESCRIBE_VANTRA, IDC_TOOL_VANTRA},
    {3, IDS_DESCRIBE_DRAVIX, IDC_TOOL_DRAVIX},
    {4, IDS_DESCRIBE_MOVARA, IDC_TOOL_MOVARA},
    {5, IDS_DESCRIBE_REELIX, IDC_TOOL_REELIX},
    {6, IDS_DESCRIBE_GLIMMO, IDC_TOOL_GLIMMO},
    {7, IDS_DESCRIBE_QTV, IDC_TOOL_QTV},
    {8, IDS_DESCRIBE_SIGILO, IDC_TOOL_SIGILO},
};

// The template, in resource order (pixels; the dialog is not resizable).
enum class Kind { frame, label, button, text };
// One child widget. The constructor creates the widgets in the order of kTemplate.
struct Item {
  Kind kind;
  int id;  // -1 for a static without an id
  // Dialog pixels passed straight to setGeometry, e.g. {10, 10, 255, 76} covers x 10..264 and y
  // 10..85.
  QRect rect;
  // UTF-8. It is empty for frames; for Kind::text the default description takes its place once the
  // dialog is shown.
  const char* text;
};
// The widest rows end at x 530 (275 + 255, or 10 + 520) and the lowest at y 412 (386 + 26), which
// leaves margins inside 540x420.
constexpr int kW = 540, kH = 420;
// Among Qt siblings, a later-created widget is stacked above earlier ones. Each frame comes before
// its label and buttons, so it lies beneath them.
const Item kTemplate[] = {
    {Kind::frame, IDC_FRAME_PAGES, {10, 10, 255, 76}, ""},
    {Kind::label, -1, {18, 15, 240, 16}, "ホームページを作成・編集します"},
    {Kind::button, IDC_TOOL_CRVPAGE, {18, 35, 240, 42}, "Corvel(&B)"},
    {Kind::frame, IDC_FRAME_TRANSFER, {275, 10, 255, 76}, ""},
    {Kind::label, -1, {283, 15, 240, 16}, "サーバーにファイルを転送します"},
    {Kind::button, IDC_TOOL_VANTRA, {283, 35, 240, 42}, "ファイル転送(&F)"},
    {Kind::frame, IDC_FRAME_PICTURES, {10, 94, 520, 76}, ""},
    {Kind::label, -1, {18, 99, 240, 16}, "イメージを作成・編集します"},
    {Kind::button, IDC_TOOL_DRAVIX, {18, 119, 240, 42}, "Dravix デザイナー(&W)"},
    {Kind::button, IDC_TOOL_MOVARA, {283, 119, 240, 42}, "Movara(&A)"},
    {Kind::frame, IDC_FRAME_MEDIA, {10, 178, 520, 76}, ""},
    {Kind::label, -1, {18, 183, 240, 16}, "リッチメディアを作成・編集します"},
    {Kind::button, IDC_TOOL_REELIX, {18, 203, 240, 42}, "Reelix(&V)"},
    {Kind::button, IDC_TOOL_GLIMMO, {283, 203, 240, 42}, "Glimmo(&H)"},
    {Kind::frame, IDC_FRAME_PHONE, {10, 262, 255, 76}, ""},
    {Kind::label, -1, {18, 267, 240, 16}, "携帯電話向けの写真を作成します"},
    {Kind::button, IDC_TOOL_QTV, {18, 287, 240, 42}, "Pictavo(&I)"},
    {Kind::frame, IDC_FRAME_MARKS, {275, 262, 255, 76}, ""},
    {Kind::label, -1, {283, 267, 240, 16}, "写真に電子透かしを埋め込みます"},
    {Kind::button, IDC_TOOL_SIGILO, {283, 287, 240, 42}, "Sigilo２(&D)"},
    {Kind::label, -1, {10, 348, 100, 16}, "解説"},
    {Kind::text, IDC_DESCRIPTION, {10, 366, 420, 46}, "ここには、説明用のテキストが表示されます"},
    {Kind::button, 2, {440, 386, 90, 26}, "キャンセル(&C)"},
};

}  // namespace

CToolLaunchDlg::CToolLaunchDlg(CToolLauncher& launcher, QWidget* parent)
    : CNaviDialog(parent), launcher_(launcher) {
  setWindowTitle(QStringLiteral("ツールの起動"));
  setFixedSize(kW, kH);
  // The switch has a case for every Kind, so w is set before setGeometry.
  for (const Item& it : kTemplate) {
    QWidget* w = nullptr;
    const QString text = QString::fromUtf8(it.text);
    switch (it.kind) {
      case Kind::frame: {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::Box);
        w = f;
        break;
      }
      case Kind::label:
        w = new QLabel(text, this);
        break;
      case Kind::text: {
        auto* l = new QLabel(text, this);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = l;
        break;
      }
      case Kind::button: {
        auto* b = new QPushButton(text, this);
        // With auto-default off, a focused tool button does not become the dialog's default
        // button, so Enter does not start a tool.
        b->setAutoDefault(false);
        w = b;
        // Id 2 is the cancel button; clicking it closes the dialog as Rejected without launching
        // anything.
        if (it.id == 2) connect(b, &QPushButton::clicked, this, &QDialog::reject);
        break;
      }
    }
    w->setGeometry(it.rect);
    // Several static labels share the id -1; only frames, buttons and the description text have
    // ids of their own.
    SetItemId(w, it.id);
  }
}

// Each of the eight tool button ids maps to its tool command. Any other id, cancel (2) included,
// gives 0, which OnCommand treats as no tool.
int CToolLaunchDlg::CommandOfButton(int id) {
  switch (id) {
    case IDC_TOOL_CRVPAGE:
      return ID_TOOL_CRVPAGE;
    case IDC_TOOL_DRAVIX:
      return ID_TOOL_DRAVIX;
    case IDC_TOOL_MOVARA:
      return ID_TOOL_MOVARA;
    case IDC_TOOL_REELIX:
      return ID_TOOL_REELIX;
    case IDC_TOOL_GLIMMO:
      return ID_TOOL_GLIMMO;
    case IDC_TOOL_VANTRA:
      return ID_TOOL_VANTRA;
    case IDC_TOOL_QTV:
      return ID_TOOL_QTV;
    case IDC_TOOL_SIGILO:
      return ID_TOOL_SIGILO;
    default:
      return 0;
  }
}

std::span<const int> CToolLaunchDlg::FrameTable() const { return kFrames; }
std::span<const int> CToolLaunchDlg::ButtonTable() const { return kButtons; }

// Names the description label, then loads the button images. Next it registers every text under
// its index and ties each tool button to that index.
void CToolLaunchDlg::SetupDescriptions() {
  SetDescriptionControls(IDC_DESCRIPTION, 0);
  // Cuts the strip into 32x32 tiles and treats kToolButtonsMask as transparent. Tile i is the
  // image of kButtons[i], e.g. Pictavo at position 6 takes x 192..223.
  SetButtonImages(ImageList::FromMaskedStrip(LoadPicture(IDB_TOOL_BUTTONS), QSize(32, 32), kToolButtonsMask));
  for (const DescriptionRow& r : kDescriptions) {
    AddDescription(r.index, ui::qs(LoadString(r.string)));
    if (r.button != 0) MapDescription(r.button, r.index);
  }
}

// The range test counts on the eight tool ids being contiguous (1001..1008 in the test's table).
// Ids outside the range are left to the base class.
bool CToolLaunchDlg::IsLargeButton(int id) const {
  return (id >= IDC_TOOL_CRVPAGE && id <= IDC_TOOL_SIGILO) || CNaviDialog::IsLargeButton(id);
}

void CToolLaunchDlg::OnCommand(int id) {
  const int command = CommandOfButton(id);
  // Ids that are not tools, such as cancel, return here without calling the launcher.
  if (command == 0) return;
  // The dialog closes as Accepted only when Launch returns nonzero. On 0 it stays open after the
  // not-installed prompt.
  if (launcher_.Launch(command) != 0) accept();
}

}  // namespace crvguide
