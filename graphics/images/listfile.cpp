#include "graphics/images/listfile.h"

#include "graphics/frontend/error.h"
#include "graphics/frontend/fileops.h"
#include "shared/files.h"

namespace vexilo {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kHitBoxWidth = 17, kOriginWidth = 9;

std::string Fitted(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string ListSectionHeader(std::string_view header) {
  std::string out;
  for (int i = 0; i < 3; ++i) out += kLineEnd;
  out += header;
  return out;
}

std::string ListNumber(std::int64_t number) {
  std::string digits = std::to_string(number);
  return digits.size() < 4 ? std::string(4 - digits.size(), ' ') + digits : digits;
}

std::string ArchiveItemLine(std::int64_t chunk, std::string_view fileName) {
  std::string out(kLineEnd);
  out += ListNumber(chunk);
  out += ": ";
  out += fileName;
  return out;
}

// Fields are built by appending: GCC 12 at -O3 misreads "literal" + std::string as an
// overlapping copy.
std::string OriginField(std::int64_t x, std::int64_t y) {
  if (x == 0 && y == 0) return {};
  std::string out = "[";
  out.append(std::to_string(x)).append(",").append(std::to_string(y)).append("]");
  return out;
}

std::string HitBoxField(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
  std::string out = "(";
  out.append(std::to_string(left)).append(",").append(std::to_string(top)).append(",");
  out.append(std::to_string(right)).append(",").append(std::to_string(bottom)).append(")");
  return out;
}

std::string SpriteItemFields(std::string_view hitBoxField, std::string_view originField, std::int64_t shifts) {
  std::string out = " ";
  out.append(Fitted(hitBoxField, kHitBoxWidth)).append(" ").append(Fitted(originField, kOriginWidth));
  if (shifts >= 0) out.append(" ");
  out.append(std::to_string(shifts));
  return out;
}

std::string RepairLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string PrepareListFile(const std::string& graphicsFolder) {
  const std::string name = graphicsFolder + "LIST.TXT";
  FileExists(name, /*optional=*/false);
  std::string text = kit::ToString(kit::ReadFile(name));
  if (text.find('~') == std::string::npos) throw VexiloError(17, name);
  std::string repaired = RepairLineEnds(text);
  if (repaired != text) kit::WriteFile(name, repaired);
  return repaired;
}

}  // namespace vexilo
