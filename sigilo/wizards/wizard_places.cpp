// wizard_places.cpp - today's date in local time and its label-file form.
#include "wizard_places.h"

#include "rwm.h"

namespace sigilo {

// The invisible-mark engine keeps the one rule for the date, which its
// developer tool writes into extraction programs too.
LocalDate today_local() {
  LocalDate d;
  rwm_local_today(&d.year, &d.month, &d.day);
  return d;
}

std::string format_date(const LocalDate& date) {
  char text[11];
  rwm_format_date(date.year, date.month, date.day, text);
  return text;
}

}  // namespace sigilo
