// wizard_places.cpp - today's date in local time and its label-file form.
#include "wizard_places.h"

#include <cstdio>
#include <ctime>

namespace sigilo {

LocalDate today_local() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string format_date(const LocalDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", date.year, date.month, date.day);
  return buf;
}

}  // namespace sigilo
