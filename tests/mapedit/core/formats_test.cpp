/*
 * Checks the byte and text layouts the editor writes: its own map header, the C header with map
 * names and tile plane offsets, and the object module that wraps a binary file for a linker. Most
 * tests build their input in memory, run one writer and compare the result with literal bytes or
 * text, so a changed layout shows up as a failure. The object module tests share SplitRecords,
 * which cuts a module back into its records, and ByteSum, which checks their checksums. The last
 * test uses real files in a temporary folder, because its result codes depend on what is on disk.
 */
#include <gtest/gtest.h>

#include "mapedit/core/headerfile.h"
#include "mapedit/core/objmodule.h"
#include "mapedit/core/records.h"
#include "shared/files.h"
#include "tests/support/testsupport.h"

namespace qor5 {
namespace {

TEST(RecordsTest, EditorHeaderRoundTripsAndCorrectsIconRows) {
  EditorHeader h = EditorHeader::Empty();
  h.planeFlags = 7;
  h.tileSize = 2;
  h.tileInfo.planes = 1;
  h.tileInfo.offset[0] = 1096;
  h.tileInfo.name[0] = TextField<8>("Solid", false);
  h.mapOffset[4] = 8;
  h.headerLength[4] = 38;
  // 51 is the smallest value that gets corrected, so the check sits right on the limit of 50.
  h.iconRows = 51;
  kit::Bytes bytes = h.Serialize();
  ASSERT_EQ(bytes.size(), EditorHeader::kSize);
  // Bytes 292 and 293 hold the word 0xABCD with its low byte first, which pins both the place and
  // the byte order of that field.
  EXPECT_EQ(bytes[292], 0xCD);
  EXPECT_EQ(bytes[293], 0xAB);
  EditorHeader back = EditorHeader::Parse(kit::ByteReader(bytes, "MAPTHEAD.VN4"));
  EXPECT_EQ(back.iconRows, 4) << "icon rows above 50 become 4";
  EXPECT_EQ(back.mapOffset[4], 8);
  EXPECT_EQ(back.mapOffset[3], -1);
  EXPECT_EQ(FieldText(back.tileInfo.name[0]), "Solid");
  // Serialize writes the icon rows as they stand; the correction happens in Parse. Putting 51 back
  // must therefore give the first bytes again, which also shows that the other fields came
  // through.
  back.iconRows = 51;
  EXPECT_EQ(back.Serialize(), bytes);
}

// The header file of the documented example: maps in slots 0 and 2, two TILEINFO planes
// and one TILEINFOM plane with 16x16 tiles.
TEST(HeaderFileTest, WritesTheEnumerationAndOffsetDefinesByteForByte) {
  EditorHeader h = EditorHeader::Empty();
  h.tileSize = 2;
  // Slots 0 and 2 count as used because their offsets are set. Slot 1 keeps its empty mark and
  // becomes EMPTYMAP1, which holds its place so that BOSS_MAP gets the value 2.
  h.mapOffset[0] = 8;
  h.mapOffset[2] = 100;
  h.tileInfo.planes = 2;
  h.tileInfo.name[0] = TextField<8>("Solid", false);
  h.tileInfo.name[1] = TextField<8>("Anim", false);
  // Two masked planes show both links of the chain: the first starts where the last TILEINFO plane
  // ends, at ANIM+NUMTILE16, and the second follows it by NUMTILE16M.
  h.tileInfoM.planes = 2;
  h.tileInfoM.name[0] = TextField<8>("mSolid", false);
  h.tileInfoM.name[1] = TextField<8>("mAnim", false);
  std::array<std::string, kMapSlots> names;
  names[0] = "Level 1";
  names[2] = "Boss";
  // A name with its comma is padded to 25 characters so that the slot numbers line up:
  // "LEVEL_1_MAP," takes 12 and gets 13 spaces, "BOSS_MAP," takes 9 and gets 16.
  std::string expected =
      "///////////////////////////////////////\r\n"
      "//\r\n"
      "// QOR5 Map Header for VN4\r\n"
      "//\r\n"
      "///////////////////////////////////////\r\n"
      "\r\n//\r\n// Map Names\r\n//\r\ntypedef enum {\r\n"
      "\t\tLEVEL_1_MAP,             // 0\r\n"
      "\t\tEMPTYMAP1,\r\n"
      "\t\tBOSS_MAP,                // 2\r\n"
      "\t\tLASTMAP\r\n\t     } mapnames;\r\n"
      "\r\n//\r\n// TILEINFO offsets\r\n//\r\n"
      "#define SOLID\t\t402\r\n"
      "#define ANIM\t\t(SOLID+NUMTILE16)\r\n"
      "\r\n//\r\n// TILEINFOM offsets\r\n//\r\n"
      "#define MSOLID\t\t(ANIM+NUMTILE16)\r\n"
      "#define MANIM\t\t(MSOLID+NUMTILE16M)\r\n";
  EXPECT_EQ(HeaderFileText(h, names, "VN4"), expected);
}

TEST(HeaderFileTest, PadsLongNamesAndPlacesTheFirstMaskedPlaneAt402WithoutTileInfo) {
  EditorHeader h = EditorHeader::Empty();
  h.tileSize = 1;
  h.mapOffset[1] = 8;
  h.tileInfoM.planes = 1;
  h.tileInfoM.name[0] = TextField<8>("Front", false);
  std::array<std::string, kMapSlots> names;
  names[1] = "fifteen chars!!";
  std::string text = HeaderFileText(h, names, "ABC");
  // Fifteen characters, _MAP and the comma make 20, which leaves 5 spaces before the slot number.
  EXPECT_NE(text.find("\t\tEMPTYMAP0,\r\n\t\tFIFTEEN_CHARS!!_MAP,     // 1\r\n\t\tLASTMAP"), std::string::npos);
  EXPECT_EQ(text.find("EMPTYMAP2"), std::string::npos) << "empty slots after the last map are left out";
  EXPECT_NE(text.find("#define FRONT\t\t402\r\n"), std::string::npos);
  // The TILEINFOM heading cannot match this text, because its M stands before the blank.
  EXPECT_EQ(text.find("TILEINFO offsets"), std::string::npos);
}

struct Record {
  std::uint8_t type;
  kit::Bytes bytes;
};

// A record is a type byte, a 16-bit length and that many bytes, the checksum among them, so the
// next record starts length + 3 further on. Even a length of 0 moves the loop forward.
std::vector<Record> SplitRecords(const kit::Bytes& module) {
  std::vector<Record> records;
  kit::ByteReader in(module, "OBJ");
  for (std::size_t at = 0; at < module.size();) {
    std::size_t length = in.u16At(at + 1);
    auto b = in.bytesAt(at, length + 3);
    records.push_back({module[at], kit::Bytes(b.begin(), b.end())});
    at += length + 3;
  }
  return records;
}

// The last byte of a checked record is chosen so that its bytes add up to a multiple of 256. The
// closing record shows it: 0x8A + 0x02 + 0x74 = 256.
int ByteSum(const kit::Bytes& b) {
  int sum = 0;
  for (auto x : b) sum += x;
  return sum % 256;
}

TEST(ObjectModuleTest, MapHeaderModuleHasTheDocumentedRecords) {
  kit::Bytes data(402);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  kit::Bytes module = BuildObjectModule(data, "MTEMP.TMP", "_maphead", 2, "MapHeader");
  ASSERT_EQ(module.size(), 530u);
  auto records = SplitRecords(module);
  std::vector<std::pair<std::uint8_t, std::size_t>> layout;
  for (const auto& r : records) layout.emplace_back(r.type, r.bytes.size());
  // The sizes follow from the contents. The data record has 3 bytes of type and length, 1 of
  // segment index, 2 of offset, the 402 data bytes and a checksum, 409 together; the seven records
  // add up to 530.
  EXPECT_EQ(layout, (std::vector<std::pair<std::uint8_t, std::size_t>>{
                        {0x80, 17}, {0x88, 18}, {0x96, 53}, {0x98, 10}, {0x90, 18}, {0xA0, 409}, {0x8A, 5}}));
  EXPECT_EQ(kit::ToString(std::span(records[0].bytes).subspan(4, 12)), "MTEMP.TMP   ");
  EXPECT_EQ(records[0].bytes.back(), 0);
  EXPECT_EQ(kit::ToString(std::span(records[1].bytes).subspan(5, 12)), "Zephlin v1.1");
  EXPECT_EQ(records[3].bytes[3], 0x60);
  EXPECT_EQ(records[3].bytes[4] | (records[3].bytes[5] << 8), 402);
  EXPECT_EQ(kit::ToString(std::span(records[4].bytes).subspan(6, 8)), "_maphead");
  EXPECT_EQ(kit::Bytes(records[5].bytes.begin() + 6, records[5].bytes.end() - 1), data);
  EXPECT_EQ(records[6].bytes, (kit::Bytes{0x8A, 0x02, 0x00, 0x00, 0x74}));
  // The loop starts at 1 because the first record carries a plain 0 in place of a checksum.
  for (std::size_t i = 1; i < records.size(); ++i) EXPECT_EQ(ByteSum(records[i].bytes), 0) << i;
}

TEST(ObjectModuleTest, SplitsDataIntoKilobyteRecordsAndDefinesTheGroupForNearKinds) {
  // Lists the data records of a module. Seven bytes of each are not data: type, length, segment
  // index, offset and checksum.
  auto ledata = [](const kit::Bytes& module) {
    std::vector<std::pair<std::size_t, std::size_t>> out;  // offset, data bytes
    for (const auto& r : SplitRecords(module))
      if (r.type == 0xA0) out.emplace_back(r.bytes[4] | (r.bytes[5] << 8), r.bytes.size() - 7);
    return out;
  };
  using V = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(ledata(BuildObjectModule(kit::Bytes(1024), "A", "_a", 2, "S")), (V{{0, 1024}}));
  EXPECT_EQ(ledata(BuildObjectModule(kit::Bytes(1025), "A", "_a", 2, "S")), (V{{0, 1024}, {1024, 1}}));
  kit::Bytes empty = BuildObjectModule(kit::Bytes{}, "A", "_a", 2, "S");
  EXPECT_EQ(ledata(empty), V{});
  // An empty source still yields a module with its segment, of length 0, and just the data records
  // are left out.
  EXPECT_EQ(SplitRecords(empty)[3].bytes[4], 0);

  auto near = SplitRecords(BuildObjectModule(kit::Bytes(10), "A", "_a", 0, ""));
  ASSERT_EQ(near[4].type, 0x9A);
  EXPECT_EQ(near[4].bytes, (kit::Bytes{0x9A, 0x04, 0x00, 0x01, 0xFF, 0x01, 0x61}));
  EXPECT_EQ(near[3].bytes[6], 2);  // segment "_DATA"

  // 64 KB exactly: the segment length is stated by the big bit.
  auto big = SplitRecords(BuildObjectModule(kit::Bytes(65536), "A", "_a", 2, "S"));
  // The 16-bit length field cannot hold 65536 and reads 0; bit 1 of the attribute byte, 0x62
  // against 0x60, tells this apart from an empty segment.
  EXPECT_EQ(big[3].bytes[3], 0x62);
  EXPECT_EQ(big[3].bytes[4] | (big[3].bytes[5] << 8), 0);
}

TEST(ObjectModuleTest, ReportsSourcesItCannotConvertAndWritesNothing) {
  kit::test::TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  EXPECT_EQ(WriteObjectModule("MTEMP.TMP", "X.OBJ", "_maphead", 2, "MapHeader"), kObjectSourceMissing);
  // One byte more than the 65536 that still fit in a segment.
  kit::WriteFile("BIG.TMP", kit::Bytes(65537));
  EXPECT_EQ(WriteObjectModule("BIG.TMP", "X.OBJ", "_maphead", 2, "MapHeader"), kObjectSourceTooLong);
  kit::WriteFile("MTEMP.TMP", kit::Bytes(402));
  EXPECT_EQ(WriteObjectModule("MTEMP.TMP", "X.OBJ", "_maphead", 3, "MapHeader"), kObjectBadArgument);
  EXPECT_EQ(WriteObjectModule("MTEMP.TMP", "X.OBJ", "", 2, "MapHeader"), kObjectBadArgument);
  // A name in an object module is preceded by a one-byte length, so 255 characters is the most it
  // can have.
  EXPECT_EQ(WriteObjectModule("MTEMP.TMP", "X.OBJ", "_maphead", 2, std::string(256, 'S')), kObjectBadArgument);
  EXPECT_FALSE(kit::FileExists("X.OBJ"));
  EXPECT_EQ(WriteObjectModule("MTEMP.TMP", "X.OBJ", "_maphead", 2, "MapHeader"), kObjectWritten);
  EXPECT_EQ(kit::ReadFile("X.OBJ").size(), 530u);
}

}  // namespace
}  // namespace qor5
