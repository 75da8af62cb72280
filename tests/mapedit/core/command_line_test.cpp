/*
 * Checks how ParseCommandLine turns a list of arguments into a CommandLine record. Letter case
 * does not matter, one leading slash or dash is dropped, and an argument that matches no switch
 * becomes the launch name, in upper case. Values that are malformed or too long do not stop the
 * parse: they leave a default or a cut text and add a warning. Each call builds a new record, so
 * the tests share no state.
 */
#include "mapedit/core/command_line.h"

#include <gtest/gtest.h>

namespace qor5 {
namespace {

TEST(CommandLine, SwitchesAreReadWhateverTheirCaseAndPrefix) {
  for (const char* ext : {"/ext=vn4", "-EXT=VN4", "Ext=Vn4"}) {
    CommandLine cl = ParseCommandLine({ext});
    EXPECT_EQ(cl.ext, "VN4") << ext;
    EXPECT_TRUE(cl.warnings.empty());
  }
  // Mixes prefixed and bare switches in one call. The parameter text is put in upper case but
  // keeps its double space, and the last argument matches no switch, so it names the program.
  CommandLine cl = ParseCommandLine({"/gfx=v", "-launch", "bat", "/noxmsmaps", "-NoAbout", "/parms=-a  -b", "vorn4e"});
  EXPECT_EQ(cl.graphicsLetter, 'V');
  EXPECT_TRUE(cl.launch);
  EXPECT_TRUE(cl.bat);
  EXPECT_TRUE(cl.noXmsMaps);
  EXPECT_TRUE(cl.noAbout);
  EXPECT_TRUE(cl.parmsGiven);
  EXPECT_EQ(cl.parms, "-A  -B");
  EXPECT_EQ(cl.launchName, "VORN4E");
  EXPECT_FALSE(cl.help);
  EXPECT_TRUE(ParseCommandLine({"/?"}).help);
  EXPECT_TRUE(ParseCommandLine({"-?"}).help);

  CommandLine none = ParseCommandLine({});
  EXPECT_EQ(none.ext, "");
  EXPECT_EQ(none.graphicsLetter, 0);
  EXPECT_FALSE(none.launch || none.bat || none.noXmsMaps || none.noAbout || none.parmsGiven);
  EXPECT_EQ(none.blankerTicks, 2184u);
  // Only one leading prefix is dropped: "--LAUNCH" is a program name.
  EXPECT_EQ(ParseCommandLine({"--launch"}).launchName, "-LAUNCH");
}

// These spellings count only with their dashes. "/h" loses its slash and leaves "H", which is no
// switch and so becomes the launch name.
TEST(CommandLine, HelpAndHAskForTheUsageWhereverTheyStand) {
  for (const char* ask : {"--help", "-h", "--HELP", "-H"}) {
    CommandLine cl = ParseCommandLine({"/EXT=VN4", ask});
    EXPECT_TRUE(cl.usage) << ask;
    EXPECT_FALSE(cl.help) << ask;
    EXPECT_EQ(cl.launchName, "") << ask << " names no game program";
    EXPECT_EQ(cl.ext, "VN4");
  }
  // The editor's own help stays "?", and other spellings keep their old meaning.
  EXPECT_FALSE(ParseCommandLine({"/?"}).usage);
  EXPECT_EQ(ParseCommandLine({"/h"}).launchName, "H");
  EXPECT_EQ(ParseCommandLine({"--helper"}).launchName, "-HELPER");
  EXPECT_FALSE(ParseCommandLine({"/h", "--helper"}).usage);
}

// Each half-minute is 546 ticks, so 10 gives 5460. Zero, text, trailing letters, an empty value
// and 65536, one more than 16 bits can hold, keep the default of 4 * 546 = 2184. As "/TIME=4"
// gives the same ticks, only the warning count tells it from a rejected value.
TEST(CommandLine, TimeCountsHalfMinutes) {
  struct Case {
    const char* arg;
    std::uint32_t ticks;
    bool warned;
  } cases[] = {
      {"/TIME=4", 2184, false}, {"/TIME=1", 546, false}, {"/time=10", 5460, false},
      {"/TIME=0", 2184, true},  {"/TIME=x", 2184, true}, {"/TIME=3a", 2184, true},
      {"/TIME=", 2184, true},   {"/TIME=65536", 2184, true},
  };
  for (const auto& c : cases) {
    CommandLine cl = ParseCommandLine({c.arg});
    EXPECT_EQ(cl.blankerTicks, c.ticks) << c.arg;
    EXPECT_EQ(cl.warnings.size(), c.warned ? 1u : 0u) << c.arg;
  }
}

// The limits are 13 characters for the launch name and 63 for the parameters, and a text of
// exactly that length passes without a warning.
TEST(CommandLine, TextsLongerThanTheirFieldsAreCutWithAWarning) {
  CommandLine cl = ParseCommandLine({"averyverylonggame.exe", "/PARMS=" + std::string(70, 'p')});
  EXPECT_EQ(cl.launchName, "AVERYVERYLONG");
  EXPECT_EQ(cl.launchName.size(), 13u);
  EXPECT_EQ(cl.parms, std::string(63, 'P'));
  // Must stop the test on a mismatch, since the next lines index both warnings.
  ASSERT_EQ(cl.warnings.size(), 2u);
  EXPECT_EQ(cl.warnings[0],
            "The launch name \"AVERYVERYLONGGAME.EXE\" is longer than 13 characters; using \"AVERYVERYLONG\".");
  EXPECT_NE(cl.warnings[1].find("longer than 63 characters"), std::string::npos);

  CommandLine fits = ParseCommandLine({"thirteen.exe1", "/PARMS=" + std::string(63, 'q')});
  EXPECT_EQ(fits.launchName, "THIRTEEN.EXE1");
  EXPECT_EQ(fits.parms.size(), 63u);
  EXPECT_TRUE(fits.warnings.empty());

  // An unknown letter leaves the field at 0, the same as when the switch is not given, so the
  // warning is the only sign of it.
  CommandLine badLetter = ParseCommandLine({"/GFX=X"});
  EXPECT_EQ(badLetter.graphicsLetter, 0);
  EXPECT_EQ(badLetter.warnings.size(), 1u);
}

// Compares whole lines in order, so a change to wording, spacing or sequence in HelpLines has to
// be made here too.
TEST(CommandLine, HelpTextListsTheDocumentedSwitches) {
  const std::vector<std::string> expected = {
      "QOR5 v1.0",
      "",
      "Command Line parameters:",
      "/?              : gets this stuff",
      "/EXT=???        : set the project extension",
      "<filename>      : set the Launch filename",
      "/PARMS=<string> : set parms to Launch with",
      "/NOXMSMAPS      : don't cache maps in XMS",
      "/GFX=???        : set gfx to use - E,C,V",
      "/TIME=???       : half-minutes until screenblanker (default 2 minutes)",
  };
  EXPECT_EQ(HelpLines(), expected);
}

}  // namespace
}  // namespace qor5
