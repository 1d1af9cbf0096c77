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

constexpr int kFrames[] = {1009, 1010, 1011, 1012, 1013, 1015};
// The position of a button is its image in bitmap 1017.
constexpr int kButtons[] = {1001, 1006, 1002, 1003, 1004, 1005, 1007, 1008};

// Description index, string, button (0: the default text).
struct DescriptionRow {
  int index;
  int string;
  int button;
};
constexpr DescriptionRow kDescriptions[] = {
    {0, 123, 0},    {1, 124, 1001}, {2, 134, 1006}, {3, 125, 1002}, {4, 126, 1003},
    {5, 127, 1004}, {6, 133, 1005}, {7, 135, 1007}, {8, 136, 1008},
};

// The template, in resource order (pixels; the dialog is not resizable).
enum class Kind { frame, label, button, text };
struct Item {
  Kind kind;
  int id;  // -1 for a static without an id
  QRect rect;
  const char* text;
};
constexpr int kW = 540, kH = 420;
const Item kTemplate[] = {
    {Kind::frame, 1009, {10, 10, 255, 76}, ""},
    {Kind::label, -1, {18, 15, 240, 16}, "ホームページを作成・編集します"},
    {Kind::button, 1001, {18, 35, 240, 42}, "Corvel(&B)"},
    {Kind::frame, 1010, {275, 10, 255, 76}, ""},
    {Kind::label, -1, {283, 15, 240, 16}, "サーバーにファイルを転送します"},
    {Kind::button, 1006, {283, 35, 240, 42}, "ファイル転送(&F)"},
    {Kind::frame, 1011, {10, 94, 520, 76}, ""},
    {Kind::label, -1, {18, 99, 240, 16}, "イメージを作成・編集します"},
    {Kind::button, 1002, {18, 119, 240, 42}, "Dravix デザイナー(&W)"},
    {Kind::button, 1003, {283, 119, 240, 42}, "Movara(&A)"},
    {Kind::frame, 1012, {10, 178, 520, 76}, ""},
    {Kind::label, -1, {18, 183, 240, 16}, "リッチメディアを作成・編集します"},
    {Kind::button, 1004, {18, 203, 240, 42}, "Reelix(&V)"},
    {Kind::button, 1005, {283, 203, 240, 42}, "Glimmo(&H)"},
    {Kind::frame, 1013, {10, 262, 255, 76}, ""},
    {Kind::label, -1, {18, 267, 240, 16}, "携帯電話向けの写真を作成します"},
    {Kind::button, 1007, {18, 287, 240, 42}, "Pictavo(&I)"},
    {Kind::frame, 1015, {275, 262, 255, 76}, ""},
    {Kind::label, -1, {283, 267, 240, 16}, "写真に電子透かしを埋め込みます"},
    {Kind::button, 1008, {283, 287, 240, 42}, "Sigilo２(&D)"},
    {Kind::label, -1, {10, 348, 100, 16}, "解説"},
    {Kind::text, 1016, {10, 366, 420, 46}, "ここには、説明用のテキストが表示されます"},
    {Kind::button, 2, {440, 386, 90, 26}, "キャンセル(&C)"},
};

}  // namespace

CToolLaunchDlg::CToolLaunchDlg(CToolLauncher& launcher, QWidget* parent)
    : CNaviDialog(parent), launcher_(launcher) {
  setWindowTitle(QStringLiteral("ツールの起動"));
  setFixedSize(kW, kH);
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
        b->setAutoDefault(false);
        w = b;
        if (it.id == 2) connect(b, &QPushButton::clicked, this, &QDialog::reject);
        break;
      }
    }
    w->setGeometry(it.rect);
    SetItemId(w, it.id);
  }
}

int CToolLaunchDlg::CommandOfButton(int id) {
  switch (id) {
    case 1001: return ID_TOOL_CRVPAGE;
    case 1002: return ID_TOOL_DRAVIX;
    case 1003: return ID_TOOL_MOVARA;
    case 1004: return ID_TOOL_REELIX;
    case 1005: return ID_TOOL_GLIMMO;
    case 1006: return ID_TOOL_VANTRA;
    case 1007: return ID_TOOL_QTV;
    case 1008: return ID_TOOL_SIGILO;
    default: return 0;
  }
}

std::span<const int> CToolLaunchDlg::FrameTable() const { return kFrames; }
std::span<const int> CToolLaunchDlg::ButtonTable() const { return kButtons; }

void CToolLaunchDlg::SetupDescriptions() {
  SetDescriptionControls(IDC_DESCRIPTION, 0);
  SetButtonImages(ImageList::FromMaskedStrip(LoadPicture(IDB_TOOL_BUTTONS), QSize(32, 32), kToolButtonsMask));
  for (const DescriptionRow& r : kDescriptions) {
    AddDescription(r.index, ui::qs(LoadString(r.string)));
    if (r.button != 0) MapDescription(r.button, r.index);
  }
}

bool CToolLaunchDlg::IsLargeButton(int id) const {
  return (id >= 1001 && id <= 1008) || CNaviDialog::IsLargeButton(id);
}

void CToolLaunchDlg::OnCommand(int id) {
  const int command = CommandOfButton(id);
  if (command == 0) return;
  if (launcher_.Launch(command) != 0) accept();
}

}  // namespace crvguide
