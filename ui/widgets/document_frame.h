// document_frame.h - the main window of an image program over its document
// and its view: CFrameBase with the document shown (the frame is its
// listener), the view in the middle and the listener's calls both programs
// answer alike (title, idle text, wait cursor).
//
// `Doc` has set_listener(Listener*) and GetTitle(); `View` (a CGridView)
// has SetDocument(Doc*). The derived frame makes the view in its
// constructor (view_, then SetCentralView) and answers the rest of the
// listener (the update hints).
#pragma once

#include <string>

#include "frame_base.h"

class QToolBar;

namespace ui {

template <class Doc, class View, class Listener>
class CDocumentFrame : public CFrameBase, public Listener {
 public:
  using CFrameBase::CFrameBase;

  // The document shown; the frame is its listener from here on.
  void SetDocument(Doc* doc) {
    doc_ = doc;
    if (doc_) doc_->set_listener(this);
    view_->SetDocument(doc);
    DocumentShown(doc_ ? &doc_->GetTitle() : nullptr);
  }
  Doc* GetActiveDocument() const { return doc_; }
  View* GetActiveView() const { return view_; }
  // The tool bar of the program's main resource id.
  QToolBar* GetStandardBar() const { return GetToolBar(config_.main_id); }

  // Listener
  void on_title_changed(const std::string& title) override { SetDocumentTitle(title); }
  void on_idle_status() override { ShowIdleText(); }
  void on_wait_cursor(bool on) override { ShowWaitCursor(on); }

 protected:
  bool HasDocument() const override { return doc_ != nullptr; }

  Doc* doc_ = nullptr;
  View* view_ = nullptr;
};

}  // namespace ui
