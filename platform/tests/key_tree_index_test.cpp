// Key trees with their look-up index: tricky store files parse to the
// tree they always gave, look-ups and changes agree with a plain list
// search, and the file stores read through one parse per file content.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file_io.h"
#include "identity_store.h"
#include "key_store.h"
#include "scratch_dir.h"

using namespace platform;

namespace {

// What a file parses to: its text form again and whether every line was
// understood, plus look-ups that must find (or miss) what a plain search
// of the lines would.
struct ParseRow {
  const char* what;
  std::string text;
  std::string tree;  // the parsed tree's text form
  bool clean;
  struct Lookup {
    const char* key;
    const char* name;
    const char* value;  // null: absent
  };
  std::vector<Lookup> lookups;
};

TEST(KeyTreeIndex, TrickyFilesParseAsTheyAlwaysDid) {
  const ParseRow rows[] = {
      {"a key met again in another case takes the later values under its first spelling",
       "[A\\B]\ns:x=1\n[a\\b]\ns:y=2\n",
       "[A\\B]\ns:x=1\ns:y=2\n\n",
       true,
       {{"a\\B", "X", "1"}, {"A\\b", "y", "2"}}},
      {"a value met again: the last value, the first spelling and place",
       "[K]\ns:Name=1\ns:other=o\ns:NAME=2\n",
       "[K]\ns:Name=2\ns:other=o\n\n",
       true,
       {{"k", "name", "2"}, {"K", "NAME", "2"}}},
      {"a value met again with another type", "[K]\ns:v=1\nd:V=7\n", "[K]\nd:v=7\n\n", true, {}},
      {"paths with doubled, leading and trailing separators are one key",
       "[\\\\a\\\\b\\]\ns:x=1\n[A\\B]\ns:y=2",
       "[a\\b]\ns:x=1\ns:y=2\n\n",
       true,
       {{"A\\\\B\\", "x", "1"}}},
      {"CR LF lines and comments", "; note\r\n[K]\r\ns:x=a\r\n;[L]\r\n", "[K]\ns:x=a\n\n", true, {}},
      {"a value before any key is dropped",
       "s:x=1\n[K]\ns:y=2\n",
       "[K]\ns:y=2\n\n",
       false,
       {{"K", "x", nullptr}}},
      {"an empty section name drops the values behind it",
       "[K]\ns:a=1\n[]\ns:x=1\n[\\\\]\ns:z=3\n",
       "[K]\ns:a=1\n\n",
       false,
       {{"K", "x", nullptr}, {"K", "z", nullptr}}},
      {"an unclosed section drops the values behind it",
       "[K]\ns:a=1\n[L\ns:x=1\n",
       "[K]\ns:a=1\n\n",
       false,
       {{"K", "x", nullptr}, {"L", "x", nullptr}}},
      {"a bracket inside a key name",
       "[odd]key]\ns:[v]=w\n",
       "[odd]key]\ns:[v]=w\n\n",
       true,
       {{"ODD]KEY", "[V]", "w"}}},
      {"escapes in names and values; the first '=' ends the name",
       "[K]\ns:a\\eb=c=d\\\\\\n\ns:=default\n",
       "[K]\ns:a\\eb=c=d\\\\\\n\ns:=default\n\n",
       true,
       {{"K", "a=b", "c=d\\\n"}, {"K", "", "default"}}},
      {"damaged value lines are skipped, the good ones kept",
       "[K]\ns:ok=1\nd:big=4294967296\nd:x=12a\nd:e=\nb:odd=abc\nb:hex=zz\nq:t=1\ns:bad\\q=1\ns:v=\\\nno "
       "equals\n"
       "s=1\nd:max=4294967295\nb:bin=00ff5C\n",
       "[K]\ns:ok=1\nd:max=4294967295\nb:bin=00ff5c\n\n",
       false,
       {{"K", "big", nullptr}, {"K", "max", "4294967295"}}},
      {"keys keep their first place; an empty key stays",
       "[B]\n[A]\n[b]\ns:x=1\n[C]\n",
       "[B]\ns:x=1\n\n[A]\n\n[C]\n\n",
       true,
       {{"b", "X", "1"}, {"A", "x", nullptr}}},
      {"only ASCII letters fold",
       "[Ä]\ns:é=1\n[ä]\ns:É=2\n",
       "[Ä]\ns:é=1\n\n[ä]\ns:É=2\n\n",
       true,
       {{"Ä", "É", nullptr}, {"ä", "É", "2"}}},
      {"NUL bytes in names",
       std::string("[K\0A]\ns:a\0b=1\n", 14),
       std::string("[K\0A]\ns:a\0b=1\n\n", 15),
       true,
       {}},
      {"a key holding a CR keeps its place but no values",
       "[a\rb]\ns:x=1\n[C]\ns:y=2\n",
       "[a\rb]\n\n[C]\ns:y=2\n\n",
       true,
       {{"a\rb", "x", nullptr}}},
      {"a key of many values, met again in another case",
       "[K]\ns:v0=0\ns:v1=1\ns:v2=2\ns:v3=3\ns:v4=4\ns:v5=5\ns:v6=6\ns:v7=7\ns:v8=8\ns:v9=9\n[k]\ns:V3=x\ns:"
       "W=w\n",
       "[K]\ns:v0=0\ns:v1=1\ns:v2=2\ns:v3=x\ns:v4=4\ns:v5=5\ns:v6=6\ns:v7=7\ns:v8=8\ns:v9=9\ns:W=w\n\n",
       true,
       {{"k", "V9", "9"}, {"K", "w", "w"}, {"K", "v10", nullptr}}},
      {"nothing but damage", "]\n[\nx\n", "", false, {}},
  };
  for (const ParseRow& r : rows) {
    SCOPED_TRACE(r.what);
    KeyTree t;
    // Expects false when any line was dropped, yet the tree still keeps every good line: "a value
    // before any key" returns false and still serialises "[K]\ns:y=2\n\n".
    EXPECT_EQ(t.parse(r.text), r.clean);
    EXPECT_EQ(t.serialise(), r.tree);
    // Each look-up then goes through get, which folds ASCII case in both the key path and the
    // value name, so "a\\B" with "X" finds x=1, stored in the first row under "[A\\B]".
    for (const ParseRow::Lookup& l : r.lookups) {
      SCOPED_TRACE(std::string(l.key) + " / " + l.name);
      const RegValue* v = t.get(l.key, l.name);
      if (!l.value) {
        EXPECT_EQ(v, nullptr);
        continue;
      }
      // ASSERT rather than EXPECT: a missing value ends the whole test here, so v is never
      // dereferenced when it is null.
      ASSERT_NE(v, nullptr);
      // A dword is compared through the decimal text of its number and any other type through its
      // data, so the row's "max" gives "4294967295".
      EXPECT_EQ(v->type == RegValue::Type::dword ? std::to_string(v->number) : v->data, l.value);
    }
  }
}

// A plain key list searched from the front: what the index must agree with.
struct PlainTree {
  // path keeps the spelling of the first set for that key, and values keep their insertion order,
  // as serialise prints them.
  struct Key {
    std::string path;
    std::vector<std::pair<std::string, std::string>> values;
  };
  std::vector<Key> keys;

  // A linear scan with names_equal that returns the first match; the pointer becomes invalid after
  // a later push_back to keys.
  Key* find(const std::string& p) {
    for (Key& k : keys)
      if (names_equal(k.path, p)) return &k;
    return nullptr;
  }
  // Creates a missing key at the end of the list, then replaces a value found under another case
  // but keeps its first spelling, or else appends it: set("A","v","1") then set("a","V","2") gives
  // "[A]" with "s:v=2".
  void set(const std::string& p, const std::string& name, const std::string& v) {
    Key* k = find(p);
    if (!k) {
      keys.push_back({p, {}});
      k = &keys.back();
    }
    for (auto& e : k->values)
      if (names_equal(e.first, name)) {
        e.second = v;
        return;
      }
    k->values.push_back({name, v});
  }
  // Returns false when the key or the value is absent; the key stays in the list even after its
  // last value goes.
  bool erase_value(const std::string& p, const std::string& name) {
    Key* k = find(p);
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it)
      if (names_equal(it->first, name)) {
        k->values.erase(it);
        return true;
      }
    return false;
  }
  // True when key is p itself or lies below it, with the case folded and the cut only at a
  // separator: for p "a\\b", "A\\B\\C" matches because the next character is '\\', while "a\\bc"
  // fails on 'c'.
  static bool below(const std::string& key, const std::string& p) {
    return key.size() >= p.size() && names_equal(key.substr(0, p.size()), p) &&
           (key.size() == p.size() || key[p.size()] == '\\');
  }
  // Removes the key together with every key below it, and reports whether anything was removed.
  bool erase_key(const std::string& p) {
    const size_t before = keys.size();
    std::erase_if(keys, [&](const Key& k) { return below(k.path, p); });
    return keys.size() != before;
  }
  // A key also exists when only keys below it are stored: "A\\b" is present if only "A\\b\\C"
  // holds values.
  bool exists(const std::string& p) const {
    for (const Key& k : keys)
      if (below(k.path, p)) return true;
    return false;
  }
  // Mirrors serialise for string values only, which is enough because the random test sets nothing
  // but strings.
  std::string text() const {
    std::string out;
    for (const Key& k : keys) {
      out += "[" + k.path + "]\n";
      for (const auto& e : k.values) out += "s:" + e.first + "=" + e.second + "\n";
      out += "\n";
    }
    return out;
  }
};

// Random changes and look-ups over a few colliding spellings: the indexed
// tree answers as the plain list does after every step, and its text form
// parses back to the same tree.
TEST(KeyTreeIndex, ChangesAndLookUpsAgreeWithAPlainSearch) {
  // The spellings collide under case folding ("a\\B" and "A\\b\\C") or share a prefix without
  // being parent and child ("A" and "AB", "a\\B" and "a\\bc").
  const std::vector<std::string> paths = {"A", "a\\B", "A\\b\\C", "AB", "a\\bc", "x", "X\\Y", "a\\b\\c\\d"};
  // "v" and "V" are one name, "" is the empty name, and "vw" starts with "v".
  const std::vector<std::string> names = {"v", "V", "w", "", "vw"};
  // A fixed seed makes every failing step reproducible from its trace.
  std::mt19937 rng(20270105);
  KeyTree t;
  PlainTree plain;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::string& p = paths[rng() % paths.size()];
    const std::string& n = names[rng() % names.size()];
    // Out of ten: erase_key on 0, erase_value on 1 and 2, a round trip through text on 3, and set
    // on 4 to 9.
    switch (rng() % 10) {
      case 0:
        EXPECT_EQ(t.erase_key(p), plain.erase_key(p));
        break;
      case 1:
      case 2:
        EXPECT_EQ(t.erase_value(p, n), plain.erase_value(p, n));
        break;
      case 3: {
        KeyTree back;
        ASSERT_TRUE(back.parse(t.serialise()));
        // Swapping in the reparsed copy also checks that a tree built by parse, and then copied by
        // assignment, answers like the one built by set.
        t = back;
        break;
      }
      default: {
        const std::string v = std::to_string(rng() % 100);
        // set must succeed for every path and name here, the empty name included.
        ASSERT_TRUE(t.set(p, n, RegValue::of_string(v)));
        plain.set(p, n, v);
      }
    }
    // ASSERT stops at the first divergence, so later steps do not pile up failures caused by it.
    ASSERT_EQ(t.serialise(), plain.text());
    for (const std::string& q : paths) {
      EXPECT_EQ(t.key_exists(q), plain.exists(q)) << q;
      // find is held to plain.find, an exact case-folded match, while key_exists on the line above
      // also counts keys that lie below.
      EXPECT_EQ(t.find(q) != nullptr, plain.find(q) != nullptr) << q;
    }
    // The empty path checks the root: it exists whenever any key is stored; plain.exists("")
    // cannot say this, since below needs a '\\' after the empty prefix.
    EXPECT_EQ(t.key_exists(""), !plain.keys.empty());
  }
}

// The file stores read the file on every call, so another writer's change
// is seen at once, also one that leaves the size and the time as they were.
TEST(KeyTreeIndex, StoresSeeEveryChangeOfTheirFile) {
  suite_test::ScratchDir dir;
  const std::string path = dir / "profile";
  // The store is made before its file exists.
  FileKeyStore store(path);
  ASSERT_TRUE(suite_test::write_file(path, std::string_view("[K]\ns:v=1\n")));
  EXPECT_EQ(store.get_string("k", "V"), "1");
  EXPECT_EQ(store.get_string("k", "V"), "1");
  // "1" and "2" are the same length, so the file's size does not change; only the new content
  // shows the write.
  ASSERT_TRUE(suite_test::write_file(path, std::string_view("[K]\ns:v=2\n")));
  EXPECT_EQ(store.get_string("k", "V"), "2");
  ASSERT_TRUE(store.set("K", "w", RegValue::of_dword(5)));
  // A dword set through the store is read back under another case of the value name.
  EXPECT_EQ(store.get("K", "W")->number, 5u);
  // Names come in file order and in their stored spelling, whatever case the key is asked in.
  EXPECT_EQ(store.value_names("k"), (std::vector<std::string>{"v", "w"}));
  ASSERT_TRUE(suite_test::write_file(path, std::string_view("[L]\ns:v=3\n")));
  EXPECT_FALSE(store.key_exists("K"));
  EXPECT_TRUE(store.key_exists("l"));
  // Once the file is gone, no key is reported to exist.
  unlink(path.c_str());
  EXPECT_FALSE(store.key_exists("l"));

  // The identity file likewise: a check value written by another store
  // object is read by this one.
  FileIdentityStore a(dir / "id"), b(dir / "id");
  CheckValue one{1, 2, 3, 4, 5, 6, 7, 8}, got{};
  EXPECT_EQ(b.read_check_value("Label", got), SecretStatus::missing);
  ASSERT_TRUE(a.write_check_value("Label", one));
  // The label is matched with its case folded.
  ASSERT_EQ(b.read_check_value("LABEL", got), SecretStatus::ok);
  EXPECT_EQ(got, one);
  ASSERT_TRUE(a.erase_check_value("label"));
  EXPECT_EQ(b.read_check_value("Label", got), SecretStatus::missing);
}

}  // namespace
