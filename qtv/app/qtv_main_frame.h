// qtv_main_frame.h - qtv's main window, on the shared frame (frame_base.h).
//
// What qtv's frame adds: the image-settings tool bar 117 on the standard
// bar's row, shown by "Image" of "Settings" and written back on close; four
// panes (device, colour mode, target size, zoom) from the document's
// settings; the photo view; the close question 183 when the document holds
// photos; the welcome window "Pictavoへようこそ". It is the document's
// listener (hints, title, idle text, wait cursor).
#pragma once

#include <array>
#include <string>

#include "document_frame.h"
#include "parvo_doc.h"
#include "parvo_view.h"

class QToolBar;

namespace qtv {

// The four panes' texts (device, colour mode, size, zoom).
std::array<std::string, 4> PaneTextsOf(const CConvertSettings& settings);

// The close question is 183.
using MainFrameServices = ui::FrameServices;

class CMainFrame : public ui::CDocumentFrame<CParvoDoc, CParvoView, DocumentListener> {
  Q_OBJECT
 public:
  explicit CMainFrame(const MainFrameServices& services);
  ~CMainFrame() override;

  QToolBar* GetImageBar() const;

  // The bars' row at the top, the image bar shown by "Image".
  void ApplyImageBarSetting();
  // The default size when nothing was saved: both bars fit on one row.
  QSize DefaultSize() const;

  void UpdatePanes() override;

  // DocumentListener
  void on_update(int hint, const CPhotoItem* item) override;

 protected:
  bool QueryClose() override;
  void OnClosing() override;
  void LoadList(const std::string& path) override;
  void OnActivated() override;
};

}  // namespace qtv
