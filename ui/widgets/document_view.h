// document_view.h - the thumbnail grid of an image program over its
// document: CGridView with the document as the grid's selection target,
// and the update hints applied by the shared rules (view_rules.h).
//
// `Doc` has GetCount, SelectItem(index, flag), GetAnchor, IsItemSelected
// and IndexOfItem(const Item*) (ui::ItemList gives all but SelectItem).
// The derived view gives the cell size and paints the cells.
#pragma once

#include <memory>

#include "grid_view.h"

namespace ui {

template <class Doc, class Item>
class CDocumentView : public CGridView {
 public:
  using CGridView::CGridView;

  void SetDocument(Doc* doc) {
    doc_ = doc;
    selection_ = doc ? std::make_unique<Selection>(*doc) : nullptr;
    SetGridDocument(selection_.get());
    OnUpdate(0, nullptr);
  }
  Doc* GetDocument() const { return doc_; }
  // An update hint of the document, about `item` or about all.
  void OnUpdate(int hint, const Item* item) {
    const int index = (doc_ && item) ? doc_->IndexOfItem(item) : -1;
    ApplyHint(hint, item != nullptr, index);
  }

 protected:
  Doc* doc_ = nullptr;

 private:
  // The document as the grid sees it.
  class Selection : public GridDocument {
   public:
    explicit Selection(Doc& doc) : doc_(doc) {}
    int count() const override { return doc_.GetCount(); }
    void select(int index, bool flag) override { doc_.SelectItem(index, flag); }
    int anchor() const override { return doc_.GetAnchor(); }
    bool is_selected(int index) const override { return doc_.IsItemSelected(index); }

   private:
    Doc& doc_;
  };

  std::unique_ptr<Selection> selection_;
};

}  // namespace ui
