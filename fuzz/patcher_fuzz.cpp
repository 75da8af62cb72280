// Harnesses of SPLICER's parsers: the patch script run against a small loaded game, the MZ
// loader, and the LZEXE 0.91 unpacker.
#include "fuzz/harness.h"
#include "patcher/dos/exe_loader.h"
#include "patcher/dos/machine.h"
#include "patcher/errors.h"
#include "patcher/game.h"
#include "patcher/lzexe.h"
#include "patcher/redirect.h"
#include "patcher/script.h"
#include "shared/console.h"
#include "shared/files.h"

namespace kit::fuzz {
namespace {

using namespace splicer;

// A game whose memory block is 8 KB from the image base, loaded once and copied for each run.
const LoadedGame& SmallGame() {
  static const LoadedGame game = [] {
    dos::MzLayout layout;
    layout.module = Bytes(0x1000, 0xEE);
    layout.relocations = {{.segment = 0, .offset = 0x10}, {.segment = 0, .offset = 0x20}};
    layout.minAlloc = layout.maxAlloc = 0x100;
    return LoadGame(dos::WriteMz(layout), "C:\\MOXY.EXE", "", kGameVersions[0]);
  }();
  return game;
}

// The script, beside a data file its %patchfile commands can read.
KIT_FUZZ_HARNESS(splicer_script) {
  InWorkFolder work;
  WriteFile("PATCH.PAT", input);
  WriteFile("DATA.BIN", std::string_view("ABCDEFGHIJKLMNOP"));
  LoadedGame game = SmallGame();
  Redirections tables;
  CaptureConsole console;
  ScriptContext context{console, "PATCH.PAT", "", game, tables};
  try {
    ProcessScript(context);
    for (const LevelFile& f : tables.levelFiles) MapFileName(tables, "LEVEL" + std::to_string(f.level));
  } catch (const SplicerError& e) {
    FormatScriptReport("PATCH.PAT", e);
  }
}

KIT_FUZZ_HARNESS(mz_loader) {
  if (input.size() >= dos::MzHeader::kSize) {
    const dos::MzHeader header = dos::ReadMzHeader(ByteReader(input, "MOXY.EXE"));
    dos::LoadModuleSize(header, input.size());
  }
  dos::Machine machine;
  try {
    dos::LoadProgram(machine, input, {"C:\\MOXY.EXE", ""});
  } catch (const dos::LoadFailure&) {
  }
}

// A packed executable loaded and unpacked; the stream and the relocation table alone.
KIT_FUZZ_HARNESS(lz91) {
  dos::Machine machine;
  try {
    dos::LoadedProgram program = dos::LoadProgram(machine, input, {"C:\\MOXY.EXE", ""});
    if (HasLz91Mark(input)) UnpackLz91(machine, program);
  } catch (const dos::LoadFailure&) {
  } catch (const UnpackError&) {
  }
  try {
    Lz91Expand(input, 1 << 20);
  } catch (const UnpackError&) {
  }
  try {
    Lz91Relocations(input);
  } catch (const UnpackError&) {
  }
}

}  // namespace
}  // namespace kit::fuzz
