// sigilo_page_test_util.h - a host for the stamp source pages over scratch
// folders, the memory profile store and the recording seams.
#pragma once

#include <QSize>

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
#include "stamp_page_host.h"
#include "sys_colors.h"
#include "vwm_profile.h"
#include "wizard_places.h"

namespace pagetest {

// The family, documents, application-data and temporary folders under one
// scratch folder.
struct Places {
  suite_test::ScratchDir dir{"pages"};
  sigilo::WizardPlaces places;
  Places();
};

class FakeHost : public sigilo::StampPageHost {
 public:
  Places folders;
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Sigilo２"};
  std::unique_ptr<sigilo::CVWMProfile> vwm;
  std::vector<sigilo::StampTarget> targets;
  QSize thumb{64, 64};
  ui::SysColors colors = ui::SysColors::classic();
  platform::RecordingPrompter prompts;
  platform::RecordingProgressSink progress;
  ui::QueuedFileChooser chooser;
  std::vector<unsigned> help;

  FakeHost();
  // Makes the stamp profile again from the store.
  void reload();
  std::string path(const std::string& name) const { return folders.dir / name; }

  sigilo::CVWMProfile& vwmProfile() override { return *vwm; }
  platform::Profile& userProfile() override { return profile; }
  std::vector<sigilo::StampTarget> stampTargets() const override { return targets; }
  QSize thumbnailSize() const override { return thumb; }
  const ui::SysColors& sysColors() const override { return colors; }
  platform::Prompter& prompter() override { return prompts; }
  platform::ProgressSink& progressSink() override { return progress; }
  ui::FileChooser& fileChooser() override { return chooser; }
  void showHelp(unsigned context) override { help.push_back(context); }
};

// A one-bit BMP file (palette black, white) of w x h with ink where
// ink(x, y); false when it cannot be written.
bool write_mono_bmp(const std::string& path, int w, int h, bool (*ink)(int, int));

}  // namespace pagetest
