// extract_core.h - the label-extraction program without its main: open the
// label-list block found behind the program, read the label in each image
// and tell whether it is one of the block's registered labels.
#pragma once

#include "stub_io.h"

#include <cstdio>
#include <memory>

#include "rwm.h"

namespace extract {

// Offset of the label-list block in an extraction program, and the most
// block bytes read: the largest block the builder can make (65,535 records
// of 1,812 bytes, header and check value) fits.
constexpr uint64_t kBlockOffset = 150000;
constexpr size_t kBlockCap = 120u << 20;

// Exit statuses, per image; for several images the highest one.
enum Status {
  kRegistered = 0,     // a label was found and it is in the block
  kNoLabel = 1,        // no label could be read from the image
  kNotRegistered = 2,  // a label was read but the block does not list it
  kError = 3,          // bad arguments, no usable block, unreadable image
};

// The opened block: owner key and records.
struct LabelList {
  uint8_t owner_key[8] = {};
  char date_header[10] = {};
  int count = 0;
  std::unique_ptr<rwm_label_record[]> records;
};

// What opening the block gave: 0, or the engine's block code (120, 513),
// or 103 when memory for the records ran out. `block_key`: nullptr for the
// built-in key every extraction program uses.
int open_block(const uint8_t* block, size_t size, LabelList* list, const uint8_t* block_key = nullptr);

// The record whose number text reads as `number` (leading blanks, then
// decimal digits); the last such record wins. nullptr when none does.
const rwm_label_record* find_label(const LabelList& list, unsigned number);

// Reads the label of one image: the engine's code (0 found, 552, 553,
// 107, 509, ...) and, on 0, the label number.
int detect_label(const char* path, const LabelList& list, unsigned* number);

// Reads and reports one image; returns its status.
int report_image(const char* path, const LabelList& list, FILE* out);

// A whole run: `tail` is what reading the program's own file from
// kBlockOffset gave, `block` its bytes, paths[0..count) the images.
int run(stub::ReadResult tail, const stub::Bytes& block, char** paths, int count, FILE* out);

void print_usage(FILE* out, const char* program);

}  // namespace extract
