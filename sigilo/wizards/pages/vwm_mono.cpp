// vwm_mono.cpp - the visible-stamp wizard's illustration page: the stamp
// picture's preview and its choice.
#include "vwm_mono.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>

#include "dialog_units.h"
#include "image_file.h"
#include "image_static.h"
#include "prompter.h"
#include "stamp_page_host.h"
#include "stamp_preview.h"
#include "sys_colors.h"
#include "vwm_profile.h"
#include "vwm_stamp_select_dlg.h"

namespace sigilo {

namespace {

// Whether `path` lies in `folder` or below it (lexically).
bool lies_in(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  // Both paths are normalised lexically, without touching the disk. Appending an empty element
  // gives the folder a trailing separator, so folder "d/WMProfile" becomes the prefix
  // "d/WMProfile/" and "d/WMProfileOld/x.qzt" does not match.
  const fs::path p = fs::path(path).lexically_normal();
  const fs::path f = (fs::path(folder) / "").lexically_normal();
  const std::string ps = p.string(), fs_ = f.string();
  // The strict size test makes the folder itself count as outside; only a path with something
  // after the separator lies in it.
  return ps.size() > fs_.size() && ps.compare(0, fs_.size(), fs_) == 0;
}

}  // namespace

CVWMmono::CVWMmono(StampPageHost& host, QWidget* parent) : ui::WizardPage(IDD, parent), m_host(host) {
  setWindowTitle(QString::fromUtf8("透かしスタンプのイラスト選択"));
  setMinimumSize(ui::DluSize(294, 171));
  m_preview = new ui::CImageStatic(this);
  m_preview->setGeometry(ui::DluRect(7, 7, 130, 130));
  m_select = new QPushButton(QString::fromUtf8("イラストの選択(&S)"), this);
  m_select->setGeometry(ui::DluRect(150, 7, 90, 14));
  m_size = new QLabel(this);
  m_size->setGeometry(ui::DluRect(150, 30, 137, 30));
  m_size->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_edit = new QLineEdit(this);
  m_edit->setReadOnly(true);
  m_edit->setGeometry(ui::DluRect(7, 145, 280, 13));
  connect(m_select, &QPushButton::clicked, this, [this] { OnSelectStamp(); });
}

CVWMmono::~CVWMmono() = default;

bool CVWMmono::onSetActive() {
  CVWMProfile& profile = m_host.vwmProfile();
  m_path = profile.m_stampFile;
  const std::string data = profile.places().stamp_data_folder();
  // A picture inside the template folder is swapped for the default picture under the same data
  // folder. An empty path is kept, which leaves the edit blank and no preview, and Next will then
  // refuse.
  if (!m_path.empty() && lies_in(m_path, data + "WMProfile")) m_path = data + "記号/スマイル１.bmp";
  m_edit->setText(QString::fromStdString(m_path));
  if (!m_path.empty()) ShowStampPreview();
  sheet()->setWizardButtons(ui::WizardSheet::PSWIZB_NEXT);
  return true;
}

void CVWMmono::ShowStampPreview() {
  dImagePtr<dDirectImage> picture(ReadBmpForPreview(m_path));
  // An unreadable picture clears both the preview and the size text, so no stale picture is left
  // beside a new path.
  if (!picture) {
    m_preview->SetImage(nullptr);
    m_size->clear();
    return;
  }
  const QColor ws = m_host.sysColors().get(ui::COLOR_APPWORKSPACE);
  // ARGB is filled blue first here, so the workspace colour's channels are given in that order,
  // fully opaque.
  const ARGB background{uint8_t(ws.blue()), uint8_t(ws.green()), uint8_t(ws.red()), 255};
  dImagePtr<dDirectImage> shown(MakeStampPreview(picture.get(), m_preview->size(), background));
  m_preview->SetImage(shown.get());
  m_size->setText(QString::fromUtf8("スタンプのサイズ：\n幅 %1ピクセル X 高さ %2ピクセル")
                      .arg(picture->width)
                      .arg(picture->height));
}

void CVWMmono::SetStampPath(const std::string& path) {
  m_path = path;
  m_edit->setText(QString::fromStdString(m_path));
  ShowStampPreview();
}

void CVWMmono::OnSelectStamp() {
  CVWMStampSelectDlg dlg(m_host, this);
  // A cancelled chooser leaves the path, the preview and the size text as they were.
  if (dlg.exec() != QDialog::Accepted) return;
  SetStampPath(dlg.GetStampPath());
}

int CVWMmono::onWizardNext() {
  if (m_path.empty()) {
    m_host.prompter().message(platform::kLiteralText, kNoStamp, platform::PromptIcon::stop);
    return kStay;
  }
  CVWMProfile& profile = m_host.vwmProfile();
  // The path is stored before the question below, so it stays in the profile even when the user
  // answers No and the page stays.
  profile.m_stampFile = m_path;
  const std::vector<StampTarget> targets = m_host.stampTargets();
  int counts[kColorCount] = {};
  for (const StampTarget& t : targets) profile.CountColorFits(t.shown_width, t.shown_height, counts);
  // CountColorFits adds into counts for each target's shown size. If the first count ends below
  // the number of targets, the user is asked with kCutStamp. With no targets, 0 < 0 is false and
  // nothing is asked.
  if (counts[0] < static_cast<int>(targets.size())) {
    const platform::PromptAnswer a = m_host.prompter().ask(
        {0, kCutStamp, platform::PromptButtons::yes_no, platform::PromptIcon::exclamation});
    if (a != platform::PromptAnswer::yes) return kStay;
  }
  return kDefault;
}

int CVWMmono::onWizardBack() {
  // Back stores the path without the empty check that Next makes.
  m_host.vwmProfile().m_stampFile = m_path;
  return kDefault;
}

}  // namespace sigilo
