#pragma once
// The compressed map file GAMEMAPS.ext for a game's release: every map's planes coded a
// second time with TorvicizePlane, its game header MTEMP.TMP (offsets into GAMEMAPS, 0 for an
// empty slot) and that header as the object module ext + "MHEAD.OBJ". Also the reader that
// decodes GAMEMAPS back into planes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mapedit/core/mapfiles.h"
#include "mapedit/core/records.h"
#include "mapedit/core/torvicize.h"
#include "shared/bytes.h"

namespace qor5 {

inline constexpr char kGameHeaderTempName[] = "MTEMP.TMP";

std::string GameMapsName(std::string_view ext, std::string_view folder = {});
std::string HeaderObjectName(std::string_view ext, std::string_view folder = {});

// The screen's part of a compression run: the slot shown in the message box, and the
// progress character and escape key of TorvicizeProgress.
class TorvicizeHooks : public TorvicizeProgress {
 public:
  virtual void ShowSlot(int slot) { (void)slot; }
};

struct TorvicizeResult {
  bool escaped = false;
  std::string executable;  // the released game's executable that got the new map header, if any
  std::size_t headerAt = 0;  // where in it
  std::array<bool, kMapSlots> used{};
  std::array<std::int32_t, kMapSlots> size{};  // compressed size of each used slot
  std::array<std::string, kMapSlots> names;
};

// The compressed files of a project, in memory: GAMEMAPS.ext and its game header MTEMP.TMP.
struct CompressedMaps {
  TorvicizeResult result;
  kit::Bytes gameMaps;
  kit::Bytes gameHeader;
};
// Compresses every map the project's header lists from `mapTemp`, the contents of its MAPTEMP
// file. After an escape only result.escaped is set.
CompressedMaps CompressMaps(const MapProject& project, std::span<const std::uint8_t> mapTemp, TorvicizeHooks* hooks);

// Reads every map from the MAPTEMP file (not the cache) and writes GAMEMAPS.ext, MTEMP.TMP
// and the object module, the three in one commit. In a project of a released game whose map
// header lives in its executable (game_release.h) the commit also writes the new RLEW tag and
// offsets into the executable, which is checked before anything is compressed. After an
// escape or a refusal nothing is written and the old files stay.
TorvicizeResult TorvicizeProjectFiles(const MapProject& project, TorvicizeHooks* hooks);

// The table of compressed lengths, as printed (without the closing form feed).
std::string LengthReport(std::string_view ext, const TorvicizeResult& result);

// The whole "Torvicize Maps" command; the dialogs, the sound and the printer are the UI's. The
// current map is saved first (when modified) and stays in memory; a save or compression that
// fails throws with the map as it was and the old compressed files in place.
class TorvicizeUi : public TorvicizeHooks {
 public:
  virtual void ShowBox(std::string_view text) = 0;  // without button, until CloseBox
  virtual void CloseBox() = 0;
  virtual void PlayFinishSound() = 0;
  virtual bool AskYesNo(std::string_view question) = 0;
  virtual void ShowMessage(std::string_view text, std::string_view button) = 0;
  virtual void Print(std::string_view text) = 0;
};
TorvicizeResult TorvicizeMaps(MapProject& project, TorvicizeUi& ui);

// The ten tones of the finishing sound, in hertz; each plays for 5 ms.
std::array<int, 10> FinishToneFrequencies();

// A map as GAMEMAPS stores it: where its record is, the record (plane starts as in GAMEMAPS),
// per present plane the stored bytes (the u16 length of its RLEW form, then the tokens) and
// the RLEW form they decode to (the plane's byte size, then its RLEW words, exactly as MAPTEMP
// keeps a plane), and the planes that form expands to. Absent planes are empty.
struct StoredMap {
  std::size_t offset = 0;
  MapHeaderRecord record;
  std::array<std::span<const std::uint8_t>, kPlaneCount> stored;  // inside the reader's data
  std::array<kit::Bytes, kPlaneCount> rlewForm;
  MapData map;
};

// Reads maps out of GAMEMAPS with the offsets of a game header.
class GameMapsReader {
 public:
  GameMapsReader(kit::Bytes gameMaps, std::string fileName, const GameHeader& header);
  // Reads GAMEMAPS and the first 402 bytes of a game header file (MTEMP.TMP).
  static GameMapsReader Load(std::string_view gameMapsName, std::string_view headerName);

  // Offsets of 0 and -1 both mark an empty slot.
  bool SlotUsed(int slot) const;
  // The slot's record and planes as stored, each plane's tokens decoded and its RLEW form
  // expanded through DecodeStoredMap: a record or plane outside the file, tokens that do not
  // decode to the stated length, or a map DecodeStoredMap refuses are FormatErrors naming the
  // file.
  StoredMap ReadStoredMap(int slot) const;
  // The slot's record (plane starts as in GAMEMAPS) and its decoded planes; a plane is
  // empty when the record has none.
  MapData ReadMap(int slot) const;
  const kit::Bytes& data() const { return data_; }
  const GameHeader& header() const { return header_; }

 private:
  kit::Bytes data_;
  std::string fileName_;
  GameHeader header_;
};

// Where a game header (the u16 RLEW tag and 100 i32 map offsets) lies inside `executable`:
// the first place from byte `from` on at which every offset is 0, -1 or the start of a
// plausible map record in `gameMaps` (inside the file, of 1 to 32768 cells, its planes inside
// the file), and at least one offset is such a start. Nothing when there is none.
std::optional<std::size_t> FindGameHeaderInExecutable(std::span<const std::uint8_t> executable,
                                                      std::span<const std::uint8_t> gameMaps, std::size_t from = 0);

// Whether the 402 bytes at `at` of `executable` are such a game header for `gameMaps`.
bool HoldsGameHeaderAt(std::span<const std::uint8_t> executable, std::size_t at,
                       std::span<const std::uint8_t> gameMaps);

}  // namespace qor5
