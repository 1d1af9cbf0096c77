// vwm_profile.h - the visible-stamp settings and the stamping run.
//
// CVWMProfile holds the stamp wizard's settings (profile section "Options"),
// reads and writes stamp templates, answers whether a stamp fits an image,
// stamps one image and writes its removal program. CVWMDProfile holds the
// removal wizard's output folder and the glue around removal programs:
// take the key record out of one, remove a stamp, tell whether an image is
// stamped, read the name kept in the key record. Both turn results into
// the lists' texts (vwm_codes.h).
//
// A removal program is the stub bin/QZtovra.bin of the family folder, zero
// bytes up to offset 60,000 and the key record; it keeps the name
// "<image title>.exe" beside the image, as the removal wizard finds it by
// that name.
#pragma once

#include <cstdint>
#include <string>

#include "sigilo_settings.h"
#include "vwm_codes.h"
#include "wizard_places.h"

namespace platform {
class Profile;
}

namespace sigilo {

// Offset of the key record in a removal program, and the most bytes read
// from one.
inline constexpr std::uint64_t kRemovalRecordOffset = 60000;
inline constexpr std::uint64_t kRemovalProgramCap = std::uint64_t(64) << 20;

// Index ranges of the settings (0..count-1) and their engine codes.
inline constexpr int kColorCount = 5;     // white, black, red, green, blue
inline constexpr int kSizeCount = 3;      // zoom 1, 2, 3
inline constexpr int kDensityCount = 5;   // density 1..5
inline constexpr int kPositionCount = 6;  // TL, TR, centre, BL, BR, tile
int PositionCode(int index);              // 12, 24, 3, 36, 48, 64; 0 out of range
int ColorCode(int index);                 // 1, 6, 2, 4, 5; 0 out of range
int ZoomOf(int index);                    // 1..3; 0 out of range
int DensityOf(int index);                 // 1..5; 0 out of range

class CVWMProfile {
 public:
  // Reads every setting; indexes out of their range read as their defaults.
  CVWMProfile(platform::Profile& profile, WizardPlaces places);
  virtual ~CVWMProfile() = default;

  // Writes every setting back.
  void Save();

  // Template files (the stamp picture path written as it is; a relative
  // path read back is taken under qlodata/VWM/ of the family folder).
  // WriteTemplate: 0, or 1 when the file cannot be written.
  int WriteTemplate(const std::string& path) const;
  // 0 when exactly the seven keys were read, else 1. Settings change as
  // keys are met; a value out of range is not counted and changes nothing.
  int ReadTemplate(const std::string& path);

  // Stamps the picture in `work_jpeg` (a temporary file of make_temp_for
  // for out_jpeg, filled by the caller), writes the removal program to a
  // temporary file beside `removal_program` (empty: out_jpeg's ".exe"),
  // and moves both into place as one pair; `source_name` is the name kept
  // in the key record. The key record stays in memory, so runs never meet
  // over a shared file; two runs writing one pair of names leave one run's
  // pair whole.
  //
  // done, stamped_cut with a cut stamp; stamped_reencoded(_cut) the same
  // after one lossy re-encoding, for a JPEG the engine takes
  // neither as it is nor rewritten with its own coefficients as one
  // baseline scan (a progressive or arithmetic-coded file is rewritten so
  // and comes back pixel for pixel). The lossy re-encoding is only for a
  // file libjpeg cannot read as coefficients; a rewrite that cannot be
  // written is a failed write, never a reason to re-encode. Failures:
  // bad_name a source name the record cannot keep, or a symbolic link at
  // the picture's name; bad_program_name a link at the program's;
  // write_failed the picture (or its rewrite or re-encoding) cannot be
  // written; too_many_scans and too_large a JPEG past the reading bounds of
  // base_jpeg.h; no_removal_program_written the removal program cannot be
  // written (a folder, FIFO or read-only file at its name, a full disk);
  // folder_lock; or the engine's failure (unsupported: not usable even
  // after the re-encoding). On any
  // failure neither output changes and work_jpeg is gone; on success
  // written_program receives the program's path.
  VwmResult StampInto(const std::string& work_jpeg, const std::string& out_jpeg, std::string& written_program,
                      const std::string& source_name, const std::string& removal_program = {});

  // 1 when the stamp picture (1 bit a pixel) fits an image of w x h at the
  // current position, colour and size.
  int StampFits(int width, int height) const;
  // Adds 1 to counts[i] for each colour index i whose stamp fits at top-left
  // and zoom 1 (counts[5]).
  void CountColorFits(int width, int height, int counts[kColorCount]) const;
  // Clears counts[3], then adds 1 for each size index that fits at the
  // current colour and top-left.
  void CountSizeFits(int width, int height, int counts[kSizeCount]) const;

  static std::string GetResultText(VwmResult r);

  // Writes a copy of the stamp picture whose two palette entries show the
  // stamp colour and grey: 1 written, 0 not (also 0, with the file written,
  // for an unknown colour index).
  int MakeStampPreview(const std::string& destination) const;

  // Settings (indexes as the wizard pages hold them).
  // A new profile holds the settings table's defaults (sigilo_settings.h).
  int m_negative = sigilo_settings::kVwmNegative.fallback;
  int m_color = sigilo_settings::kVwmColor.fallback;
  int m_size = sigilo_settings::kVwmSize.fallback;
  int m_density = sigilo_settings::kVwmDensity.fallback;
  int m_position = sigilo_settings::kVwmPosition.fallback;
  int m_textBold = sigilo_settings::kVwmTextBold.fallback;
  int m_textItalic = sigilo_settings::kVwmTextItalic.fallback;
  int m_textUnderline = sigilo_settings::kVwmTextUnderline.fallback;
  int m_textStrikeOut = sigilo_settings::kVwmTextStrikeOut.fallback;
  int m_textStyle = sigilo_settings::kVwmTextStyle.fallback;
  int m_textFont = sigilo_settings::kVwmTextFont.fallback;
  int m_textSize = sigilo_settings::kVwmTextSize.fallback;
  std::string m_stampFile;  // "VWM StampFile"
  std::string m_outFolder;  // "VWM OutFolder", ends in "/"
  std::string m_stampText;  // "VWM StextText"
  // "VWM StextFontName": the text font's face, preferred to its index.
  std::string m_textFontName;

  const WizardPlaces& places() const { return places_; }

 private:
  bool ReadStampSize(int& width, int& height) const;

  platform::Profile& profile_;
  WizardPlaces places_;
};

class CVWMDProfile {
 public:
  CVWMDProfile(platform::Profile& profile, WizardPlaces places);
  virtual ~CVWMDProfile() = default;
  void Save();

  // The key record behind the removal program of `image` (same folder and
  // title, ".exe"), read into memory: 1, or 0 when there is no such
  // regular file, it has 60,000 bytes or fewer, or more than 64 MiB behind
  // them. Nothing is written: each call has its own copy.
  int ReadKeyRecord(const std::string& image, std::string& record) const;
  // done, the engine's removal failure, no_removal_program without a
  // usable removal program, or bad_name for a key record whose kept name is
  // no plain file name.
  VwmResult RemoveStamp(const std::string& stamped_jpeg, const std::string& out_jpeg) const;
  // 1 when the removal program's key record belongs to the image, 0 when
  // not, JVS_NO_REMOVAL_PROGRAM without a usable removal program.
  int IsStamped(const std::string& image) const;
  // 1 and the name kept in the key record, else 0 and an empty name.
  int GetStampInfo(const std::string& image, std::string& name) const;
  // done and the kept name; else no_removal_program without a usable
  // removal program, bad_name for a record whose kept name is no plain file
  // name, or the record reader's failure, with an empty name.
  VwmResult ReadKeptName(const std::string& image, std::string& name) const;

  static std::string GetResultText(VwmResult r);

  std::string m_outFolder;  // "VWM OutFolder", ends in "/"

 private:
  platform::Profile& profile_;
  WizardPlaces places_;
};

}  // namespace sigilo
