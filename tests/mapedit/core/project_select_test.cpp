/*
 * Checks how the editor finds out which project to work on: a folder is searched for C, E or V
 * graphics archives, EXT= and GFX= narrow the result, and either a choice is settled or the user
 * picks from a list by index. Dummy files are laid out first, and the same command line goes to
 * the search and to ChooseProject. A launch hand-over skips the search and gives extension and
 * letter directly.
 */
#include "mapedit/core/project_select.h"

#include <gtest/gtest.h>

#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

class ProjectSelectTest : public ::testing::Test {
 protected:
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  // One byte is enough, since the search goes by file name.
  void Touch(const std::string& name) { kit::test::WriteBytes(dir / name, kit::Bytes{1}); }
};

TEST_F(ProjectSelectTest, ElevenArchivesOfferTheFirstTen) {
  const std::string exts[] = {"K01", "K02", "K03", "K04", "K05", "K06", "K07", "K08", "K09", "K10", "K11"};
  // The files are made in falling order, so a rising list can't come from the order of creation;
  // K11 is the one cut off.
  for (int i = 10; i >= 0; --i) Touch("EGAGRAPH." + exts[i]);
  ProjectSearch s = SearchProjects("", ParseCommandLine({}));
  ASSERT_EQ(s.names.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(s.names[i], "EGAGRAPH." + exts[i]);
  EXPECT_TRUE(s.listNeeded());
  ProjectChoice c = ChooseProject(s, 9, ParseCommandLine({}));
  EXPECT_EQ(c.ext, "K10");
  EXPECT_EQ(c.letter, 'E');
}

TEST_F(ProjectSelectTest, OneArchiveIsTakenWithoutAList) {
  Touch("vgagraph.vn4");
  // These three must be passed over: an extension longer than three characters, a first letter
  // other than C, E or V, and a head file instead of a graph file.
  Touch("EGAGRAPH.TOOLONG");
  Touch("XGAGRAPH.VN4");
  Touch("EGAHEAD.VN4");
  ProjectSearch s = SearchProjects("", ParseCommandLine({}));
  EXPECT_EQ(s.names, std::vector<std::string>{"VGAGRAPH.VN4"});
  ASSERT_TRUE(s.choice);
  EXPECT_EQ(s.choice->ext, "VN4");
  EXPECT_EQ(s.choice->letter, 'V');
  EXPECT_FALSE(s.listNeeded());
}

TEST_F(ProjectSelectTest, ExtAndGfxNarrowTheChoice) {
  Touch("CGAGRAPH.VN4");
  Touch("EGAGRAPH.VN4");
  Touch("EGAGRAPH.KRP");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> names;
    bool list;
    // Checked only where no list is needed. GFX= sets the letter without looking for a matching
    // archive: V is accepted for VN4 with no VGAGRAPH.VN4 in the folder.
    std::string ext;
    char letter;
  } cases[] = {
      {{}, {"CGAGRAPH.VN4", "EGAGRAPH.KRP", "EGAGRAPH.VN4"}, true, "", 0},
      {{"/ext=vn4"}, {"CGAGRAPH.VN4", "EGAGRAPH.VN4"}, true, "", 0},
      {{"/ext=krp"}, {"EGAGRAPH.KRP"}, false, "KRP", 'E'},
      {{"/ext=vn4", "/gfx=v"}, {"CGAGRAPH.VN4", "EGAGRAPH.VN4"}, false, "VN4", 'V'},
      // GFX= without EXT=: the extension comes from the search as it would without GFX=.
      {{"/gfx=c"}, {"CGAGRAPH.VN4", "EGAGRAPH.KRP", "EGAGRAPH.VN4"}, true, "", 0},
      {{"/ext=krp", "/gfx=c"}, {"EGAGRAPH.KRP"}, false, "KRP", 'C'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine cl = ParseCommandLine(c.args);
    ProjectSearch s = SearchProjects("", cl);
    EXPECT_EQ(s.names, c.names);
    EXPECT_EQ(s.listNeeded(), c.list);
    if (!c.list) {
      ASSERT_TRUE(s.choice);
      EXPECT_EQ(s.choice->ext, c.ext);
      EXPECT_EQ(s.choice->letter, c.letter);
    }
  }
  // A pick from the list keeps the letter GFX= gave.
  const CommandLine gfx = ParseCommandLine({"/gfx=c"});
  ProjectChoice picked = ChooseProject(SearchProjects("", gfx), 1, gfx);
  EXPECT_EQ(picked.ext, "KRP");
  EXPECT_EQ(picked.letter, 'C');
}

TEST_F(ProjectSelectTest, NothingFoundEndsTheProgramWithItsMessage) {
  Touch("EGAGRAPH.VN4");
  EXPECT_TRUE(SearchProjects("", ParseCommandLine({"/EXT=KRP"})).nothingFound());
  std::filesystem::create_directory(dir / "empty");
  ProjectSearch s = SearchProjects("EMPTY/", ParseCommandLine({}));
  EXPECT_TRUE(s.nothingFound());
  EXPECT_FALSE(s.listNeeded());
  StartupMessage m = NoGraphicsFileMessage();
  EXPECT_EQ(m.text, "I can't find a graphics\nfile! (ex:?GAGRAPH.ext)");
  EXPECT_EQ(m.button, " Alright ");
  EXPECT_EQ(m.quitText, "Can't work without graphics ya know!");
}

TEST(ProjectSelect, AHandOverNamesTheProjectByItsVideoMode) {
  struct Case {
    std::uint16_t mode;
    // Modes 1 and 2 share the E graphics.
    char letter;
  } cases[] = {{0, 'C'}, {1, 'E'}, {2, 'E'}, {3, 'V'}};
  for (const auto& c : cases) {
    ProjectChoice p = ProjectFromHandOver(HandOver{c.mode, "VN4"});
    EXPECT_EQ(p.letter, c.letter) << c.mode;
    EXPECT_EQ(p.ext, "VN4");
  }
}

}  // namespace
}  // namespace qor5
