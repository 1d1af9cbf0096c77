// Fuzz target: the help reader. The input is written as a help file and
// opened; every entry of a file that opens is read, and its contents and
// context map are walked, so the sanitizers see any read of memory the
// reader should not hold.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base_file.h"
#include "chm_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = "chm_fuzz_input.chm";
  if (base_replace_file(path, data, size, BASE_MODE_KEEP) != BASE_WRITE_OK) __builtin_trap();
  auto f = platform::ChmFile::open(path);
  if (!f) return 0;
  std::size_t sum = 0;
  for (const std::string& e : f->entries()) {
    std::string bytes;
    if (f->read(e, bytes, 1u << 20) == platform::ChmStatus::ok)
      for (char c : bytes) sum += static_cast<unsigned char>(c);
  }
  for (const auto& [id, topic] : f->contexts()) sum += id + topic.size() + f->context_entry(id).size();
  std::function<void(const std::vector<platform::SitemapNode>&)> walk = [&](const auto& nodes) {
    for (const auto& n : nodes) {
      sum += n.name.size() + f->topic_entry(n.local).size();
      walk(n.children);
    }
  };
  walk(f->contents());
  return static_cast<int>(sum & 0);
}
