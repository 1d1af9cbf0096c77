// item_list.h - the ordered list of items a document of the image programs
// owns (sigilo's thumbnails, qtv's photos): insertion at an index, lookup,
// removal, and the selection flags the items carry.
//
// `Item` has IsSelected() and SetSelected(bool). Indexes count from 0; an
// index out of range finds nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace ui {

template <class Item>
class ItemList {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  Item* GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  int IndexOfItem(const Item* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  // The last item selected by index (the start of a Shift range), -1
  // before any.
  int GetAnchor() const { return anchor_; }
  bool IsItemSelected(int index) const {
    const Item* item = GetItem(index);
    return item && item->IsSelected();
  }

  // The selected items in list order; their count.
  int GetSelectedItems(std::vector<Item*>& out) const {
    out.clear();
    for (const auto& item : items_)
      if (item->IsSelected()) out.push_back(item.get());
    return static_cast<int>(out.size());
  }
  int GetSelectedCount() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& item) { return item->IsSelected(); }));
  }

  // Takes the item out of the list (into `taken` when given, else it is
  // deleted); the index it had, or -1.
  int RemoveItem(Item* item, std::unique_ptr<Item>* taken = nullptr) {
    const int index = IndexOfItem(item);
    if (index < 0) return -1;
    auto pos = items_.begin() + index;
    if (taken) *taken = std::move(*pos);
    items_.erase(pos);
    return index;
  }
  // Deletes each listed item that is still in the list; the count.
  int DeleteItems(const std::vector<Item*>& items) {
    int removed = 0;
    for (Item* item : items)
      if (RemoveItem(item) >= 0) ++removed;
    return removed;
  }
  void RemoveAllItems() { items_.clear(); }

 protected:
  ItemList() = default;
  ~ItemList() = default;

  // Before the item at `index`; appended when index < 0 or past the end.
  void InsertAt(std::unique_ptr<Item> item, int index) {
    if (index < 0 || index >= GetCount())
      items_.push_back(std::move(item));
    else
      items_.insert(items_.begin() + index, std::move(item));
  }
  // index >= 0: that item's flag, and it becomes the anchor; index < 0:
  // every item's. False when the index finds no item.
  bool SetSelected(int index, bool flag) {
    if (index < 0) {
      for (auto& item : items_) item->SetSelected(flag);
      return true;
    }
    Item* item = GetItem(index);
    if (!item) return false;
    item->SetSelected(flag);
    anchor_ = index;
    return true;
  }

  std::vector<std::unique_ptr<Item>> items_;

 private:
  int anchor_ = -1;
};

}  // namespace ui
