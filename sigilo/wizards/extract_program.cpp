// extract_program.cpp - the label-extraction program builder.
#include "extract_program.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "wizard_files.h"
#include "utilities.h"

namespace sigilo {
namespace {

// Copies at most `size` bytes of the text into a zero-filled field (no
// terminating zero when it fills the field).
template <size_t N>
void put_field(char (&field)[N], const std::string& text) {
  // Copies min(text size, N) bytes and writes nothing else, so the padding comes from the caller
  // zeroing first. For example, a 40-byte text in a 32-byte field keeps its first 32 bytes with no
  // zero after them. A 10-byte text leaves the remaining 22 bytes zero.
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// Deleter for the block that rwm_make_extract_program hands back, so the unique_ptr below releases
// it with std::free.
struct BlockFree {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

}  // namespace

void MakeLabelRecord(const std::string& title, const LabelFields& f, rwm_label_record& r) {
  // Zeroing the whole record first is what gives every field its zero padding, because put_field
  // only writes the text's own bytes.
  std::memset(&r, 0, sizeof r);
  put_field(r.number, f.number);
  put_field(r.title, title);
  put_field(r.date, f.date);
  put_field(r.name, f.name);
  put_field(r.address, f.address);
  put_field(r.telephone, f.tel);
  put_field(r.url, f.url);
  put_field(r.mail, f.mail);
  put_field(r.comment, f.comment);
}

bool BuildExtractProgram(CRWMProfile& store, const std::string& stub_path, const std::string& label_folder,
                         const std::uint8_t owner_key[8], const LocalDate& today, const std::string& target,
                         int* write_result) {
  if (write_result) *write_result = BASE_WRITE_OK;
  std::string stub;
  // The stub must end before the label-list block. The read is capped at kLabelListOffset bytes,
  // and a stub of exactly that size is also refused, so the stub can never reach the block's
  // offset.
  if (read_regular_file(stub_path, 0, kLabelListOffset, stub) != BASE_READ_OK || stub.empty() ||
      stub.size() >= kLabelListOffset)
    return false;

  std::vector<std::string> names;
  if (!ListFilesByExt(names, label_folder, "qzt") || names.empty()) return false;
  size_t count = 0;
  for (const std::string& name : names)
    if (store.VerifyLabelFile(label_folder + "/" + name)) ++count;

  std::vector<rwm_label_record> records(count);
  size_t filled = 0;
  for (const std::string& name : names) {
    // Filling stops at count so records is never written past its end. filled may end below count,
    // and only filled records are handed on.
    if (filled == count) break;
    LabelFields f;
    if (!store.ReadLabelFile(label_folder + "/" + name, f)) continue;
    MakeLabelRecord(GetImageFileTitle(name), f, records[filled++]);
  }

  const std::string date = format_date(today);
  std::uint8_t* raw = nullptr;
  size_t length = 0;
  if (rwm_make_extract_program(&raw, &length, reinterpret_cast<const std::uint8_t*>(stub.data()), stub.size(),
                               owner_key, date.c_str(), static_cast<int>(filled), records.data()) != RWM_OK)
    return false;
  // Owning the block from here frees it on every later return, including a failed write.
  std::unique_ptr<std::uint8_t, BlockFree> program(raw);
  const int written = base_replace_file(target.c_str(), program.get(), length, 0755);
  if (write_result) *write_result = written;
  return written == BASE_WRITE_OK;
}

}  // namespace sigilo
