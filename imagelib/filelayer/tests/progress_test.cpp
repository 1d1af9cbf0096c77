// Progress callback and reader set-up over a recording sink.
#include "progress_report.h"
#include "recording_progress_sink.h"

#include <gtest/gtest.h>

using platform::RecordingProgressSink;

namespace {

// Calls the static callback the way a reader would: a record with done and total, and the reporter
// passed as the context pointer. The return value is what the reader sees, 1 to go on and 0 to
// stop.
int Call(ProgressReporter& reporter, int32_t done, int32_t total) {
  dMonitorRecord record;
  record.total = total;
  record.done = done;
  return ProgressReporter::ProgressCallback(&record, &reporter);
}

}  // namespace

// Percent is truncated, not rounded (2 of 3 gives 66), and kept within 0..100 (1200 of 1000 gives
// 100, -5 gives 0). A zero total gives 0 when nothing is done and 100 otherwise, and 2^40 of 2^41
// still gives 50.
TEST(ProgressPercent, TruncatedAndLimited) {
  struct Row {
    int64_t done, total;
    int percent;
  } rows[] = {
      {0, 1000, 0},
      {1, 1000, 0},
      {9, 1000, 0},
      {10, 1000, 1},
      {999, 1000, 99},
      {1000, 1000, 100},
      {1200, 1000, 100},
      {1, 3, 33},
      {2, 3, 66},
      {-5, 1000, 0},
      {0, 0, 0},
      {5, 0, 100},
      {int64_t(1) << 40, int64_t(1) << 41, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.done << "/" << r.total);
    EXPECT_EQ(ProgressPercent(r.done, r.total), r.percent);
  }
}

TEST(ProgressCallback, ReportsPercentWithTheFileTitleText) {
  RecordingProgressSink sink;
  ProgressReporter reporter(&sink);
  // begin_read keeps only the part after the last slash as the title, stores it in the state and
  // hands it to the sink once.
  reporter.begin_read("/photos/2003/夏の海.JPG");
  EXPECT_EQ(reporter.state.current_file_title, "夏の海.JPG");
  ASSERT_EQ(sink.titles_set, std::vector<std::string>({"夏の海.JPG"}));
  EXPECT_EQ(Call(reporter, 0, 400), 1);
  EXPECT_EQ(Call(reporter, 150, 400), 1);
  EXPECT_EQ(Call(reporter, 400, 400), 1);
  EXPECT_EQ(Call(reporter, 450, 400), 1);
  reporter.read_done();
  ASSERT_EQ(sink.reports.size(), 5u);
  // Each callback reports code 1809 with the percent in the upper 16 bits (150 of 400 gives 37,
  // sent as 37 << 16). read_done adds a final 1810 with argument 0, and every report carries the
  // title.
  const int codes[] = {1809, 1809, 1809, 1809, 1810};
  const uint32_t args[] = {0u << 16, 37u << 16, 100u << 16, 100u << 16, 0};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.reports[i].code, codes[i]);
    EXPECT_EQ(sink.reports[i].arg, args[i]);
    EXPECT_EQ(sink.reports[i].title, "夏の海.JPG");
  }
}

TEST(ProgressCallback, AbortFlagStopsTheReadWithStopped) {
  RecordingProgressSink sink;
  ProgressReporter reporter(&sink);
  reporter.state.abort_flag = 1;
  reporter.begin_read("a.png");  // a new read clears the flag
  EXPECT_EQ(reporter.state.abort_flag, 0);
  EXPECT_EQ(Call(reporter, 10, 100), 1);
  reporter.state.abort_flag = 1;
  // With the flag set, the callback returns 0 and reports 1812 with argument 0 instead of a
  // percent.
  EXPECT_EQ(Call(reporter, 20, 100), 0);
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[0].code, 1809);
  EXPECT_EQ(sink.reports[0].arg, 10u << 16);
  EXPECT_EQ(sink.reports[1].code, 1812);
  EXPECT_EQ(sink.reports[1].arg, 0u);
}

TEST(ProgressCallback, WithoutSinkTheReadGoesOn) {
  // With no sink, the title and the abort flag still work the same way.
  ProgressReporter reporter;
  reporter.begin_read("dir/b.gif");
  EXPECT_EQ(reporter.state.current_file_title, "b.gif");
  EXPECT_EQ(Call(reporter, 1, 2), 1);
  reporter.state.abort_flag = 1;
  EXPECT_EQ(Call(reporter, 2, 2), 0);
  reporter.read_done();
}
