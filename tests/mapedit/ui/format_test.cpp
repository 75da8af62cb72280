// printf-style formatting with checked arguments.

#include "mapedit/ui/format.h"

#include <gtest/gtest.h>

namespace qor5 {
namespace {

TEST(Format, FollowsThePrintfConventions) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {Format("%d %i %u", {-12, 7, 40000u}), "-12 7 40000"},
      {Format("[%5d|%-5d|%05d|%+d|% d]", {42, 42, -42, 3, 3}), "[   42|42   |-0042|+3| 3]"},
      {Format("%x %X %#x %o %#o", {255, 255, 255, 8, 8}), "ff FF 0xff 10 010"},
      {Format("%04X %.3d %.0d", {0x1F, 5, 0}), "001F 005 "},
      {Format("%s|%8s|%-4s|%.2s", {"abc", "right", "l", "cut"}), "abc|   right|l   |cu"},
      {Format("%c%c %%", {'o', 'k'}), "ok %"},
      {Format("%ld %lu %hd", {123456789L, 4000000000UL, 5}), "123456789 4000000000 5"},
      {Format("%x", {-1}), "ffffffff"},
      {Format("%d and %s", {1}), "1 and "},             // a missing argument prints nothing
      {Format("%s %d", {5, "x"}), "5 0"},               // wrong kinds are converted
      {Format("%q%d", {1, 2}), "2"},                    // an unknown conversion is skipped
      {Format("trailing %", {}), "trailing "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace qor5
