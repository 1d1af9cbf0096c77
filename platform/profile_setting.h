// profile_setting.h - one setting of a program's profile: the section and
// value name it is stored under and what a profile without it reads as.
//
// Each program keeps every setting of its profile in one table of these
// (sigilo_settings.h, qtv_settings.h, crvguide_settings.h), and every read
// and write goes through its table: no section, name or default is spelled
// at a call site. The stored names are what users' profile files hold;
// they never change.
#pragma once

#include <string>
#include <string_view>

#include "key_store.h"

namespace platform {

// An integer setting (a dword value).
struct IntSetting {
  std::string_view section;
  std::string_view name;
  int fallback = 0;

  // The same name and default under another section (settings a window
  // keeps in a section of its own).
  constexpr IntSetting in(std::string_view other) const { return {other, name, fallback}; }
};

// A string setting (a string value).
struct StringSetting {
  std::string_view section;
  std::string_view name;
  std::string_view fallback = {};
};

// A numbered run of string values: "<prefix>1", "<prefix>2", ...
struct StringSeries {
  std::string_view section;
  std::string_view prefix;

  std::string name_of(int number) const { return std::string(prefix) + std::to_string(number); }
};

inline int read(const Profile& p, const IntSetting& s) { return p.get_int(s.section, s.name, s.fallback); }
inline std::string read(const Profile& p, const StringSetting& s) {
  return p.get_string(s.section, s.name, std::string(s.fallback));
}
inline std::string read(const Profile& p, const StringSeries& s, int number) {
  return p.get_string(s.section, s.name_of(number));
}

inline bool write(Profile& p, const IntSetting& s, int value) {
  return p.write_int(s.section, s.name, value);
}
inline bool write(Profile& p, const StringSetting& s, std::string_view value) {
  return p.write_string(s.section, s.name, value);
}
inline bool write(Profile& p, const StringSeries& s, int number, std::string_view value) {
  return p.write_string(s.section, s.name_of(number), value);
}

inline bool erase(Profile& p, const StringSetting& s) { return p.erase_entry(s.section, s.name); }
inline bool erase(Profile& p, const StringSeries& s, int number) {
  return p.erase_entry(s.section, s.name_of(number));
}

}  // namespace platform
