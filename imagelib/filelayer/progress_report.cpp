// Progress callback and reader set-up of the image file layer.
#include "progress_report.h"

#include "utilities.h"

int ProgressPercent(int64_t done, int64_t total) {
  // A total of 0 or less cannot be divided by, so any progress counts as complete: done 5 of total
  // 0 gives 100, done 0 gives 0.
  if (total <= 0) return done > 0 ? 100 : 0;
  if (done <= 0) return 0;
  // Worked in double so done x 100 cannot overflow int64; 3 of 8 gives 37.5, truncated to 37, and
  // 9 of 8 is capped at 100.
  const double p = double(done) * 100.0 / double(total);
  return p >= 100.0 ? 100 : int(p);
}

void ProgressReporter::begin_read(const std::string& path) {
  state.abort_flag = 0;
  state.current_file_title = GetImageFileName(path);
  if (sink) sink->set_current_title(state.current_file_title);
}

void ProgressReporter::show(unsigned percent, unsigned text_flag) {
  if (sink) sink->show(percent, text_flag);
}

void ProgressReporter::read_done() {
  if (sink) sink->complete();
}

int ProgressReporter::ProgressCallback(const dMonitorRecord* record, void* user) {
  ProgressReporter* self = static_cast<ProgressReporter*>(user);
  // Without a reporter the read goes on unreported.
  if (!self) return 1;
  if (self->state.abort_flag != 0) {
    if (self->sink) self->sink->hide();
    return 0;
  }
  const int percent = record ? ProgressPercent(record->done, record->total) : 0;
  self->show(unsigned(percent), 0);
  return 1;
}
