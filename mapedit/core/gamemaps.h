#pragma once
// The compressed map file GAMEMAPS.ext for a game's release: every map's planes coded a
// second time with TorvicizePlane, its game header MTEMP.TMP (offsets into GAMEMAPS, 0 for an
// empty slot) and that header as the object module ext + "MHEAD.OBJ". Also the reader that
// decodes GAMEMAPS back into planes.

#include <array>
#include <cstdint>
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
  std::array<bool, kMapSlots> used{};
  std::array<std::int32_t, kMapSlots> size{};  // compressed size of each used slot
  std::array<std::string, kMapSlots> names;
};

// Reads every map from the MAPTEMP file (not the cache) and writes GAMEMAPS.ext, MTEMP.TMP
// and the object module, the three in one commit. After an escape nothing is written and the
// old files stay.
TorvicizeResult TorvicizeProjectFiles(const MapProject& project, TorvicizeHooks* hooks);

// The table of compressed lengths, as printed (without the closing form feed).
std::string LengthReport(std::string_view ext, const TorvicizeResult& result);

// The whole "Torvicize Maps" command; the dialogs, the sound and the printer are the UI's.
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

// Reads maps out of GAMEMAPS with the offsets of a game header.
class GameMapsReader {
 public:
  GameMapsReader(kit::Bytes gameMaps, std::string fileName, const GameHeader& header);
  // Reads GAMEMAPS and the first 402 bytes of a game header file (MTEMP.TMP).
  static GameMapsReader Load(std::string_view gameMapsName, std::string_view headerName);

  bool SlotUsed(int slot) const;
  // The slot's record (plane starts as in GAMEMAPS) and its decoded planes; a plane is
  // empty when the record has none.
  MapData ReadMap(int slot) const;

 private:
  kit::Bytes data_;
  std::string fileName_;
  GameHeader header_;
};

}  // namespace qor5
