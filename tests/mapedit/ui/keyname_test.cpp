// The names the pull-downs show for hot keys.

#include "mapedit/ui/keyname.h"

#include <gtest/gtest.h>

namespace qor5 {
namespace {

// Codes without a key name, such as 0, 84 and 127, must give one blank, not an empty string. Names
// are not unique: 12 and 74 both give "-", 13 and 78 both give "+", so a name can't be turned back
// into its code.
TEST(KeyName, WordsGlyphsAndKeyCaps) {
  struct Case {
    int code;
    std::string name;
  } cases[] = {
      {0, " "},        {1, "ESC"},      {2, "1"},        {11, "0"},       {12, "-"},       {13, "+"},
      {14, "BKSP"},    {15, "TAB"},     {16, "Q"},       {26, "["},       {27, "]"},       {28, "ENTER"},
      {29, "CTRL"},    {30, "A"},       {39, ";"},       {40, "\""},      {41, " "},       {43, " "},
      {42, "LSHIFT"},  {44, "Z"},       {50, "M"},       {51, ","},       {53, "/"},       {54, "RSHIFT"},
      {55, "PRTSC"},   {56, "ALT"},     {57, "SPACE"},   {58, "CAPSLK"},  {59, "F1"},      {61, "F3"},
      {67, "F9"},      {68, "F10"},     {69, "NUMLK"},   {70, "SCRLLK"},  {71, "HOME"},    {72, "\x0B"},
      {73, "PGUP"},    {74, "-"},       {75, "\x0E"},    {76, "5"},       {77, "\x1F"},    {78, "+"},
      {79, "END"},     {80, "\x0C"},    {81, "PGDN"},    {82, "INS"},     {83, "DEL"},     {84, " "},
      {87, "F11"},     {88, " "},       {89, "F12"},     {127, " "},
      {128 + 30, "A"},  // only the low 7 bits count
      {128 + 1, "ESC"},
  };
  // The cast keeps the high bit: 128 + 30 arrives as 158, and KeyName itself must reduce it to 30.
  // The failure message streams the int, since a std::uint8_t would print as a character.
  for (const Case& c : cases) EXPECT_EQ(KeyName(static_cast<std::uint8_t>(c.code)), c.name) << c.code;
}

}  // namespace
}  // namespace qor5
