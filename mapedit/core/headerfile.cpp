/*
 * Builds the C header text as one string with plain LF line ends, then puts a CR before each LF in
 * a last pass. The map enumeration comes from the slots in use, and the tile info defines form a
 * chain in which a plane's offset is the previous plane's symbol plus a tile count.
 */
#include "mapedit/core/headerfile.h"

#include "shared/dosname.h"

namespace qor5 {

namespace {

std::string PlaneSymbol(const TileInfoDirectory& d, int plane) {
  return kit::dos::Upper(FieldText(d.name[static_cast<std::size_t>(plane)]));
}

// Tile-count symbols by tile size; a size outside 1..3 (not one the editor creates) is
// written as the 16x16 pair rather than left out.
std::string TileSymbol(std::uint16_t tileSize, bool masked) {
  static constexpr const char* kBase[] = {"NUMTILE8", "NUMTILE16", "NUMTILE32"};
  // Size 1 gives NUMTILE8 and 3 gives NUMTILE32, while 0 or 7 falls back to index 1, NUMTILE16.
  std::string s = kBase[tileSize >= 1 && tileSize <= 3 ? tileSize - 1 : 1];
  return masked ? s + "M" : s;
}

}  // namespace

std::string HeaderFileName(std::string_view ext) { return "MAPS" + std::string(ext) + ".H"; }

std::string HeaderFileText(const EditorHeader& header, const std::array<std::string, kMapSlots>& names,
                           std::string_view ext) {
  std::string t;
  t += "///////////////////////////////////////\n";
  t += "//\n";
  t += "// QOR5 Map Header for " + std::string(ext) + "\n";
  t += "//\n";
  t += "///////////////////////////////////////\n";

  // With no slot in use this stays 99, and the loop below writes EMPTYMAP0 to EMPTYMAP98 before
  // LASTMAP.
  int last = 99;
  for (int i = kMapSlots - 1; i >= 0; --i)
    if (header.SlotUsed(i)) {
      last = i;
      break;
    }

  t += "\n//\n// Map Names\n//\ntypedef enum {\n";
  for (int i = 0; i < kMapSlots; ++i) {
    if (header.SlotUsed(i)) {
      std::string entry = names[static_cast<std::size_t>(i)] + "_MAP";
      // Blanks are replaced before the padding is added, so "ARENA 1" becomes "ARENA_1_MAP," and
      // the blanks that fill it up to 25 characters stay blanks.
      for (auto& c : entry)
        if (c == ' ') c = '_';
      entry += ",";
      if (entry.size() < 25) entry.resize(25, ' ');
      t += "\t\t" + kit::dos::Upper(entry) + "// " + std::to_string(i) + "\n";
    } else if (i < last) {
      // Placeholders keep the enumeration values equal to the slot numbers: with slots 0 and 2 in
      // use, EMPTYMAP1 makes the next map's name 2.
      t += "\t\tEMPTYMAP" + std::to_string(i) + ",\n";
    }
  }
  t += "\t\tLASTMAP\n\t     } mapnames;\n";

  const auto& ti = header.tileInfo;
  const auto& tm = header.tileInfoM;
  if (ti.planes > 0) {
    t += "\n//\n// TILEINFO offsets\n//\n";
    t += "#define " + PlaneSymbol(ti, 0) + "\t\t402\n";
    for (int k = 1; k < ti.planes; ++k)
      t += "#define " + PlaneSymbol(ti, k) + "\t\t(" + PlaneSymbol(ti, k - 1) + "+" +
           TileSymbol(header.tileSize, false) + ")\n";
  }
  if (tm.planes > 0) {
    t += "\n//\n// TILEINFOM offsets\n//\n";
    // The first masked plane follows the last TILEINFO plane, or sits at 402 when there is none.
    if (ti.planes > 0)
      t += "#define " + PlaneSymbol(tm, 0) + "\t\t(" + PlaneSymbol(ti, ti.planes - 1) + "+" +
           TileSymbol(header.tileSize, false) + ")\n";
    else
      t += "#define " + PlaneSymbol(tm, 0) + "\t\t402\n";
    for (int k = 1; k < tm.planes; ++k)
      t += "#define " + PlaneSymbol(tm, k) + "\t\t(" + PlaneSymbol(tm, k - 1) + "+" +
           TileSymbol(header.tileSize, true) + ")\n";
  }

  std::string crlf;
  crlf.reserve(t.size() + 200);
  for (char c : t) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

}  // namespace qor5
