#pragma once
// The arithmetic behind the map management commands, as functions over plain planes:
// the map size limit, resizing a map at one edge, the map statistics, changing the number
// of icon rows, the TILEINFOM row copy and the check before a map is imported. Nothing here
// touches the screen or the files; the commands ask, call these and apply the result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mapedit/core/checked.h"
#include "mapedit/core/records.h"
#include "shared/bytes.h"

namespace qor5 {

// --- Change MAP Edges --------------------------------------------------------------------

enum class MapEdge { Top, Bottom, Left, Right };

inline constexpr char kInvalidHeightMessage[] = "Invalid Map height!";
inline constexpr char kInvalidWidthMessage[] = "Invalid Map width!";

// A map's planes at a new size. Absent planes stay empty.
struct ResizedPlanes {
  std::uint16_t width = 0, height = 0;
  std::vector<std::vector<std::uint16_t>> planes;
};

// Adds d rows or columns at `edge` (d > 0; the new cells of plane p get fill[p]) or drops
// -d of them (d < 0). Every plane is either empty (absent) or width x height cells, and
// `fill` has a value per plane; anything else is a std::invalid_argument. Refused with
// "Invalid Map height!" / "Invalid Map width!" when the new size would leave no cell or
// pass 65536 bytes per plane.
Checked<ResizedPlanes> ChangeMapEdge(std::span<const std::vector<std::uint16_t>> planes, std::uint16_t width,
                                     std::uint16_t height, MapEdge edge, std::int64_t d,
                                     std::span<const std::uint16_t> fill);

// --- Map Stats ---------------------------------------------------------------------------

struct MapStats {
  std::uint32_t uniqueBackground = 0;  // different values in the background plane
  std::uint32_t uniqueForeground = 0;  // different non-zero values in the foreground plane
  std::uint32_t icons = 0;             // non-zero info cells
  std::uint32_t sizeK = 0;             // the map in the files, in kilobytes rounded up
};

// Statistics of one map; empty spans stand for absent planes. The size counts the planes
// in `planeFlags` (bit 0 background, 1 foreground, 2 info) and the 38-byte map record.
MapStats ComputeMapStats(std::uint16_t width, std::uint16_t height, std::uint16_t planeFlags,
                         std::span<const std::uint16_t> background, std::span<const std::uint16_t> foreground,
                         std::span<const std::uint16_t> info);

// "BACK", then ",FORE" and ",INFO" for the planes present.
std::string PlaneListText(std::uint16_t planeFlags);

// --- Change ICON Rows --------------------------------------------------------------------

inline constexpr std::int32_t kIconsPerRow = 18;
inline constexpr std::uint16_t kMaxIconRows = 50;

// The typed amount taken away from zero to a whole number of icon rows (5 -> 18, -5 -> -18,
// 19 -> 36); 0 stays 0.
std::int32_t RoundIconAmount(std::int32_t typed);

// What an icon-row change makes of the header's counts.
struct IconRowChange {
  std::int32_t amount = 0;        // icons added (> 0) or removed (< 0), a multiple of 18
  std::uint16_t iconRows = 0;     // the new number of icon rows
  std::uint16_t maskedTiles = 0;  // the new masked tile count (the TILEINFOM plane size)
};

// Plans a change of `typed` icons. Amount 0 (a typed 0) is a change that does nothing.
// Refused when the icon rows would leave 1..50, or the masked tile count would go below 0
// or past 65535.
Checked<IconRowChange> PlanIconRowChange(std::int32_t typed, std::uint16_t iconRows, std::uint16_t maskedTiles);

// One TILEINFOM plane after the change: plane.size() + amount bytes, starting as zeros; the
// first oldIconRows x 18 bytes stay, every later byte moves by `amount` (leaving a zero gap
// after the icons when adding, overwriting the last icons' entries when removing).
kit::Bytes ShiftTileInfoM(std::span<const std::uint8_t> plane, std::uint16_t oldIconRows, std::int32_t amount);

// The non-zero values of a foreground plane: lowest and highest, both 0 when there is none.
struct ForegroundRange {
  std::uint16_t lowest = 0, highest = 0;
};
ForegroundRange MeasureForeground(std::span<const std::uint16_t> foreground);

// One map of the project, as the icon-row check sees it.
struct MapForeground {
  int slot = 0;
  std::string name;
  ForegroundRange range;
};

// Refused (naming the first map that cannot take it) when shifting the non-zero foreground
// values by `amount` would take one below 1 or past 65535.
std::optional<std::string> CheckForegroundShift(std::span<const MapForeground> maps, std::int32_t amount);

// Adds `amount` to every non-zero value. A value the shift would take out of 1..65535 is a
// std::invalid_argument, and then the plane is left as it was.
void ShiftForeground(std::span<std::uint16_t> foreground, std::int32_t amount);

// --- TILEINFOM Copy ----------------------------------------------------------------------

// Refused unless rows >= 1 and both the source (from .. from + rows x 18) and the target
// range lie within the masked tiles.
std::optional<std::string> CheckTileInfoMCopy(std::int64_t from, std::int64_t to, std::int64_t rows,
                                              std::uint16_t maskedTiles);
// Copies rows x 18 bytes from masked tile `from` to masked tile `to`; overlapping ranges
// copy as if through a separate buffer. Ranges outside the plane are a std::invalid_argument.
void CopyTileInfoMRows(std::span<std::uint8_t> plane, std::uint32_t from, std::uint32_t to, std::uint32_t rows);

// --- Import Maps -------------------------------------------------------------------------

// What a map's values depend on in its project.
struct ProjectShape {
  std::uint16_t planeFlags = 0;
  std::uint16_t tileSize = 0;
  std::uint16_t tiles = 0, maskedTiles = 0;
  static ProjectShape Of(const EditorHeader& header);
};

// Refused when a map of project `other` would not mean the same in project `self`: other
// planes, another tile size or other tile counts.
std::optional<std::string> CheckImportCompatible(const ProjectShape& other, const ProjectShape& self);

}  // namespace qor5
