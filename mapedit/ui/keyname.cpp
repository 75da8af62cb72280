/*
 * Turns a scan code into the text shown for its key. The list of named keys is searched first, and
 * a code not found there takes its single character from a table of 128 entries.
 */
#include "mapedit/ui/keyname.h"

#include <array>

#include "mapedit/core/font.h"

namespace qor5 {
namespace {

struct Named {
  std::uint8_t code;
  const char* name;
};

constexpr char kArrowUp[] = {static_cast<char>(glyph::kArrowUp), 0};
constexpr char kArrowDown[] = {static_cast<char>(glyph::kArrowDown), 0};

constexpr Named kNames[] = {
    {1, "ESC"},     {14, "BKSP"},    {15, "TAB"},    {28, "ENTER"},  {29, "CTRL"},   {42, "LSHIFT"},
    {54, "RSHIFT"}, {55, "PRTSC"},   {56, "ALT"},    {57, "SPACE"},  {58, "CAPSLK"}, {59, "F1"},
    {60, "F2"},     {61, "F3"},      {62, "F4"},     {63, "F5"},     {64, "F6"},     {65, "F7"},
    {66, "F8"},     {67, "F9"},      {68, "F10"},    {69, "NUMLK"},  {70, "SCRLLK"}, {71, "HOME"},
    {72, kArrowUp}, {73, "PGUP"},    {79, "END"},    {80, kArrowDown}, {81, "PGDN"}, {82, "INS"},
    {83, "DEL"},    {87, "F11"},     {89, "F12"},
};

// The one-character names by scan code; the named keys above take precedence over it.
std::array<char, 128> KeyboardTable() {
  std::array<char, 128> t;
  t.fill(' ');
  // Fills consecutive codes from `from` on: put(2, ...) gives '1' to code 2 and '0' to code 11.
  auto put = [&](std::size_t from, const char* chars) {
    for (std::size_t i = 0; chars[i]; ++i) t[from + i] = chars[i];
  };
  put(2, "1234567890-+");
  // The '?' entries, here and at codes 29 and 54, never show, as kNames holds those codes.
  put(14, "??");
  put(16, "QWERTYUIOP[]|?");
  put(30, "ASDFGHJKL;");
  t[40] = '"';
  put(44, "ZXCVBNM,./?");
  t[72] = static_cast<char>(glyph::kDefaultButtonFirst);  // glyph 15
  t[74] = '-';
  t[75] = static_cast<char>(glyph::kArrowLeft);
  t[76] = '5';
  t[77] = static_cast<char>(glyph::kArrowRight);
  t[78] = '+';
  t[80] = static_cast<char>(glyph::kDefaultButtonFirst + 4);  // glyph 19
  return t;
}

}  // namespace

std::string KeyName(std::uint8_t scanCode) {
  // Dropping the top bit keeps the index inside the table: 0x9E becomes 0x1E, which is 30, the
  // code of "A".
  scanCode &= 0x7F;
  for (const Named& n : kNames)
    if (n.code == scanCode) return n.name;
  static const std::array<char, 128> table = KeyboardTable();
  return std::string(1, table[scanCode]);
}

}  // namespace qor5
