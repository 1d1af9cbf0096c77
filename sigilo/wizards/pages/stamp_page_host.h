// stamp_page_host.h - what the stamp source pages get from their sheet.
//
// The visible-stamp wizard implements StampPageHost over its profile, the
// document's selected items and the program's seams; tests implement it
// over their own fixtures and host the pages in a plain WizardSheet.
#pragma once

#include <QSize>

#include <string>
#include <vector>

namespace ui {
class FileChooser;
}  // namespace ui
namespace ui {
class SysColors;
}  // namespace ui

namespace platform {
class Profile;
class ProgressSink;
class Prompter;
}  // namespace platform

namespace sigilo {

class CVWMProfile;

// One selected image as the thumbnail window shows it.
struct StampTarget {
  int shown_width = 0;  // width and height as shown (after rotation)
  int shown_height = 0;
  std::string date_text;  // its photo date (EXIF), empty when none
};

class StampPageHost {
 public:
  virtual ~StampPageHost() = default;

  // The sheet's stamp settings, read when the sheet was built.
  virtual CVWMProfile& vwmProfile() = 0;
  // The program's profile ("Options" of "Sigilo２"): the chooser's folder.
  virtual platform::Profile& userProfile() = 0;
  // The selected images, in selection order.
  virtual std::vector<StampTarget> stampTargets() const = 0;
  // The thumbnail window's thumbnail size (the chooser's list uses it).
  virtual QSize thumbnailSize() const = 0;
  virtual const ui::SysColors& sysColors() const = 0;

  // Seams.
  virtual platform::Prompter& prompter() = 0;
  virtual platform::ProgressSink& progressSink() = 0;  // the main frame's
  virtual ui::FileChooser& fileChooser() = 0;
  // Shows the help of a dialog or page (its help context id).
  virtual void showHelp(unsigned context) = 0;
};

// Help context of a dialog template: the framework's resource base plus the
// template number.
constexpr unsigned HelpContextOfTemplate(int template_id) { return 0x20000u + unsigned(template_id); }

// Messages the stamp source pages share: no stamp chosen (stop icon), a
// stamp that will be cut at the image's edge (yes/no), the stamp settings
// not written (stop icon).
inline constexpr char kNoStamp[] = "スタンプが指定されていません。\nスタンプを指定してください。";
inline constexpr char kCutStamp[] =
    "透かしスタンプの欠けた画像が作成されます。\n\n操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]"
    "を押してください。";
inline constexpr char kProfileWriteFailed[] = "プロファイルの書き込みに失敗しました";

}  // namespace sigilo
