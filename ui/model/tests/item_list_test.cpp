// The documents' item list: where insertion puts an item, what removal
// gives back, and the selection flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "item_list.h"

namespace {

// Smallest item the list can hold: a one-letter name, so Names() spells out the order, and a
// selected flag behind IsSelected and SetSelected.
struct Item {
  explicit Item(std::string n) : name(std::move(n)) {}
  bool IsSelected() const { return selected; }
  void SetSelected(bool flag) { selected = flag; }
  std::string name;
  bool selected = false;
};

// Republishes InsertAt and SetSelected so the tests can call them directly.
class List : public ui::ItemList<Item> {
 public:
  using ItemList::InsertAt;
  using ItemList::SetSelected;
  // Takes the raw pointer before ownership moves into the list; it stays valid while the list owns
  // the item and lets tests compare items by address.
  Item* Add(const std::string& name, int index) {
    auto item = std::make_unique<Item>(name);
    Item* raw = item.get();
    InsertAt(std::move(item), index);
    return raw;
  }
  // Joins the names in index order, so "abc" reads as a, b, c at 0, 1, 2.
  std::string Names() const {
    std::string s;
    for (int i = 0; i < GetCount(); ++i) s += GetItem(i)->name;
    return s;
  }
};

// An index from 0 to the count inserts in front of that position, and 3 on a three-item list is
// the end; -1 and any index past the end append.
TEST(ItemList, InsertBeforeTheIndexOrAppend) {
  struct Row {
    int index;
    const char* after;
  };
  // Starting from "abc".
  const Row rows[] = {{0, "xabc"}, {1, "axbc"}, {2, "abxc"}, {3, "abcx"}, {-1, "abcx"}, {99, "abcx"}};
  for (const Row& r : rows) {
    List list;
    for (const char* n : {"a", "b", "c"}) list.Add(n, -1);
    list.Add("x", r.index);
    EXPECT_EQ(list.Names(), r.after) << "index " << r.index;
  }
}

TEST(ItemList, LookupOutsideTheListFindsNothing) {
  List list;
  Item* a = list.Add("a", -1);
  // GetItem returns nullptr for any index outside 0..count-1 instead of failing.
  EXPECT_EQ(list.GetItem(0), a);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_EQ(list.GetItem(1), nullptr);
  EXPECT_EQ(list.IndexOfItem(a), 0);
  Item stranger("s");
  // IndexOfItem compares addresses, so an item that is not in the list gives -1 even if it looks
  // like one that is.
  EXPECT_EQ(list.IndexOfItem(&stranger), -1);
  EXPECT_FALSE(list.IsItemSelected(5));
}

TEST(ItemList, RemovalGivesTheItemBackOrDeletesIt) {
  List list;
  list.Add("a", -1);
  Item* b = list.Add("b", -1);
  Item* c = list.Add("c", -1);
  // Receives ownership of the removed item, so b stays alive and can be compared by address.
  std::unique_ptr<Item> taken;
  // RemoveItem returns the index the item held before removal.
  EXPECT_EQ(list.RemoveItem(b, &taken), 1);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(list.Names(), "ac");
  // b is no longer in the list: only c counts.
  EXPECT_EQ(list.DeleteItems({b, c}), 1);
  EXPECT_EQ(list.Names(), "a");
  // c was deleted by DeleteItems above, so it is no longer found and the result is -1.
  EXPECT_EQ(list.RemoveItem(c), -1);
  list.RemoveAllItems();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ItemList, SelectionOfOneOrEveryItem) {
  List list;
  for (const char* n : {"a", "b", "c", "d"}) list.Add(n, -1);
  // No item has been selected yet, so there is no anchor.
  EXPECT_EQ(list.GetAnchor(), -1);
  EXPECT_TRUE(list.SetSelected(2, true));
  EXPECT_TRUE(list.SetSelected(0, true));
  // The anchor follows the latest single selection: 2, then 0.
  EXPECT_EQ(list.GetAnchor(), 0);
  // Neither a miss nor every item moves the anchor.
  EXPECT_FALSE(list.SetSelected(4, true));
  EXPECT_EQ(list.GetAnchor(), 0);
  std::vector<Item*> selected;
  ASSERT_EQ(list.GetSelectedItems(selected), 2);
  EXPECT_EQ(selected[0]->name, "a");
  EXPECT_EQ(selected[1]->name, "c");
  EXPECT_TRUE(list.IsItemSelected(2));
  EXPECT_FALSE(list.IsItemSelected(1));
  EXPECT_TRUE(list.SetSelected(-1, true));
  EXPECT_EQ(list.GetSelectedCount(), 4);
  EXPECT_TRUE(list.SetSelected(-1, false));
  EXPECT_EQ(list.GetSelectedCount(), 0);
  EXPECT_EQ(list.GetAnchor(), 0);
  // GetSelectedItems replaces the vector's contents; it held two items before this call and is
  // empty after it.
  EXPECT_EQ(list.GetSelectedItems(selected), 0);
  EXPECT_TRUE(selected.empty());
}

}  // namespace
