// sheet_test_util.h - a sandbox for the stamp and removal sheets: a family
// folder with the built removal stub, documents, application-data and
// temporary folders, an image folder, the memory profile store, the
// recording seams and the thumbnail items of images made at test time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "file_chooser.h"
#include "memory_key_store.h"
#include "queued_file_chooser.h"
#include "key_store.h"
#include "progress_sink.h"
#include "recording_progress_sink.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "scratch_dir.h"
#include "thumbnail_item.h"
#include "wizard_services.h"

namespace sheettest {

struct SheetBox {
  suite_test::ScratchDir dir{"sheets"};
  sigilo::WizardPlaces places;
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Sigilo２"};
  platform::RecordingPrompter prompts;
  platform::RecordingProgressSink progress;
  ui::QueuedFileChooser chooser;
  std::vector<std::unique_ptr<sigilo::CThumbnailItem>> owned;
  std::string images;  // <scratch>/img, no trailing "/"

  SheetBox();
  std::string path(const std::string& name) const { return dir / name; }
  sigilo::WizardServices services();
  // An item of `path`, its information read, titled after the file.
  sigilo::CThumbnailItem* item(const std::string& path, int rotation = 0);
  std::vector<sigilo::CThumbnailItem*> items() const;
  // The texts of the prompts shown so far.
  std::vector<std::string> prompt_texts() const;
};

// A textured JPEG (quality 85) or PNG of w x h.
void write_photo(const std::string& path, int w, int h, unsigned seed = 5);
void write_png_photo(const std::string& path, int w, int h);
// A one-bit stamp picture of w x h, every pixel ink.
void write_stamp(const std::string& path, int w, int h);
// The file names in a folder.
std::vector<std::string> names_in(const std::string& folder);

}  // namespace sheettest
