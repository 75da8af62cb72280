/*
 * Converts the project settings and the launch hand-over between file bytes and structs, and
 * builds the names of the files that hold them. Parse and Serialize walk the same layout field by
 * field, so a change to one needs the same change in the other and in the size constants. The two
 * readers treat bad input differently: a damaged settings file throws, while a damaged hand-over
 * comes back as a message so that the start can go on. Saving puts the backup and the new record
 * into one set, which the caller's MapFileSystem commits.
 */
#include "mapedit/core/project_info.h"

#include <algorithm>
#include <stdexcept>

#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/shown_name.h"

namespace qor5 {

namespace {

// Each offset follows from the field before it: 40 + 64 = 104, 104 + 14 = 118, 118 + 1 = 119, and
// 119 + 64 = 183, which is kSize.
constexpr std::size_t kParmsAt = 40, kLaunchNameAt = 104, kBackgroundAt = 118, kImportFolderAt = 119;
constexpr std::uint16_t kLargestVideoMode = 3, kLargestTileSize = 3;

// A text field read as stored, its last byte forced to be the terminator so that a field
// written without one never runs into the next.
template <std::size_t N>
void ReadField(const kit::ByteReader& in, std::size_t at, std::array<std::uint8_t, N>& field) {
  auto b = in.bytesAt(at, N);
  std::copy(b.begin(), b.end(), field.begin());
  field[N - 1] = 0;
}

template <std::size_t N>
bool SetField(std::array<std::uint8_t, N>& field, std::string_view text) {
  field = TextField<N>(text, true);
  // The last byte belongs to the terminator, so a 14-byte field takes 13 characters; a text of 14
  // is reported as cut.
  return text.size() > N - 1;
}

// The file's own name, without its folder, as the one-line messages give it.
std::string LastComponent(const std::string& name) {
  const auto parts = kit::dos::Split(name).parts;
  return parts.empty() ? name : parts.back();
}

}  // namespace

ProjectInfo ProjectInfo::Parse(const kit::ByteReader& in) {
  // Checking the whole record first lets the fixed offsets below be read without a test of their
  // own.
  in.require(0, kSize, "the project settings");
  ProjectInfo p;
  p.mapSlot = in.u16At(0);
  p.videoMode = in.u16At(2);
  p.launchHomeX = in.u16At(4);
  p.launchHomeY = in.u16At(6);
  p.tileSize = in.u16At(8);
  // The file keeps three separate arrays, not one record per family: handles at 10, 12, 14, sizes
  // at 16, 20, 24 and offset tables at 28, 30, 32.
  for (std::size_t f = 0; f < kGraphicsFamilies; ++f) {
    p.graphicsHandle[f] = in.u16At(10 + 2 * f);
    p.graphicsBytes[f] = in.s32At(16 + 4 * f);
    p.offsetTableHandle[f] = in.u16At(28 + 2 * f);
  }
  p.launchIcon = in.u8At(34);
  p.planeSwitches = in.u8At(35);
  p.scrollX = in.u16At(36);
  p.scrollY = in.u16At(38);
  ReadField(in, kParmsAt, p.parms);
  ReadField(in, kLaunchNameAt, p.launchName);
  p.backgroundColour = in.u8At(kBackgroundAt);
  if (p.backgroundColour > kLargestBackground) p.backgroundColour = kDefaultBackground;
  ReadField(in, kImportFolderAt, p.importFolder);
  // A file of 183 bytes with a home leaves the target fields 0, so HasLaunchTarget is false and
  // the icon has to be searched for in the map.
  if (p.HasLaunchHome() && in.has(kSize, kSizeDuringLaunch - kSize)) {
    p.launchToX = in.u16At(kSize);
    p.launchToY = in.u16At(kSize + 2);
    p.launchToValue = in.u16At(kSize + 4);
  }
  if (p.videoMode > kLargestVideoMode)
    throw kit::FormatError(in.fileName(), "the video mode " + std::to_string(p.videoMode) + " is not 0 to 3");
  // Size 0 passes, since it stands for a project whose tile size is not chosen yet.
  if (p.tileSize > kLargestTileSize)
    throw kit::FormatError(in.fileName(), "the tile size " + std::to_string(p.tileSize) + " is not 0 to 3");
  return p;
}

kit::Bytes ProjectInfo::Serialize() const {
  kit::ByteWriter out;
  out.appendU16(mapSlot);
  out.appendU16(videoMode);
  out.appendU16(launchHomeX);
  out.appendU16(launchHomeY);
  out.appendU16(tileSize);
  for (auto h : graphicsHandle) out.appendU16(h);
  for (auto b : graphicsBytes) out.appendU32(static_cast<std::uint32_t>(b));
  for (auto h : offsetTableHandle) out.appendU16(h);
  out.appendU8(launchIcon);
  out.appendU8(planeSwitches);
  out.appendU16(scrollX);
  out.appendU16(scrollY);
  out.appendBytes(parms);
  out.appendBytes(launchName);
  out.appendU8(backgroundColour);
  out.appendBytes(importFolder);
  // This is the condition Parse tests, giving 189 bytes with a home and 183 without; once
  // ClearLaunchHome has run, the next save drops the six bytes.
  if (HasLaunchHome()) {
    out.appendU16(launchToX);
    out.appendU16(launchToY);
    out.appendU16(launchToValue);
  }
  return out.take();
}

bool ProjectInfo::SetParms(std::string_view text) { return SetField(parms, text); }
bool ProjectInfo::SetLaunchName(std::string_view text) { return SetField(launchName, text); }
bool ProjectInfo::SetImportFolder(std::string_view text) { return SetField(importFolder, text); }

// The offset table handles, from offset 28 on, keep their values.
void ProjectInfo::ForgetKeptGraphics() {
  graphicsHandle.fill(0);
  graphicsBytes.fill(0);
}

char FamilyLetter(int family) {
  static constexpr char kLetters[kGraphicsFamilies] = {'C', 'E', 'V'};
  // Clamping keeps the index inside the table: -1 gives C and 7 gives V.
  return kLetters[static_cast<std::size_t>(std::clamp(family, 0, kGraphicsFamilies - 1))];
}

std::optional<int> LetterFamily(char letter) {
  switch (letter) {
    case 'C': return kCgaFamily;
    case 'E': return kEgaFamily;
    case 'V': return kVgaFamily;
    default: return std::nullopt;
  }
}

int LetterVideoMode(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'V': return 3;
    default: return 1;
  }
}

// Returns only C, E or V, which VideoModeFamily relies on when it dereferences LetterFamily
// unchecked. Mode 2 does not survive the way there and back: it gives E, and E gives mode 1.
char VideoModeLetter(int mode) {
  switch (mode) {
    case 0: return 'C';
    case 3: return 'V';
    default: return 'E';
  }
}

ProjectFileNames ProjectFileNames::For(std::string_view folder, std::string_view ext, char letter) {
  ProjectFileNames n;
  n.folder = std::string(folder);
  n.ext = std::string(ext);
  n.letter = letter;
  // The folder is joined as it stands, so it must bring its own separator: "maps\" with "ABC" and
  // letter E gives "maps\QORINFO.ABC" and "maps\GFXINFOE.ABC".
  n.qorinfo = n.folder + "QORINFO." + n.ext;
  n.gfxinfo = n.folder + "GFXINFO" + std::string(1, letter) + "." + n.ext;
  n.handOver = n.folder + "QORINFO.TMP";
  return n;
}

ProjectInfo LoadProjectInfoFile(const std::string& name) {
  auto file = kit::ReadFileIfExists(name);
  if (!file) return ProjectInfo::New();
  return ProjectInfo::Parse(kit::ByteReader(*file, name));
}

void SaveProjectInfoFile(const std::string& name, const ProjectInfo& info, MapFileSystem& files) {
  kit::FileSet set(FolderOfName(name));
  AddBackup(name, set);
  set.Add(name, info.Serialize());
  files.Commit(set);
}

GfxInfo LoadGfxInfo(const std::string& name) {
  kit::Bytes file = kit::ReadFile(name);
  return GfxInfo::Parse(kit::ByteReader(file, name));
}

std::string LoadErrorText(std::string_view name) { return "Error loading file " + std::string(name); }

bool IsProjectExtension(std::string_view ext) {
  if (ext.empty() || ext.size() > 3) return false;
  for (char c : ext) {
    auto u = static_cast<unsigned char>(c);
    // The unsigned value makes the first test mean control characters and the blank only; as a
    // signed char, 0x80 would be negative and refused with them.
    if (u <= ' ' || u == 0x7F || std::string_view("*?.\\/:<>|\"+,;=[]").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

kit::Bytes HandOver::Serialize() const {
  // Must come before the padding below, where 4 - ext.size() would wrap round for an extension
  // longer than four characters. "AB" is written as two letters and two zeros, 6 bytes in all with
  // the mode.
  if (!IsProjectExtension(ext)) throw std::invalid_argument("not a project extension: " + ext);
  kit::ByteWriter out;
  out.appendU16(videoMode);
  out.appendString(ext);
  out.appendZeros(4 - ext.size());
  return out.take();
}

HandOverRead ParseHandOver(std::span<const std::uint8_t> file, const std::string& name) {
  HandOverRead r;
  const std::string shortName = LastComponent(name);
  if (file.size() < HandOver::kSize) {
    r.message = shortName + " is too short (" + std::to_string(file.size()) + " of 6 bytes); starting normally.";
    return r;
  }
  kit::ByteReader in(file, name);
  HandOver h;
  h.videoMode = in.u16At(0);
  h.ext = FieldText(in.bytesAt(2, 4));
  // Byte 5 is the last of the four extension bytes; only a zero there proves that the text ended
  // within its field.
  bool terminated = in.u8At(5) == 0;
  if (h.videoMode > kLargestVideoMode || !terminated || !IsProjectExtension(kit::dos::Upper(h.ext))) {
    // Only three extension bytes are shown, because in a damaged file the fourth need not be a
    // terminator.
    r.message = shortName + " is damaged (video mode " + std::to_string(h.videoMode) + ", extension \"" +
                kit::ShownName(FieldText(in.bytesAt(2, 3))) + "\"); starting normally.";
    return r;
  }
  h.ext = kit::dos::Upper(h.ext);
  r.handOver = h;
  return r;
}

HandOverRead TakeHandOver(const std::string& name) {
  auto file = kit::ReadFileIfExists(name);
  if (!file) {
    HandOverRead r;
    r.message = "No " + LastComponent(name) + " was left by a launch; starting normally.";
    return r;
  }
  // The bytes are already in memory, so deleting before parsing means that a damaged hand-over is
  // not met again at the next start.
  kit::RemoveFile(name);
  return ParseHandOver(*file, name);
}

void WriteHandOver(const std::string& name, const HandOver& handOver) { kit::WriteFile(name, handOver.Serialize()); }

}  // namespace qor5
