// Files read ahead: each is taken in its turn as its reader made it, a reader's failure is thrown
// when its file's turn comes (not before, whatever came after it), a file taken out of its turn
// is refused, the readers keep a bounded amount ahead, and they look names up side by side in
// the DOS-name layer's listings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/read_ahead.h"
#include "tests/support/testsupport.h"

namespace kit {
namespace {

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("F" + std::to_string(i));
  return names;
}

TEST(ReadAhead, EveryFileIsTakenInItsTurnAndAFailureWhenItsTurnComes) {
  const std::vector<std::string> names = Names(300);
  std::atomic<int> reads = 0;
  ReadAhead files(names, [&](const std::string& name) -> std::optional<Bytes> {
    ++reads;
    if (name == "F7") return std::nullopt;
    if (name == "F120") throw std::runtime_error("cannot read F120");
    return ToBytes(name);
  });
  for (int i = 0; i < 120; ++i) {
    const std::optional<Bytes> got = files.Take(names[static_cast<std::size_t>(i)]);
    if (i == 7) {
      EXPECT_FALSE(got) << i;
    } else {
      ASSERT_TRUE(got) << i;
      EXPECT_EQ(ToString(*got), names[static_cast<std::size_t>(i)]);
    }
  }
  EXPECT_THROW(files.Take("F200"), std::logic_error) << "out of its turn";
  try {
    files.Take("F120");
    ADD_FAILURE() << "F120's failure was not thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read F120");
  }
  EXPECT_EQ(ToString(*files.Take("F121")), "F121");
  EXPECT_GE(reads.load(), 122);
}

// Readers keep a bounded amount ahead (files of a megabyte: not all 5000 of them), and end
// when the run stops early.
TEST(ReadAhead, ReadersStopAheadAndWhenTheRunEnds) {
  const std::vector<std::string> names = Names(5000);
  std::atomic<int> reads = 0;
  {
    ReadAhead files(names, [&](const std::string&) -> std::optional<Bytes> {
      ++reads;
      return Bytes(1 << 20, 7);
    });
    EXPECT_EQ(files.Take("F0")->size(), std::size_t{1} << 20);
    for (int wait = 0; wait < 100 && reads.load() < 64; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(reads.load(), 64);
  EXPECT_LT(reads.load(), 200);
}

// The readers list the folders they come to while the others look names up in the listings
// made already: a list naming pictures in many subfolders, as an import reads it.
TEST(ReadAhead, ReadersListNewFoldersSideBySide) {
  test::TempDir dir;
  test::ScopedChdir here(dir.path());
  std::vector<std::string> names, contents;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 300; ++i) {
      const std::string folder = "TREE" + std::to_string(round) + "/d" + std::to_string(i);
      std::filesystem::create_directories(folder);
      WriteFile(folder + "/f.bin", ToBytes(folder));
      names.push_back("TREE" + std::to_string(round) + "\\D" + std::to_string(i) + "\\F.BIN");
      contents.push_back(folder);
    }
  }
  dos::ListingCacheScope listings;
  ReadAhead files(names, [](const std::string& name) { return ReadFileInItsFolderIfExists(name); });
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<Bytes> got = files.Take(names[i]);
    ASSERT_TRUE(got) << names[i];
    EXPECT_EQ(ToString(*got), contents[i]);
  }
}

}  // namespace
}  // namespace kit
