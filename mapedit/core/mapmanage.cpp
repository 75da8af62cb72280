/*
 * Works out changes to map planes and project counts in memory, with no state kept between calls.
 * Bad user input comes back as a refusal text, while a caller that breaks a precondition gets
 * std::invalid_argument. For an icon-row change, PlanIconRowChange turns the typed number into a
 * whole-row amount; ShiftTileInfoM and ShiftForeground then take such an amount, and
 * MeasureForeground with CheckForegroundShift tells beforehand whether every map can take it.
 * CheckTileInfoMCopy stands in the same relation to CopyTileInfoMRows. Sums that could leave 16 or
 * 32 bits are made in 64 bits and narrowed after the range checks.
 */
#include "mapedit/core/mapmanage.h"

#include <algorithm>
#include <stdexcept>

namespace qor5 {

namespace {

// Drops the high bits without a check, so callers must have brought v into 0..65535 first.
std::uint16_t Narrow16(std::int64_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

Checked<ResizedPlanes> ChangeMapEdge(std::span<const std::vector<std::uint16_t>> planes, std::uint16_t width,
                                     std::uint16_t height, MapEdge edge, std::int64_t d,
                                     std::span<const std::uint16_t> fill) {
  // The size_t operand widens the product; two 16-bit sides multiplied as int could overflow.
  const std::size_t cells = std::size_t{width} * height;
  if (fill.size() < planes.size()) throw std::invalid_argument("ChangeMapEdge: a fill value is needed per plane");
  for (const auto& plane : planes)
    if (!plane.empty() && plane.size() != cells)
      throw std::invalid_argument("ChangeMapEdge: a plane does not have width x height cells");

  // Exactly one side changes: rows for Top and Bottom, columns for Left and Right. The same flag
  // picks which message a refusal carries.
  const bool rows = edge == MapEdge::Top || edge == MapEdge::Bottom;
  // Saturate far-off amounts so the sums below cannot overflow; they are refused anyway.
  d = std::clamp<std::int64_t>(d, -(std::int64_t{1} << 32), std::int64_t{1} << 32);
  const std::int64_t newWidth = rows ? width : std::int64_t{width} + d;
  const std::int64_t newHeight = rows ? std::int64_t{height} + d : height;
  // The signs are tested first because a negative size cast to unsigned would reach MapSizeAllowed
  // as a huge number.
  if (newWidth < 1 || newHeight < 1 ||
      !MapSizeAllowed(static_cast<std::uint64_t>(newWidth), static_cast<std::uint64_t>(newHeight)))
    return Refusal{rows ? kInvalidHeightMessage : kInvalidWidthMessage};

  // Old cells keep their place relative to the opposite edge: at the top or left edge they
  // move by d, at the bottom or right edge they stay.
  const std::int64_t rowShift = edge == MapEdge::Top ? d : 0;
  // Example: Top with d = 2 on 10 rows gives 12 rows; new row 2 reads old row 0, while rows 0 and
  // 1 map to -2 and -1 and keep the fill. With d = -2, new row 0 reads old row 2, so the first two
  // rows are lost.
  const std::int64_t columnShift = edge == MapEdge::Left ? d : 0;
  ResizedPlanes out;
  out.width = Narrow16(newWidth);
  out.height = Narrow16(newHeight);
  out.planes.reserve(planes.size());
  for (std::size_t p = 0; p < planes.size(); ++p) {
    const auto& old = planes[p];
    std::vector<std::uint16_t> plane;
    if (!old.empty()) {
      // Everything starts as fill, and the loops overwrite the cells that have an old counterpart.
      // New cells therefore need no code of their own, and a shrinking edge just never reads the
      // dropped cells.
      plane.assign(static_cast<std::size_t>(newWidth * newHeight), fill[p]);
      for (std::int64_t r = 0; r < newHeight; ++r) {
        const std::int64_t oldRow = r - rowShift;
        if (oldRow < 0 || oldRow >= height) continue;
        for (std::int64_t c = 0; c < newWidth; ++c) {
          const std::int64_t oldColumn = c - columnShift;
          if (oldColumn < 0 || oldColumn >= width) continue;
          plane[static_cast<std::size_t>(r * newWidth + c)] = old[static_cast<std::size_t>(oldRow * width + oldColumn)];
        }
      }
    }
    // An absent plane is pushed as an empty vector, so plane p of the result still matches plane p
    // of the input.
    out.planes.push_back(std::move(plane));
  }
  return out;
}

MapStats ComputeMapStats(std::uint16_t width, std::uint16_t height, std::uint16_t planeFlags,
                         std::span<const std::uint16_t> background, std::span<const std::uint16_t> foreground,
                         std::span<const std::uint16_t> info) {
  // One flag per possible 16-bit value makes the count a single pass. Zero counts as a background
  // tile but means "nothing here" in the foreground, hence countZero.
  auto distinct = [](std::span<const std::uint16_t> plane, bool countZero) {
    std::vector<bool> seen(65536, false);
    std::uint32_t n = 0;
    for (std::uint16_t v : plane) {
      if ((v == 0 && !countZero) || seen[v]) continue;
      seen[v] = true;
      ++n;
    }
    return n;
  };
  MapStats s;
  s.uniqueBackground = distinct(background, true);
  s.uniqueForeground = distinct(foreground, false);
  s.icons = static_cast<std::uint32_t>(std::count_if(info.begin(), info.end(), [](std::uint16_t v) { return v != 0; }));
  const std::uint64_t planes = (planeFlags & 1) + ((planeFlags >> 1) & 1) + ((planeFlags >> 2) & 1);
  // The first factor is 64 bits wide, which carries the whole product. Example: 64 x 64 cells with
  // three planes take 24576 bytes, plus 38 for the record is 24614, which rounds up to 25K.
  const std::uint64_t bytes = planes * width * height * 2 + MapHeaderRecord::kSize;
  s.sizeK = static_cast<std::uint32_t>((bytes + 1023) / 1024);
  return s;
}

std::string PlaneListText(std::uint16_t planeFlags) {
  // BACK is written whatever bit 0 says.
  std::string text = "BACK";
  if (planeFlags & kForegroundPlane) text += ",FORE";
  if (planeFlags & kInfoPlane) text += ",INFO";
  return text;
}

std::int32_t RoundIconAmount(std::int32_t typed) {
  // Widened before negating, since the lowest 32-bit value has no positive counterpart. The result
  // is cast back to 32 bits, so amounts near the type's limits must be clamped by the caller, as
  // PlanIconRowChange does.
  const std::int64_t magnitude = typed < 0 ? -std::int64_t{typed} : typed;
  const std::int64_t rounded = (magnitude + kIconsPerRow - 1) / kIconsPerRow * kIconsPerRow;
  return static_cast<std::int32_t>(typed < 0 ? -rounded : rounded);
}

Checked<IconRowChange> PlanIconRowChange(std::int32_t typed, std::uint16_t iconRows, std::uint16_t maskedTiles) {
  // Amounts far beyond what the counts allow are refused below; clamping first keeps the
  // rounding inside 32 bits.
  const std::int32_t amount = RoundIconAmount(std::clamp<std::int32_t>(typed, -1'000'000, 1'000'000));
  // The division is exact because amount is already a multiple of 18. Example: 2 rows and a typed
  // -19 give amount -36, so 0 rows would remain and the change is refused.
  const std::int64_t rows = std::int64_t{iconRows} + amount / kIconsPerRow;
  const std::int64_t masked = std::int64_t{maskedTiles} + amount;
  // A change of nothing is accepted even when the present row count already lies outside 1..50.
  if (amount != 0) {
    if (rows < 1) return Refusal{"Can't do that: at least one\nrow of icons must stay!"};
    if (rows > kMaxIconRows) return Refusal{"Can't do that: there can be\nat most 50 rows of icons!"};
    if (masked < 0) return Refusal{"There aren't that many\nmasked tiles to delete!"};
    if (masked > 65535) return Refusal{"That would make more than\n65535 masked tiles!"};
  }
  return IconRowChange{amount, Narrow16(rows), Narrow16(masked)};
}

kit::Bytes ShiftTileInfoM(std::span<const std::uint8_t> plane, std::uint16_t oldIconRows, std::int32_t amount) {
  const std::int64_t size = static_cast<std::int64_t>(plane.size());
  const std::int64_t newSize = size + amount;
  if (newSize < 0) throw std::invalid_argument("ShiftTileInfoM: the plane would have a negative size");
  kit::Bytes out(static_cast<std::size_t>(newSize), 0);
  // Icon entries are the first bytes of the plane, 18 to a row, and all later bytes belong to
  // other masked tiles.
  const std::int64_t icons = std::int64_t{oldIconRows} * kIconsPerRow;
  // Bounded by all three sizes, as the plane may be shorter than the icon rows claim or shrink
  // below them.
  for (std::int64_t i = 0; i < std::min({icons, size, newSize}); ++i)
    out[static_cast<std::size_t>(i)] = plane[static_cast<std::size_t>(i)];
  // Must run after the loop above. With 2 rows and amount -18, byte 36 lands on 18 and replaces
  // the icon entry just copied there; with amount 18 it lands on 54 and leaves 36..53 zero.
  for (std::int64_t i = icons; i < size; ++i) {
    const std::int64_t to = i + amount;
    if (to >= 0 && to < newSize) out[static_cast<std::size_t>(to)] = plane[static_cast<std::size_t>(i)];
  }
  return out;
}

ForegroundRange MeasureForeground(std::span<const std::uint16_t> foreground) {
  ForegroundRange r;
  for (std::uint16_t v : foreground) {
    if (v == 0) continue;
    // Zero can serve as "none found yet" because zero cells were skipped above.
    if (r.lowest == 0 || v < r.lowest) r.lowest = v;
    r.highest = std::max(r.highest, v);
  }
  return r;
}

std::optional<std::string> CheckForegroundShift(std::span<const MapForeground> maps, std::int32_t amount) {
  for (const MapForeground& m : maps) {
    // A highest of 0 means the map has no foreground tiles, so no amount can harm it.
    if (m.range.highest == 0) continue;
    const std::string which = "Map " + std::to_string(m.slot) + " (" + m.name + ")\nhas foreground tiles that\n";
    if (std::int64_t{m.range.lowest} + amount < 1) return which + "would go below 1!";
    if (std::int64_t{m.range.highest} + amount > 65535) return which + "would go past 65535!";
  }
  return std::nullopt;
}

void ShiftForeground(std::span<std::uint16_t> foreground, std::int32_t amount) {
  const ForegroundRange r = MeasureForeground(foreground);
  // The extremes speak for every value between them, so the whole plane is checked before the
  // first write.
  if (r.highest != 0 && (std::int64_t{r.lowest} + amount < 1 || std::int64_t{r.highest} + amount > 65535))
    throw std::invalid_argument("ShiftForeground: a value would leave 1..65535");
  for (std::uint16_t& v : foreground)
    if (v != 0) v = static_cast<std::uint16_t>(v + amount);
}

std::optional<std::string> CheckTileInfoMCopy(std::int64_t from, std::int64_t to, std::int64_t rows,
                                              std::uint16_t maskedTiles) {
  if (rows < 1) return "Rows must be at least 1!";
  // Rows beyond the tile count are refused before the product can grow large.
  const std::int64_t bytes = std::min<std::int64_t>(rows, 65536) * kIconsPerRow;
  const std::string tiles = std::to_string(maskedTiles) + " masked tiles!";
  // The start is tested before it is subtracted, which keeps the remainder from going negative.
  // Example: with 100 masked tiles, 2 rows need 36 entries, so From may be at most 64.
  if (from < 0 || from > maskedTiles || bytes > maskedTiles - from)
    return "The From rows don't fit\nin the " + tiles;
  if (to < 0 || to > maskedTiles || bytes > maskedTiles - to) return "The To rows don't fit\nin the " + tiles;
  return std::nullopt;
}

void CopyTileInfoMRows(std::span<std::uint8_t> plane, std::uint32_t from, std::uint32_t to, std::uint32_t rows) {
  const std::uint64_t bytes = std::uint64_t{rows} * kIconsPerRow;
  // The starts are compared first because the unsigned subtractions would wrap for a start past
  // the end. Zero rows pass and copy nothing.
  if (from > plane.size() || to > plane.size() || bytes > plane.size() - from || bytes > plane.size() - to)
    throw std::invalid_argument("CopyTileInfoMRows: a range lies outside the plane");
  // Taken before the plane is written, so a target that overlaps the source cannot feed already
  // changed bytes back into the copy.
  const kit::Bytes source(plane.begin() + from, plane.begin() + from + static_cast<std::ptrdiff_t>(bytes));
  std::copy(source.begin(), source.end(), plane.begin() + to);
}

ProjectShape ProjectShape::Of(const EditorHeader& header) {
  return ProjectShape{header.planeFlags, header.tileSize, header.tileInfo.tiles, header.tileInfoM.tiles};
}

std::optional<std::string> CheckImportCompatible(const ProjectShape& other, const ProjectShape& self) {
  // Differences are reported one at a time: planes, then tile size, then counts.
  if (other.planeFlags != self.planeFlags)
    return "That project's maps have\n" + PlaneListText(other.planeFlags) + " planes, this one's\n" +
           PlaneListText(self.planeFlags) + "!";
  if (other.tileSize != self.tileSize) return std::string("That project uses another\ntile size!");
  if (other.tiles != self.tiles || other.maskedTiles != self.maskedTiles)
    return "That project has " + std::to_string(other.tiles) + " tiles\nand " + std::to_string(other.maskedTiles) +
           " masked tiles, this\none " + std::to_string(self.tiles) + " and " + std::to_string(self.maskedTiles) + "!";
  return std::nullopt;
}

}  // namespace qor5
