// tool_launch_dlg.h - CToolLaunchDlg (dialog 138, "ツールの起動"): eight
// large skinned buttons, one per tool of the family, in six rounded frames,
// with a description of the button under the mouse. A click starts the
// tool through the tool launcher; the dialog closes when it started.
#pragma once

#include <span>

#include "navi_dialog.h"

class CToolLauncher;

namespace crvguide {

class CToolLaunchDlg : public CNaviDialog {
 public:
  static constexpr int IDD = 138;

  explicit CToolLaunchDlg(CToolLauncher& launcher, QWidget* parent = nullptr);

  // The tool command of a button (IDC_TOOL_*), 0 for another id.
  static int CommandOfButton(int id);

 protected:
  std::span<const int> FrameTable() const override;
  std::span<const int> ButtonTable() const override;
  void SetupDescriptions() override;
  bool IsLargeButton(int id) const override;
  void OnCommand(int id) override;

 private:
  CToolLauncher& launcher_;
};

}  // namespace crvguide
