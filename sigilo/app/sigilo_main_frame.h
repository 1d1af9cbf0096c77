// sigilo_main_frame.h - sigilo's main window, on the shared frame (frame_base.h in
// ui/widgets).
//
// What sigilo's frame adds: tool bar 116, the panes 32776 (size of the
// image under the pointer) and 32775 (frame size), the thumbnail view, the
// welcome window "Sigilo２へようこそ", the close question 179 and the
// temporary files removed on close. It is the document's listener (hints,
// title, idle text, wait cursor).
#pragma once

#include <string>

#include "command_routing.h"
#include "document_frame.h"
#include "navi_window.h"
#include "qzutil_doc.h"
#include "qzutil_view.h"
#include "sys_colors.h"

class QToolBar;
namespace platform {
class Profile;
class Prompter;
}  // namespace platform

namespace sigilo {

// The close question is 179.
struct FrameServices : ui::FrameServices {
  std::string temp_folder;  // the private temporary folder, ends in "/"
};

class CMainFrame : public ui::CDocumentFrame<CQZutilDoc, CQZutilView, DocumentListener> {
  Q_OBJECT
 public:
  explicit CMainFrame(const FrameServices& services);
  ~CMainFrame() override;

  // The panes 32775 and 32776 from the document.
  void UpdatePanes() override;

  // DocumentListener
  void on_update(int hint, const CThumbnailItem* item) override;
  int insert_index() const override;

 protected:
  bool QueryClose() override;
  void OnClosing() override;
  void LoadList(const std::string& path) override;
  void OnActivated() override;

 private:
  void RemoveTemporaryFiles();

  std::string temp_folder_;
};

}  // namespace sigilo
