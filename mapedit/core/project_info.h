#pragma once
// The project's settings and the files that carry them between runs:
//   QORINFO.ext   ProjectInfo, 183 bytes: the map and view last used, the video mode, the
//                 tile size, the graphics kept in extended memory across a launch, the
//                 launch settings, the background colour and the import folder;
//   QORINFO.TMP   the hand-over of a launch: the video mode and the project extension;
//   GFXINFO?.ext  the tile counts and first chunks the tile grabber wrote for a graphics
//                 letter (the GfxInfo record).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "shared/bytes.h"

namespace qor5 {

// The graphics families, in the order of the settings' handle fields; each has its letter
// ("C", "E", "V") in the names of its archive files.
inline constexpr int kGraphicsFamilies = 3;
enum GraphicsFamily : int { kCgaFamily = 0, kEgaFamily = 1, kVgaFamily = 2 };

// Plane switches of the settings byte at offset 35.
namespace plane_switch {
constexpr std::uint8_t kBackgroundActive = 0x40;
constexpr std::uint8_t kForegroundActive = 0x20;
constexpr std::uint8_t kInfoActive = 0x10;
constexpr std::uint8_t kBackgroundVisible = 0x04;
constexpr std::uint8_t kForegroundVisible = 0x02;
constexpr std::uint8_t kInfoVisible = 0x01;
constexpr std::uint8_t kNewProject = 0x27;
}  // namespace plane_switch

// While a launch that moved the launch icon is under way, offsets 4 and 6 hold the column and
// row the icon was taken from; both 0 means none. So that the cell 0,0 can be recorded as
// well, the editor writes the column with bit 15 set, which no column has (a map is at most
// 32768 cells wide); a column and row written without the bit (not both 0) are read as well.
// The cell the icon was put at and the value it held before follow the 183 bytes of the
// record (offsets 183, 185, 187: column with bit 15 set, row, value); a file has these 6
// bytes only while such a launch is under way, so that the return puts back exactly what was
// there even when the icon's value is in other cells too.
inline constexpr std::uint16_t kLaunchHomeRecorded = 0x8000;

struct ProjectInfo {
  static constexpr std::size_t kSize = 183;
  static constexpr std::size_t kSizeDuringLaunch = kSize + 6;
  // A background colour above this on load becomes kDefaultBackground.
  static constexpr std::uint8_t kLargestBackground = 16;
  static constexpr std::uint8_t kDefaultBackground = 4;

  std::uint16_t mapSlot = 0;       // 0: the map last edited
  std::uint16_t videoMode = 0;     // 2: 0 CGA, 1 EGA, 2 640 x 480, 3 VGA
  std::uint16_t launchHomeX = 0;   // 4, 6: where the launch icon was taken from during a
  std::uint16_t launchHomeY = 0;   //       launch (both 0 otherwise; kLaunchHomeRecorded)
  std::uint16_t tileSize = 0;      // 8: 1 8x8, 2 16x16, 3 32x32, 0 until chosen
  std::array<std::uint16_t, kGraphicsFamilies> graphicsHandle{};     // 10: kept tile graphics
  std::array<std::int32_t, kGraphicsFamilies> graphicsBytes{};       // 16: their sizes
  std::array<std::uint16_t, kGraphicsFamilies> offsetTableHandle{};  // 28: their offset tables
  std::uint8_t launchIcon = 0;     // 34: the info value of the player's start (0 = none)
  std::uint8_t planeSwitches = plane_switch::kNewProject;  // 35
  std::uint16_t scrollX = 0;       // 36: first visible column
  std::uint16_t scrollY = 0;       // 38: first visible row
  std::array<std::uint8_t, 64> parms{};        // 40: zero-terminated
  std::array<std::uint8_t, 14> launchName{};   // 104: zero-terminated
  std::uint8_t backgroundColour = 0;           // 118
  std::array<std::uint8_t, 64> importFolder{}; // 119: zero-terminated, ends in "\" (empty = here)
  std::uint16_t launchToX = 0;     // 183, 185, 187 (while a launch is under way): the cell the
  std::uint16_t launchToY = 0;     //   launch icon was put at (kLaunchHomeRecorded) and the
  std::uint16_t launchToValue = 0; //   info value that cell held before

  // The settings of a project without QORINFO: all zero but the plane switches.
  static ProjectInfo New() { return ProjectInfo{}; }
  // The first 183 bytes of `in` field by field (and the launch's 6 bytes after them when the
  // file has them and records a launch home); a shorter file is a FormatError naming it.
  // The text fields keep their last byte as terminator, a video mode or tile size out of
  // range is a FormatError, and a background colour above 16 becomes 4.
  static ProjectInfo Parse(const kit::ByteReader& in);
  kit::Bytes Serialize() const;

  std::string Parms() const { return FieldText(parms); }
  std::string LaunchName() const { return FieldText(launchName); }
  std::string ImportFolder() const { return FieldText(importFolder); }
  // Each keeps the field terminated: true when `text` had to be cut.
  bool SetParms(std::string_view text);
  bool SetLaunchName(std::string_view text);
  bool SetImportFolder(std::string_view text);

  // The launch icon's home cell of a launch under way.
  bool HasLaunchHome() const { return launchHomeX != 0 || launchHomeY != 0; }
  std::uint16_t LaunchHomeColumn() const { return launchHomeX & static_cast<std::uint16_t>(~kLaunchHomeRecorded); }
  std::uint16_t LaunchHomeRow() const { return launchHomeY; }
  void SetLaunchHome(std::uint16_t column, std::uint16_t row) {
    launchHomeX = static_cast<std::uint16_t>(column | kLaunchHomeRecorded);
    launchHomeY = row;
  }
  // The cell the launch put the icon at, and what that cell held before; recorded only with a
  // launch home (a file of an earlier version has a home without it).
  bool HasLaunchTarget() const { return HasLaunchHome() && (launchToX & kLaunchHomeRecorded); }
  std::uint16_t LaunchTargetColumn() const { return launchToX & static_cast<std::uint16_t>(~kLaunchHomeRecorded); }
  std::uint16_t LaunchTargetRow() const { return launchToY; }
  void SetLaunchTarget(std::uint16_t column, std::uint16_t row, std::uint16_t valueBefore) {
    launchToX = static_cast<std::uint16_t>(column | kLaunchHomeRecorded);
    launchToY = row;
    launchToValue = valueBefore;
  }
  void ClearLaunchHome() { launchHomeX = launchHomeY = launchToX = launchToY = launchToValue = 0; }

  // Graphics handles and sizes (offsets 10..27) cleared: nothing survives the run.
  void ForgetKeptGraphics();

  bool operator==(const ProjectInfo&) const = default;
};

// The letter of a graphics family and back; LetterFamily of anything else is nothing.
char FamilyLetter(int family);
std::optional<int> LetterFamily(char letter);
// The video mode a graphics letter selects: C 0, E 1, V 3.
int LetterVideoMode(char letter);
// The letter a video mode uses: 0 C, 1 and 2 E, 3 V; any other mode (a damaged hand-over
// file's) E, as the editor's default mode is.
char VideoModeLetter(int mode);
inline int VideoModeFamily(int mode) { return *LetterFamily(VideoModeLetter(mode)); }

// The names of a project's settings files in `folder` (empty = the current one, else ending
// in "\" or "/").
struct ProjectFileNames {
  std::string folder, ext;
  char letter = 'E';
  std::string qorinfo;    // QORINFO.ext
  std::string gfxinfo;    // GFXINFO + letter + .ext
  std::string handOver;   // QORINFO.TMP
  static ProjectFileNames For(std::string_view folder, std::string_view ext, char letter);
};

// QORINFO.ext, or the settings of a new project when the file does not exist. A short or
// damaged file is a FormatError naming it.
ProjectInfo LoadProjectInfoFile(const std::string& name);
// Writes the 183 bytes and a backup of the old file (QORINFO.BAK), both in one commit.
void SaveProjectInfoFile(const std::string& name, const ProjectInfo& info, MapFileSystem& files);

// GFXINFO?.ext. A missing file is a kit::FileError (the editor quits with LoadErrorText), a
// short one a FormatError naming it.
GfxInfo LoadGfxInfo(const std::string& name);
// "Error loading file " + name: the editor's fatal message for a file it must have.
std::string LoadErrorText(std::string_view name);

// QORINFO.TMP: written just before a launch, read and deleted by the next start with LAUNCH.
struct HandOver {
  static constexpr std::size_t kSize = 6;
  std::uint16_t videoMode = 1;
  std::string ext;  // one to three characters

  kit::Bytes Serialize() const;
};
// What the next start finds. A missing, short or damaged file leaves `handOver` empty and
// `message` says what was wrong (one line, ending in "starting normally."), so that the
// editor can start as without LAUNCH.
struct HandOverRead {
  std::optional<HandOver> handOver;
  std::string message;
};
HandOverRead ParseHandOver(std::span<const std::uint8_t> file, const std::string& name);
// Reads the file and deletes it, whatever it held.
HandOverRead TakeHandOver(const std::string& name);
void WriteHandOver(const std::string& name, const HandOver& handOver);

// True for an extension a project can have: one to three characters that a DOS file name
// may hold (no wildcard, separator, point or blank).
bool IsProjectExtension(std::string_view ext);

}  // namespace qor5
