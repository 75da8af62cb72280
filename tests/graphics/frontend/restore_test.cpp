/*
 * Checks that a run given a DATA.BAK writes its pictures and list into BACKUP, and that a damaged
 * file is refused with a framed message. Record makes one picture-like block, and DataBak stores
 * such blocks through ConversionCache and returns the bytes of a sound backup. The tests write
 * those bytes to a temporary folder, run the program on them and look at the output and the files.
 * The damage tests begin with a sound backup and change a few bytes, or use a table that is cut
 * short.
 */
#include <gtest/gtest.h>

#include "graphics/frontend/restore.h"
#include "graphics/images/conversion_cache.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadBytes;
using kit::test::ReadText;
using kit::test::TempDir;

// A small BMP-like record: "BM", its own length, then filler.
kit::Bytes Record(std::uint32_t length, std::uint8_t fill) {
  // The length counts the 6 head bytes, so it must be at least 6; anything smaller would wrap
  // around in the subtraction below.
  kit::ByteWriter w;
  w.appendString("BM");
  w.appendU32(length);
  w.appendZeros(length - 6);
  kit::Bytes b = w.take();
  // Different filler values make the records distinguishable, so a restore that mixed up two slots
  // would fail the comparison.
  for (std::size_t i = 6; i < b.size(); ++i) b[i] = fill;
  return b;
}

// DATA.BAK of `episode` with LIST.TXT and one record per (slot, record).
kit::Bytes DataBak(std::uint32_t episode, const std::string& list,
                   const std::vector<std::pair<std::size_t, kit::Bytes>>& records) {
  ConversionCache cache;
  // The list has to go in first, since the records follow it in the body.
  cache.StartBody(list);
  for (const auto& [slot, record] : records) {
    // The position is taken before the record is added. With the 9-byte list "~Fonts:\r\n" the
    // first record sits at 8000 + 6 + 9 = 8015; if it is 122 bytes long, the next one sits at 8015
    // + 122 + 13 = 8150.
    cache.newSlots()[slot] = static_cast<std::uint32_t>(databak::kBodyOffset + cache.body().size());
    cache.body().insert(cache.body().end(), record.begin(), record.end());
    // Records carry planes behind the BMP; the restore must stop at the BMP's own length.
    cache.body().insert(cache.body().end(), 13, 0xEE);
  }
  return cache.Serialize(episode);
}

TEST(Restore, WritesEveryStoredFileUnderItsExportName) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  const kit::Bytes bmp5 = Record(122, 5), font5 = Record(40, 2), sprite = Record(30, 7), masked = Record(20, 9);
  // The slot decides both kind and number: 985 is 980 + 5 and becomes BMP0005, 25 is 20 + 5 and
  // becomes FON0005, and 1480 is the first sprite, SPR0000. Slot 150 holds a masked bitmap, which
  // gets no file.
  kit::test::WriteBytes(dir / "data.bak",
                        DataBak(14, "~Fonts:\r\n", {{985, bmp5}, {25, font5}, {1480, sprite}, {150, masked}}));
  fs::create_directory(dir / "backup");
  // An older file of the same name must be overwritten, and the existing lower case folder must be
  // used.
  kit::test::WriteText(dir / "backup" / "1BMP0005.BMP", "older");

  test::Run run = test::RunIn({"data.bak"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Restoring graphics from backup...done.\n");
  EXPECT_EQ(ReadBytes(dir / "backup" / "1BMP0005.BMP"), bmp5);
  EXPECT_EQ(ReadBytes(dir / "backup" / "1FON0005.BMP"), font5);
  EXPECT_EQ(ReadBytes(dir / "backup" / "1SPR0000.BMP"), sprite);
  EXPECT_EQ(ReadText(dir / "backup" / "LIST.TXT"), "~Fonts:\r\n");
  std::size_t files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir / "backup")) ++files;
  EXPECT_EQ(files, 4u) << "masked bitmaps are not restored";
}

TEST(Restore, CategoriesAndSkippedSlots) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  // These slots sit at the edges of their kinds: 59 is 40 + 19 and becomes TIL0019, 61 is 60 + 1
  // and becomes MSC0001, and 1979 is 1480 + 499 and becomes SPR0499. Slot 1985 lies past the
  // sprites and is skipped, so five records give four pictures.
  kit::Bytes file = DataBak(4, "", {{0, Record(8, 1)}, {59, Record(8, 2)}, {61, Record(8, 3)}, {1979, Record(8, 4)},
                                    {1985, Record(8, 5)}});
  kit::ByteWriter patched(file);
  patched.putU32At(1 * 4, 7999);  // below 8000: empty
  kit::test::WriteBytes(dir / "DATA.BAK", patched.take());
  ASSERT_EQ(test::RunIn({"DATA.BAK"}).status, 0);
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir / "BACKUP")) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"4EXT0000.BMP", "4MSC0001.BMP", "4SPR0499.BMP", "4TIL0019.BMP", "LIST.TXT"}));
}

TEST(Restore, DamagedBackupsStopWithAMessage) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::Bytes file = DataBak(4, "~X", {{985, Record(122, 5)}});
  kit::Bytes unsigned_ = file;
  unsigned_[7992] = 'X';
  kit::Bytes past = file;
  kit::ByteWriter w(past);
  // The slot now points into the 13 filler bytes at the end of the file. A length read there is
  // 0xEEEEEEEE, which reaches far past the end.
  w.putU32At(985 * 4, static_cast<std::uint32_t>(file.size() - 10));
  kit::Bytes huge = file;
  kit::ByteWriter h(huge);
  // A position this close to the 32-bit limit wraps when a little is added: 0xFFFFFFF0 + 16 is 0.
  // The range check must not be fooled by that.
  h.putU32At(985 * 4, 0xFFFFFFF0u);

  kit::test::WriteBytes(dir / "DATA.BAK", unsigned_);
  test::Run run = test::RunIn({"DATA.BAK"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, test::FatalFrame("DATA.BAK", {"This is an old version of LIST.TXT. I can't work with it. Please export",
                                                      "your graphics first, to create a new LIST.TXT, THEN import them."}));
  EXPECT_FALSE(fs::exists(dir / "BACKUP"));

  for (const kit::Bytes& damaged : {w.take(), h.take(), kit::Bytes(7996, 0)}) {
    kit::Bytes copy = damaged;
    // Cut off at 7996 bytes, the table lacks its last number, the episode. The signature fits
    // exactly in the last 4 bytes, so the file gets past that check and fails on its length.
    if (copy.size() == 7996) std::copy_n("QNDR", 4, copy.begin() + 7992);
    kit::test::WriteBytes(dir / "DATA.BAK", copy);
    run = test::RunIn({"DATA.BAK"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("ERROR WITH FILE DATA.BAK\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("File is damaged: file too short"), std::string::npos) << run.output;
  }
}

// Slots sharing one record would write it once per slot: a backup of a few kilobytes could
// fill gigabytes. The restore stops once the records it wrote pass the file's size.
TEST(Restore, OverlappingRecordsStopWithAMessage) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  kit::Bytes file = DataBak(4, "", {{0, Record(3000, 1)}});
  kit::ByteWriter w(file);
  const std::uint32_t record = kit::ByteReader(file, "DATA.BAK").u32At(0);
  // All 100 slots now share one record of 3000 bytes. Restoring them would write 300000 bytes from
  // a file of about 11000.
  for (std::size_t slot = 1; slot < 100; ++slot) w.putU32At(slot * 4, record);
  kit::test::WriteBytes(dir / "DATA.BAK", w.take());
  test::Run run = test::RunIn({"DATA.BAK"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("ERROR WITH FILE DATA.BAK\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("its records overlap"), std::string::npos) << run.output;
  // The backup is checked whole before anything is restored.
  EXPECT_FALSE(fs::exists(dir / "BACKUP"));
}

}  // namespace
}  // namespace vexilo
