// The description of a folder's files that a reader without the lock compares: a file put in
// another's place or rewritten shows at once, an untouched one stays as it was; only the files
// asked for are described, every entry is named.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "shared/osfile.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::WriteText;

using States = std::map<std::string, std::optional<os::FileState>>;

States StatesIn(const fs::path& folder) {
  States out;
  os::ForEachEntryState(
      folder, [](std::string_view name) { return name != "OTHER.TXT"; },
      [&](std::string_view name, const std::optional<os::FileState>& state) { out[std::string(name)] = state; });
  return out;
}

TEST(ForEachEntryState, AReplacedOrRewrittenFileShowsAtOnceAnUntouchedOneStaysAsItWas) {
  TempDir dir;
  WriteText(dir / "HEAD.VN4", "1");
  WriteText(dir / "TEMP.VN4", "1");
  WriteText(dir / "OTHER.TXT", "x");
  fs::create_directory(dir / "SUB.VN4");
  const States before = StatesIn(dir.path());
  ASSERT_EQ(before.size(), 4u) << "every entry is named, \".\" and \"..\" left out";
  ASSERT_TRUE(before.at("HEAD.VN4") && before.at("TEMP.VN4"));
  EXPECT_EQ(before.at("HEAD.VN4")->size, 1u);
  EXPECT_NE(before.at("HEAD.VN4")->identity, before.at("TEMP.VN4")->identity);
  EXPECT_FALSE(before.at("OTHER.TXT")) << "a file not asked for is not described";
  EXPECT_FALSE(before.at("SUB.VN4")) << "a folder is not a file";
  EXPECT_EQ(StatesIn(dir.path()), before);

  // A file of the same size renamed into TEMP.VN4's place at once, as every writer of the kit
  // replaces files; the file not asked for changes unseen.
  WriteText(dir / "TEMP.VN4.new", "2");
  fs::rename(dir / "TEMP.VN4.new", dir / "TEMP.VN4");
  WriteText(dir / "OTHER.TXT", "yy");
  States after = StatesIn(dir.path());
  EXPECT_EQ(after.at("HEAD.VN4"), before.at("HEAD.VN4"));
  ASSERT_TRUE(after.at("TEMP.VN4"));
  EXPECT_NE(after.at("TEMP.VN4"), before.at("TEMP.VN4"));
  EXPECT_FALSE(after.at("OTHER.TXT"));

  // Rewritten in place.
  WriteText(dir / "HEAD.VN4", "12");
  after = StatesIn(dir.path());
  ASSERT_TRUE(after.at("HEAD.VN4"));
  EXPECT_EQ(after.at("HEAD.VN4")->size, 2u);
  EXPECT_EQ(after.at("HEAD.VN4")->identity, before.at("HEAD.VN4")->identity);

  // With no choice every file is described.
  std::map<std::string, bool> described;
  os::ForEachEntryState(dir.path(), {}, [&](std::string_view name, const std::optional<os::FileState>& state) {
    described[std::string(name)] = state.has_value();
  });
  EXPECT_EQ(described, (std::map<std::string, bool>{{"HEAD.VN4", true}, {"OTHER.TXT", true}, {"SUB.VN4", false},
                                                    {"TEMP.VN4", true}}));
}

#ifndef _WIN32
// A link is described as the file it leads to (mingw's library makes no links to test with).
TEST(ForEachEntryState, ALinkIsDescribedAsTheFileItLeadsTo) {
  TempDir dir;
  WriteText(dir / "REAL.VN4", "abc");
  fs::create_symlink("REAL.VN4", dir / "LINK.VN4");
  const States states = StatesIn(dir.path());
  ASSERT_TRUE(states.at("LINK.VN4"));
  EXPECT_EQ(states.at("LINK.VN4"), states.at("REAL.VN4"));
}
#endif

}  // namespace
}  // namespace kit
