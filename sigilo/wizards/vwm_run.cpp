// vwm_run.cpp - one row of the stamping run and of the removal run, and what
// each does to its thumbnail item.
#include "vwm_run.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "image_file.h"
#include "utilities.h"
#include "wizard_files.h"

namespace sigilo {

namespace fs = std::filesystem;

namespace {

// Runs one row of the stamping run or the removal run and returns a RowResult whose item part the
// caller applies to the row's thumbnail with ApplyItemUpdate. RunStampRow fills a temporary file
// for the output name and hands it to CVWMProfile::StampInto, which puts the picture and its
// removal program in place together. RunRemovalRow removes the stamp into a temporary file, moves
// it over the output name, then deletes the source and its removal program. On failure each run
// marks its columns stopped and rereads the item's stamped state from disk. JpegName gives the
// source's file name with a "jpg" extension, the name kept in the key record.
std::string JpegName(const std::string& path) {
  fs::path p = fs::path(path).filename();
  p.replace_extension("jpg");
  return p.string();
}

// 1 only when a kept name can be read from the companion program's key record; it does not check
// that the record belongs to this picture.
int StampedMark(const CVWMDProfile& dprofile, const std::string& path) {
  std::string name;
  return dprofile.GetStampInfo(path, name) == 1 ? 1 : 0;
}

}  // namespace

std::string FileTitleOf(const std::string& path) { return fs::path(path).stem().string(); }

// The path is changed before ReadImageInfo, so the info is read from the new file.
void ApplyItemUpdate(CThumbnailItem& item, const ItemUpdate& update) {
  if (update.repoint) {
    item.SetPath(update.path);
    item.SetTitle(update.title);
  }
  item.SetStamped(update.stamped);
  if (update.reread) item.ReadImageInfo();
}

RowResult RunStampRow(CVWMProfile& profile, const CVWMDProfile& dprofile, const StampRow& row,
                      CThumbnailItem& item, int row_number) {
  RowResult r;
  r.title_col = RowLabel(row_number, item.GetTitle());
  r.jpeg_col = row.jpeg_col;
  r.exe_col = row.exe_col;
  const std::string source = item.GetPath();
  auto fail = [&](VwmResult code) {
    r.code = code;
    r.status = CVWMProfile::GetResultText(code);
    r.jpeg_col = r.exe_col = kTextStopped;
    // StampInto changes neither output on failure, so the mark is read again from the source.
    r.item.stamped = StampedMark(dprofile, source);
    return r;
  };
  if (row.refused) return fail(VwmResult::write_failed);

  std::string temp = make_temp_for(row.out_jpeg);
  if (temp.empty()) return fail(VwmResult::write_failed);
  bool written = false;
  // Only an unrotated JPEG is copied byte for byte; any other type or any rotation is decoded,
  // fitted to shown_w x shown_h when larger, and saved as a new JPEG.
  if (item.rotation == 0 && item.type_code == IMAGE_TYPE_JPEG) {
    written = CopyFileBlocks(source, temp, nullptr) == 1;
  } else {
    dImagePtr<dDirectImage> image(
        LoadImageRotated(source, row.shown_w, row.shown_h, Fit::when_larger, item.rotation));
    written = image && item.SaveAsJpeg(temp, image.get()) == 0;
  }
  if (!written) {
    // StampInto has not run yet; once it runs, it deletes the temporary file itself on failure.
    DeleteFileForce(temp);
    return fail(VwmResult::write_failed);
  }
  // The picture and its removal program go into place together, or
  // neither does.
  std::string program;
  VwmResult code = profile.StampInto(temp, row.out_jpeg, program, JpegName(source), row.out_exe);
  if (!IsStampDone(code)) return fail(code);
  r.code = code;
  r.status = CVWMProfile::GetResultText(code);
  r.item.repoint = true;
  r.item.path = row.out_jpeg;
  r.item.title = FileTitleOf(row.out_jpeg);
  r.item.stamped = StampedMark(dprofile, row.out_jpeg);
  r.title_col = RowLabel(row_number, r.item.title);
  return r;
}

RemovalSource ReadRemovalSource(const CVWMDProfile& dprofile, const std::string& path,
                                const std::string& title) {
  RemovalSource s{path, title, false, {}};
  VwmResult code = dprofile.ReadKeptName(path, s.kept_name);
  s.has_name = code == VwmResult::done;
  s.bad_name = code == VwmResult::bad_name;
  return s;
}

RowResult RunRemovalRow(const CVWMDProfile& dprofile, const RemovalRow& row, const std::string& item_path,
                        int row_number) {
  RowResult r;
  r.title_col = row.title_col;
  r.name_col = row.name_col;
  auto fail = [&](VwmResult code) {
    r.code = code;
    r.status = CVWMDProfile::GetResultText(code);
    r.name_col = kTextStopped;
    // A write failure leaves the image stamped; a foreign record does not.
    r.item.stamped = dprofile.IsStamped(item_path) == 1 ? 1 : 0;
    return r;
  };
  if (row.cannot) return fail(row.cannot_code);
  if (row.refused) return fail(VwmResult::write_failed);

  // Compared by text first, then by SamePlace, so that a different spelling of the same file still
  // counts as the source.
  bool into_source = row.out_path == item_path || SamePlace(row.out_path, item_path);
  std::string temp = make_temp_for(row.out_path);
  if (temp.empty()) return fail(VwmResult::write_failed);
  VwmResult code = dprofile.RemoveStamp(item_path, temp);
  if (code != VwmResult::done) {
    DeleteFileForce(temp);
    return fail(code);
  }
  // The program is deleted only after the new picture is in place; a failed move leaves both the
  // image and its program.
  std::string program = GetCompanionExePath(item_path);
  int moved = replace_with_temp(temp, row.out_path);
  // A link at the output name is never written through: a name problem.
  if (moved == BASE_WRITE_LINK) return fail(VwmResult::bad_name);
  if (moved != BASE_WRITE_OK) return fail(VwmResult::write_failed);
  // When the output replaced the source, deleting the source would delete the result.
  if (!into_source) DeleteFileForce(item_path);
  DeleteFileForce(program);
  r.code = VwmResult::done;
  r.status = CVWMDProfile::GetResultText(VwmResult::done);
  r.item.repoint = true;
  r.item.path = row.out_path;
  r.item.title = FileTitleOf(row.out_path);
  r.item.stamped = StampedMark(dprofile, row.out_path);
  r.title_col = RowLabel(row_number, r.item.title);
  return r;
}

}  // namespace sigilo
