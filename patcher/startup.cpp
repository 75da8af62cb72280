#include "patcher/startup.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "patcher/dos/exe_loader.h"
#include "patcher/dos/process.h"
#include "patcher/errors.h"
#include "patcher/game.h"
#include "patcher/lzexe.h"
#include "patcher/redirect.h"
#include "patcher/run.h"
#include "patcher/script.h"
#include "shared/dosname.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "shared/shown_name.h"
#include "shared/tempfile.h"
#include "shared/version.h"

namespace splicer {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

struct ScriptLocation {
  std::string path;
  std::string directory;
};

// Being [[noreturn]], it lets callers use a value straight after testing it. RunSplicer prints the
// line unchanged, so the text brings its own "Error: ".
[[noreturn]] void Stop(const std::string& line) { throw SplicerError::Message(line); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

ScriptLocation FindScript(const std::string& argument) {
  // An empty argument would name the current folder, or with "\" added, the root.
  if (argument.empty() || !kit::dos::FindExisting(argument))
    Stop("Error: Can't find script file " + kit::ShownName(argument));
  if (kit::FolderExists(argument)) {
    ScriptLocation location;
    location.directory = argument;
    if (location.directory.empty() || !IsSeparator(location.directory.back())) location.directory += '\\';
    location.path = location.directory + "PATCH.PAT";
    if (!kit::FileExists(location.path)) Stop("Error: Can't find script file " + kit::ShownName(location.path));
    return location;
  }
  ScriptLocation location;
  location.path = argument;
  // The cut keeps the separator: MODS\A.PAT gives MODS\, C:A.PAT gives C:, and a bare A.PAT gives
  // an empty directory.
  auto cut = argument.find_last_of("\\/:");
  location.directory = cut == std::string::npos ? std::string() : argument.substr(0, cut + 1);
  return location;
}

// Starts at 1 because args[0] is the script: A.PAT, 1 and x give "1 x", and a script alone gives
// an empty tail.
std::string JoinArguments(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) tail += ' ';
    tail += args[i];
  }
  return tail;
}

void ShowUsage(kit::Console& console) {
  console.WriteLine("Vorn Patch-Loading Utility v0.11.0 beta");
  console.WriteLine("");
  console.WriteLine("Usage: SPLICER {patchfile|patchdir} [game arguments]");
}

// The run folders (kit::HeldFolder) that runs of SPLICER killed while the game ran left in the
// temporary folder are removed.
void RemoveKilledRunsFolders() {
  std::error_code ec;
  // The error_code form does not throw, so without a temporary folder the clean-up is skipped and
  // the run goes on.
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
  if (!ec) kit::RemoveAbandonedFolders(temporary, "splicer-");
}

int Run(const std::vector<std::string>& args, kit::Console& console, GameRunner& runner) {
  if (kit::AsksForVersion(args)) {
    console.WriteLine(kit::VersionLine("splicer"));
    return kSuccess;
  }
  RemoveKilledRunsFolders();
  if (args.empty()) {
    ShowUsage(console);
    return kFailure;
  }
  // Asked for, the usage says a little more and is no failure. Only the first argument is
  // looked at: the later ones are the game's.
  if (kit::AsksForHelp(args)) {
    ShowUsage(console);
    console.WriteLine("");
    console.WriteLine("Run it in the game's folder. It loads MOXY.EXE, applies the patch script (of a folder:");
    console.WriteLine("its PATCH.PAT) to the loaded game and runs the game in DOSBox with the level and");
    console.WriteLine("graphics files the script names; the game's files on disk stay as they are.");
    console.WriteLine("");
    console.WriteLine("  --help, -h   this text");
    console.WriteLine("  --version    the kit's version");
    return kSuccess;
  }
  ScriptLocation script = FindScript(args[0]);
  // The game folder and the script's are this run's alone (until the game has ended), and
  // whole again after a killed run, before anything in them is read.
  kit::FolderClaim claim({"", script.directory}, "SPLICER", [&](const std::string& text) { console.Notice(text); });

  auto gamePath = kit::dos::FindExisting(kGameExecutable);
  if (!gamePath) Stop(std::string("Error: Game executable matching ") + kGameExecutable + " not found");
  const std::string name = gamePath->filename().string();

  std::optional<kit::Bytes> file;
  try {
    file = kit::ReadFileIfExists(name);
  } catch (const kit::FileError&) {
  }
  if (!file) Stop("Error: Cannot open " + name);
  if (file->size() < dos::MzHeader::kSize) Stop("Error: Disk error encountered while loading " + name);
  dos::MzHeader header = dos::ReadMzHeader(kit::ByteReader(*file, name));
  // A last page of more than 512 bytes is no header's: the version's size would count bytes
  // that DOS does not load, and the game would run without them.
  if (header.signature != dos::MzHeader::kSignature || header.lastPageBytes > 512)
    Stop("Error: " + name + " is not a valid EXE file");
  const GameVersion* version = FindGameVersion(HeaderModuleSize(header));
  if (!version) Stop("Error: Unrecognised version of " + name);
  // DOS loads what a cut-off file holds and leaves the rest of the image as memory happened
  // to be; the game would run on that.
  const std::uint32_t declared = dos::DeclaredFileSize(header);
  if (file->size() < declared)
    Stop("Error: " + name + " is cut short: its header gives " + std::to_string(declared) + " bytes, the file holds " +
         std::to_string(file->size()));

  std::string commandTail = JoinArguments(args);
  if (commandTail.size() > dos::kMaxCommandTail)
    Stop("Error: Game arguments are longer than " + std::to_string(dos::kMaxCommandTail) + " characters");

  const std::string programPath = "C:\\" + kit::dos::Upper(name);
  std::optional<LoadedGame> game;
  try {
    game.emplace(LoadGame(*file, programPath, commandTail, *version));
  } catch (const dos::LoadFailure& e) {
    if (e.code() == dos::LoadFailure::kNotEnoughMemory) Stop("Error: Insufficient memory to load " + name);
    Stop("Error: Unknown error code encountered while loading " + name);
  } catch (const UnpackError& e) {
    Stop("Error: Cannot unpack " + name + ": " + e.what());
  }

  Redirections redirections;
  const std::string scriptDirectory = ScriptDirectoryFor(script.directory, std::filesystem::current_path());
  ScriptContext context{console, script.path, scriptDirectory, *game, redirections};
  PreparedRun run;
  try {
    ProcessScript(context);
    run = PrepareRun(*game, redirections, {programPath, commandTail, std::filesystem::current_path()});
  } catch (const SplicerError& e) {
    game->FreeGame();
    if (e.kind() == SplicerError::Kind::Message) throw;
    console.Write(FormatScriptReport(script.path, e));
    return kFailure;
  }
  game->FreeGame();
  console.Flush();
  runner.Run(run);
  return kSuccess;
}

}  // namespace

std::string ScriptDirectoryFor(const std::string& folder, [[maybe_unused]] const std::filesystem::path& gameFolder) {
  namespace fs = std::filesystem;
  const kit::dos::SplitName split = kit::dos::Split(folder);
  const bool climbs = std::find(split.parts.begin(), split.parts.end(), "..") != split.parts.end();
  const bool drive = folder.size() >= 2 && folder[1] == ':';
  // A relative folder that never climbs lies in the game folder, in the form the script's
  // names are completed from.
  if (!split.absolute && !drive && !climbs) return folder;
  auto names = [](const fs::path& path) {
    std::vector<std::string> out;
    for (const auto& part : path.lexically_normal().relative_path()) {
      std::string name = kit::dos::ToName(part);
      if (!name.empty() && name != ".") out.push_back(name);
    }
    return out;
  };
#ifdef _WIN32
  const fs::path given = kit::dos::ToPath(folder);
  const bool share = folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1]);  // \\server\share
  if (share || (given.has_root_name() && !kit::dos::SameNameIgnoringCase(kit::dos::ToName(given.root_name()),
                                                                          kit::dos::ToName(gameFolder.root_name()))))
    Stop("Error: The script folder " + folder + " is not on the game folder's drive, the only one DOS sees");
  // "\MODS\" starts at the root of the game's drive, "C:MODS\" at the current folder there,
  // which is the game folder.
  const fs::path absolute = given.has_root_directory() ? gameFolder.root_path() / given.relative_path()
                                                       : gameFolder / given.relative_path();
  auto same = [](const std::string& a, const std::string& b) { return kit::dos::SameNameIgnoringCase(a, b); };
#else
  // A folder with a drive is the game folder's root seen from DOS, and completes names as such.
  if (drive) return folder;
  fs::path absolute = split.absolute ? fs::path("/") : gameFolder;
  for (const std::string& part : split.parts) absolute /= part;
  auto same = [](const std::string& a, const std::string& b) { return a == b; };
#endif
  const std::vector<std::string> to = names(absolute), from = names(gameFolder);
  std::size_t common = 0;
  while (common < to.size() && common < from.size() && same(to[common], from[common])) ++common;
  std::string relative;
#ifdef _WIN32
  for (std::size_t i = common; i < from.size(); ++i) relative += "..\\";
#else
  // Outside the game folder, a folder on Linux stays a host path as given.
  if (common < from.size()) return folder;
#endif
  for (std::size_t i = common; i < to.size(); ++i) relative += to[i] + "\\";
  return relative;
}

int RunSplicer(const std::vector<std::string>& args, kit::Console& console, GameRunner& runner) {
  // Keeps this value when Run throws.
  int status = kFailure;
  try {
    status = Run(args, console, runner);
  } catch (const SplicerError& e) {
    console.WriteLine(e.message());
  } catch (const std::exception& e) {
    console.WriteLine(std::string("Error: ") + e.what());
  }
  console.Flush();
  return status;
}

}  // namespace splicer
