/*
 * Lays out the 256-byte process record in the machine's memory and parses the two file names it
 * carries from the command tail. WriteProcessRecord clears the record, fills in its fixed fields,
 * then calls ParseFcbName twice on one shared position, so each call takes up where the last one
 * stopped. Every parsed name comes out as exactly 12 bytes, whatever the text holds.
 */
#include "patcher/dos/process.h"

#include <stdexcept>

#include "shared/dosname.h"

namespace splicer::dos {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '+'; }
bool EndsName(char c) {
  return IsSeparator(c) || c == '.' || c == '/' || c == '\\' || c == '"' || c == '[' || c == ']' ||
         c == '<' || c == '>' || c == '|' || c == ':' || c == '\r' || static_cast<unsigned char>(c) < 0x20;
}

// Copies one name field (8 or 3 characters) from `text`, blank padded; "*" fills the rest of
// the field with "?".
void ParseField(std::string_view text, std::size_t& position, std::string& out, std::size_t width) {
  std::size_t start = out.size();
  while (position < text.size() && !EndsName(text[position])) {
    char c = text[position++];
    // Characters past the field width are consumed but dropped, so "LONGFILENAME.TXT" gives
    // "LONGFILE" and the caller still finds the dot.
    if (out.size() - start >= width) continue;
    if (c == '*') {
      while (out.size() - start < width) out.push_back('?');
    } else {
      out.push_back(kit::dos::Upper(c));
    }
  }
  while (out.size() - start < width) out.push_back(' ');
}

}  // namespace

// Advances `position` past the argument it parsed. At the end of the text it still returns 12
// bytes: drive 0 and eleven blanks. An argument such as "/X" also gives blanks, because "/" ends
// the name at once.
std::string ParseFcbName(std::string_view text, std::size_t& position) {
  while (position < text.size() && IsSeparator(text[position])) ++position;
  std::string out;
  char drive = 0;
  if (position + 1 < text.size() && text[position + 1] == ':') {
    char letter = kit::dos::Upper(text[position]);
    // "b:" gives drive 2; 0 stands for the default drive. With anything but a letter before the
    // colon, the drive stays 0 and the colon ends the name field.
    if (letter >= 'A' && letter <= 'Z') {
      drive = static_cast<char>(letter - 'A' + 1);
      position += 2;
    }
  }
  out.push_back(drive);
  ParseField(text, position, out, 8);
  if (position < text.size() && text[position] == '.') {
    ++position;
    ParseField(text, position, out, 3);
  } else {
    out.append(3, ' ');
  }
  // Skip what is left of this argument so the next parse starts at the next one.
  while (position < text.size() && !IsSeparator(text[position])) ++position;
  return out;
}

void WriteProcessRecord(Memory& memory, std::uint16_t segment, const ProcessRecordFields& fields) {
  // Checked before memory is touched, so a refused tail leaves no half-built record.
  if (fields.commandTail.size() > kMaxCommandTail)
    throw std::invalid_argument("command tail longer than " + std::to_string(kMaxCommandTail) + " characters");
  const std::uint32_t base = Linear(segment, 0);
  memory.Fill(base, 256, 0);
  memory.PutU8(base + psp::kExitCall, 0xCD);
  memory.PutU8(base + psp::kExitCall + 1, 0x20);
  memory.PutU16(base + psp::kMemoryTop, fields.memoryTop);
  // Vector 22h lies at 0x22 * 4 = 0x88 and goes to offset 0x0A; 23h and 24h follow in steps of 4
  // on both sides, offset word before segment word.
  for (std::uint16_t i = 0; i < 3; ++i) {
    std::uint32_t vector = (0x22u + i) * 4;
    std::uint32_t field = base + psp::kTerminateAddress + i * 4u;
    memory.PutU16(field, memory.U16(vector));
    memory.PutU16(field + 2, memory.U16(vector + 2));
  }
  memory.PutU16(base + psp::kParent, fields.parent);
  // Handles 0-4: standard input, output and error on the console, auxiliary, printer.
  const std::uint8_t handles[20] = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  memory.Write(base + psp::kHandleTable, handles);
  memory.PutU16(base + psp::kEnvironment, fields.environment);
  memory.PutU16(base + psp::kHandleCount, 20);
  memory.PutU16(base + psp::kHandleTablePointer, psp::kHandleTable);
  memory.PutU16(base + psp::kHandleTablePointer + 2, segment);
  memory.PutU8(base + psp::kServiceCall, 0xCD);
  memory.PutU8(base + psp::kServiceCall + 1, 0x21);
  memory.PutU8(base + psp::kServiceCall + 2, 0xCB);

  std::size_t position = 0;
  std::string first = ParseFcbName(fields.commandTail, position);
  std::string second = ParseFcbName(fields.commandTail, position);
  memory.Write(base + psp::kFirstFcb, std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
  memory.Write(base + psp::kSecondFcb,
               std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()));

  memory.PutU8(base + psp::kCommandTail, static_cast<std::uint8_t>(fields.commandTail.size()));
  memory.Write(base + psp::kCommandTail + 1,
               std::span(reinterpret_cast<const std::uint8_t*>(fields.commandTail.data()), fields.commandTail.size()));
  // The length byte leaves out the carriage return. With 126 characters it lands at 0x80 + 1 + 126
  // = 0xFF, the record's last byte.
  memory.PutU8(base + psp::kCommandTail + 1 + static_cast<std::uint32_t>(fields.commandTail.size()), 0x0D);
}

}  // namespace splicer::dos
