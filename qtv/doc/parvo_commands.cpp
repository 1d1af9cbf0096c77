// parvo_commands.cpp - the phone screen tables of the image-settings menus.
#include "parvo_commands.h"

namespace qtv {

namespace {

// The entries are in menu order, not id order: 32829 sits between 32822 and 32823. Only the last
// group starts with a separator.
constexpr PhoneSize kStandby[] = {
    {32811, "D502i/D209i", 96, 120, false},
    {32812, "ER209i", 120, 72, false},
    {32813, "F502i/F502it/F209i", 96, 78, false},
    {32814, "KO209i", 96, 96, false},
    {32815, "N502i/N502it/N821i", 118, 114, false},
    {32816, "N209i", 108, 82, false},
    {32817, "NM502i", 95, 76, false},
    {32818, "P502i", 96, 95, false},
    {32819, "P209i/P209iS", 96, 91, false},
    {32820, "P821i", 118, 114, false},
    {32821, "R209i/R691i", 96, 72, false},
    {32822, "SH821i", 96, 78, false},
    {32829, "SO502i", 120, 72, false},
    {32823, "SO502iWM", 120, 120, false},
    {32824, "D503i", 132, 142, true},
    {32825, "F503i", 120, 130, false},
    {32826, "N503i", 120, 130, false},
    {32827, "P503i", 120, 115, false},
    {32828, "SO503i", 120, 120, false},
};

// These ids (32831 to 32840) do not overlap the standby table's (32811 to 32829), so an id matches
// at most one entry across both tables.
constexpr PhoneSize kWallpaper[] = {
    {32833, "J-DN02", 120, 94, false},  {32836, "J-K03", 120, 110, false}, {32840, "J-N03", 120, 126, false},
    {32837, "J-PE03", 120, 126, false}, {32834, "J-SA02", 96, 92, false},  {32831, "J-SH02", 96, 84, false},
    {32832, "J-SH03", 96, 90, false},   {32838, "J-SH04", 96, 130, false}, {32839, "J-SH05", 120, 160, false},
    {32835, "J-T04", 96, 90, false},
};

}  // namespace

// Both spans view static arrays, so they stay valid for the whole program.
std::span<const PhoneSize> IModeStandbySizes() { return kStandby; }
std::span<const PhoneSize> JSkyWallpaperSizes() { return kWallpaper; }

// Searches both tables in turn. The pointer it returns is into static storage and never needs
// freeing.
const PhoneSize* FindPhoneSize(unsigned id) {
  for (const PhoneSize& p : kStandby)
    if (p.id == id) return &p;
  for (const PhoneSize& p : kWallpaper)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace qtv
