#pragma once
// The dialogs the map commands share: choosing a map slot from the list of all 100, asking a
// new map's name and size, creating a map with both, offering to save a modified map, and
// naming the TILEINFO and TILEINFOM planes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mapedit/ui/editor.h"

namespace qor5 {

// Which slots a choice may take.
enum class SlotRule {
  kHoldsMap = 1,  // the slot must hold a map
  kEmpty = 2,     // the slot must be empty
  kAny = 3,
};
bool SlotAllowed(SlotRule rule, bool slotUsed);

// The list "          SELECT MAP" with `purpose` under the title: ten slots at a time, each
// with "*" for the current map, its number and its name (or "--not created yet--"); the
// arrow buttons and the Up/Down keys show the ten before or after. A click on a slot the rule
// allows chooses it; other clicks are ignored. " Exit " and Escape (only when `cancellable`)
// give -1. The first slot shown is kept in the editor for the next use.
int ChooseMapSlot(Editor& editor, std::string_view purpose, SlotRule rule, bool cancellable);
// The same list over the maps of another project (the one maps are imported from).
int ChooseMapSlot(Editor& editor, const MapProject& project, std::string_view purpose, SlotRule rule,
                  bool cancellable);

struct MapDimensions {
  std::string name;
  std::uint16_t width = 0, height = 0;
};
// "   MAP DIMENSIONS": a name of up to 15 characters, then width and height (decimal, or "$"
// and hexadecimal). An empty name or an escaped entry keeps the earlier value, 0 is no value.
// " Done " (or Enter) ends the dialog once all three are there; a size over 65536 bytes a
// plane gives two error beeps and asks for width and height again. A click on a field edits
// it again. Escape gives nothing, only when `cancellable`.
std::optional<MapDimensions> AskMapDimensions(Editor& editor, bool cancellable);

// A new map: its slot ("TO CREATE", an empty one) and its dimensions; either cancelled (only
// when `cancellable`) changes nothing. The map is created, written into the files at once and
// becomes the current map, at scroll 0,0 with no mode on. False when cancelled.
bool CreateMap(Editor& editor, bool cancellable);

// When the map is modified: "The map has been modified!\nSave it?" — Yes saves, No does not;
// false when the question is escaped. True when the map was not modified.
bool AskSaveIfModified(Editor& editor);

// "  Enter plane names:": the TILEINFO plane names in the left column, the TILEINFOM names in
// the right. A click on the field of an existing plane takes a name of up to 7 characters
// there and goes on with the next plane of that column until the last one or an empty entry;
// each name sets header-changed and map-modified. " Done " or Escape ends.
void EditTileInfoNames(Editor& editor);

}  // namespace qor5
