// Progress of long image reads, reported to the main window through its
// ProgressSink with the protocol's codes (1809 show/advance, 1810 done,
// 1812 stopped).
//
// The main frame owns one ProgressReporter over its sink. Every reader of the
// file layer that reports progress calls begin_read before the read (which
// clears the abort flag and hands the file's title to the frame), attaches
// monitor_arg() to the codec file object, and calls read_done afterwards.
#pragma once

#include "dimage.h"
#include "progress_sink.h"

#include <cstdint>
#include <string>

// Progress state held by the main frame.
struct ProgressState {
  int abort_flag = 0;              // non-zero asks the running read to stop
  int last_percent = 0;            // last position shown, 0 when idle
  std::string current_file_title;  // name with extension of the file being read
};

class ProgressReporter {
 public:
  // sink may be null: the reports are then dropped.
  explicit ProgressReporter(platform::ProgressSink* sink = nullptr) : sink(sink) {}

  // Reader set-up: abort flag := 0; current file title := the file name
  // with extension of path, handed to the sink before any report.
  void begin_read(const std::string& path);
  // The progress argument for dMonitorBase::set_monitor_arg.
  dMonitorArg monitor_arg() { return dMonitorArg{&ProgressCallback, this}; }
  // 1809 with the given percent and text flag.
  void show(unsigned percent, unsigned text_flag);
  // 1810: the read is over, successful or not.
  void read_done();

  // Codec progress callback; user is the ProgressReporter. When the abort
  // flag is set it reports 1812 and gives 0 (stop the read); otherwise it
  // reports 1809 with ProgressPercent of the record and the file-title text,
  // and gives 1 (go on).
  static int ProgressCallback(const dMonitorRecord* record, void* user);

  ProgressState state;
  platform::ProgressSink* sink;
};

// done x 100 / total truncated, limited to 0..100; a total of 0 or less
// (nothing to count) gives 100 once anything is done and 0 before.
int ProgressPercent(int64_t done, int64_t total);
