#include "mapedit/program.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "mapedit/core/font.h"
#include "mapedit/core/game_release.h"
#include "mapedit/platform/headless.h"
#include "mapedit/platform/machine.h"
#include "mapedit/platform/script.h"
#include "mapedit/platform/sdl_backend.h"
#include "mapedit/platform/xms_driver.h"
#include "mapedit/ui/editor_main.h"
#include "mapedit/ui/handoff.h"
#include "mapedit/ui/ui.h"
#include "shared/files.h"
#include "shared/folder_lock.h"
#include "shared/version.h"

namespace qor5 {
namespace {

struct PlatformOptions {
  bool headless = false;
  bool headlessAsked = false;  // --headless given (a restart passes it on)
  std::string script;
  std::optional<std::uint64_t> scriptAfter;  // --script-after: the script's moment this run starts at
  std::string shots;
  EditorRun run;
};

// Takes the platform options out of the arguments; an error text when one is wrong.
std::optional<std::string> Parse(const std::vector<std::string>& args, PlatformOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--headless") {
      options.headless = options.headlessAsked = true;
    } else if (a == "--platform-test") {
      options.run.entry = EditorEntry::PlatformTest;
    } else if (a == "--ui-test") {
      options.run.entry = EditorEntry::UiTest;
    } else if (a == "--script") {
      if (!value(options.script)) return "--script needs a file name";
      options.headless = true;
    } else if (a == "--script-after") {
      std::string microseconds;
      if (!value(microseconds)) return "--script-after needs a number of microseconds";
      char* end = nullptr;
      options.scriptAfter = std::strtoull(microseconds.c_str(), &end, 10);
      if (microseconds.empty() || *end != '\0' || microseconds[0] == '-')
        return "--script-after needs a number of microseconds";
    } else if (a == "--shots") {
      if (!value(options.shots)) return "--shots needs a folder name";
    } else {
      options.run.args.push_back(a);
    }
  }
  if (const char* backend = std::getenv("QOR5_BACKEND")) {
    std::string_view b = backend;
    if (b == "headless")
      options.headless = true;
    else if (!b.empty() && b != "sdl" && b != "window")
      return "QOR5_BACKEND must be \"headless\" or \"sdl\"";
  }
  return std::nullopt;
}

// The extended-memory driver QOR5_XMS asks for (null for none).
std::unique_ptr<XmsDriver> OpenXms(kit::Console& console) {
  MappedXmsDriver::Options options;
  if (const char* kb = std::getenv("QOR5_XMS_KB")) {
    long v = std::strtol(kb, nullptr, 10);
    if (v > 0) options.totalKB = static_cast<std::uint32_t>(v);
  }
  const char* setting = std::getenv("QOR5_XMS");
  std::string where = setting ? setting : "";
  if (where == "none") return nullptr;
  if (where == "private") return MappedXmsDriver::CreatePrivate(options);
  try {
    return MappedXmsDriver::Attach(where.empty() ? MappedXmsDriver::DefaultPath() : std::filesystem::path(where), options);
  } catch (const XmsSetupError& e) {
    console.WriteLine(std::string("QOR5: ") + e.what() + "; extended memory will not outlive this run");
    return MappedXmsDriver::CreatePrivate(options);
  }
}

// The text of --help and -h: every way to start the program, in short. The first usage line
// holds the command's form alone, as manual pages are made from it.
constexpr std::string_view kUsage =
    "QOR5: the kit's tile map editor. It edits the maps of a project (an episode's extension:\n"
    "the game's files ?GAGRAPH.ext, MAPTHEAD.ext, ...) in the current folder, in a window or\n"
    "headless.\n"
    "\n"
    "Usage: qor5 [switches] [program]\n"
    "\n"
    "The editor opens the project (without /EXT= the only ?GAGRAPH archive here, else a list);\n"
    "the program is the game it launches. The switches: /EXT=ext /GFX=C|E|V /PARMS=text\n"
    "/TIME=n /NOXMSMAPS /NOABOUT /LAUNCH /BAT.\n"
    "\n"
    "       qor5 /?              the editor's own list of its command line parameters\n"
    "       qor5 --torvicize EXT            compress the maps into GAMEMAPS.EXT, MTEMP.TMP\n"
    "                                       and EXTMHEAD.OBJ (and a released game's executable)\n"
    "       qor5 --dump-map EXT SLOT        print one map's name, size, planes and cells\n"
    "       qor5 --import-game EXT [--force]   make a project of a released game's files\n"
    "       qor5 --restore-game EXT         put back the released game's files the import kept\n"
    "       qor5 --render-map EXT SLOT FILE.png [--planes B|BF|BFI]\n"
    "                                       draw a map as a PNG in the game's colours: the\n"
    "                                       background, foreground (default BF) and info planes\n"
    "       qor5 --render-map EXT all FOLDER [--planes B|BF|BFI]\n"
    "                                       every map as a PNG in FOLDER, with index.txt\n"
    "       qor5 --help | -h     this text\n"
    "       qor5 --version       the kit's version\n"
    "\n"
    "Options for any run of the editor:\n"
    "  --headless        no window (also QOR5_BACKEND=headless; without a display the run is\n"
    "                    headless by itself)\n"
    "  --script FILE     an event script gives the keyboard and mouse (implies --headless)\n"
    "  --shots DIR       folder for the script's screenshots and screen texts\n"
    "  --ui-test         the menu bar and its dialogs over an empty screen\n"
    "  --platform-test   the virtual PC's video modes, one after the other";

bool Set(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

// The part of a script after `microseconds`: the events not yet delivered by then, their times
// counted from that moment, and the time of day moved on with it. A restarted editor goes on
// with the script where the run before it left off.
Script ScriptAfter(const Script& script, std::uint64_t microseconds) {
  Script rest = script;
  rest.events.clear();
  for (const ScriptEvent& e : script.events) {
    if (e.at <= microseconds) continue;
    rest.events.push_back(e);
    rest.events.back().at -= microseconds;
  }
  constexpr std::uint64_t kDayMs = 24ull * 3600 * 1000;
  rest.startTimeOfDayMs = (script.startTimeOfDayMs + microseconds / 1000) % kDayMs;
  return rest;
}

// The command that starts the editor again after a launch: the platform options this run was
// given (paths made absolute; the script going on after `scriptAt`) and LAUNCH.
std::vector<std::string> RestartArgs(const PlatformOptions& options, std::uint64_t scriptAt) {
  std::vector<std::string> args{"qor5"};
  auto absolute = [](const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
  };
  if (options.headlessAsked) args.push_back("--headless");
  if (!options.script.empty())
    args.insert(args.end(), {"--script", absolute(options.script), "--script-after", std::to_string(scriptAt)});
  if (!options.shots.empty()) args.insert(args.end(), {"--shots", absolute(options.shots)});
  args.push_back("/LAUNCH");
  return args;
}

}  // namespace

int RunQor5(const std::vector<std::string>& args, kit::Console& console) {
  if (kit::AsksForVersion(args)) {
    console.WriteLine(kit::VersionLine("qor5"));
    return 0;
  }
  PlatformOptions options;
  if (auto error = Parse(args, options)) {
    console.WriteLine("QOR5: " + *error);
    return 2;
  }
  // The usage answers before anything else is looked at or opened.
  if (ParseCommandLine(options.run.args).usage) {
    console.WriteLine(kUsage);
    return 0;
  }
  if (options.run.entry == EditorEntry::Editor) {
    // The editor's command line is read before any window opens: its warnings are printed,
    // and the help text ends the run.
    options.run.commandLine = ParseCommandLine(options.run.args);
    for (const std::string& warning : options.run.commandLine.warnings) console.WriteLine("QOR5: " + warning);
    if (options.run.commandLine.help) {
      for (const std::string& line : HelpLines()) console.WriteLine(line);
      return 0;
    }
    console.Flush();
  }

  Script script;
  if (!options.script.empty()) {
    try {
      kit::Bytes text = kit::ReadFile(options.script);
      script = ParseScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), options.script);
    } catch (const kit::FileError&) {
      console.WriteLine("QOR5: cannot read the script " + options.script);
      return 2;
    } catch (const ScriptError& e) {
      console.WriteLine(std::string("QOR5: ") + e.what());
      return 2;
    }
  }
  if (!options.shots.empty()) {
    try {
      kit::CreateFolder(options.shots);
    } catch (const kit::FileError&) {
      console.WriteLine("QOR5: cannot create the screenshot folder " + options.shots);
      return 2;
    }
  }

  // The script's moment the display being opened starts at: the whole script for the first
  // run, what is after that moment for a restart.
  std::uint64_t scriptAt = options.scriptAfter.value_or(0);
  bool wholeScript = !options.scriptAfter;
  bool saidHeadless = false;
  auto openBackend = [&]() -> std::unique_ptr<Backend> {
    std::unique_ptr<Backend> backend;
    if (!options.headless) {
      std::string whyNot;
      if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
        whyNot = "neither DISPLAY nor WAYLAND_DISPLAY is set";
      else
        backend = CreateSdlBackend(whyNot);
      if (!backend) {
        if (!saidHeadless) console.WriteLine("QOR5: no display (" + whyNot + "); running headless");
        saidHeadless = true;
        options.headless = true;
      }
    }
    if (!backend)
      backend = std::make_unique<HeadlessBackend>(wholeScript ? script : ScriptAfter(script, scriptAt), options.shots,
                                                  &ProgramFont());
    wholeScript = false;
    return backend;
  };

  // The editor holds its project's folder (the current one) while it is on the screen, and
  // first recovers what a killed run left there. A game or shell it hands over to runs without
  // the lock (the descriptor is never inherited), and the editor started again takes it again.
  std::optional<kit::FolderClaim> folder;
  if (options.run.entry == EditorEntry::Editor) {
    try {
      folder.emplace(ProjectFolders(), "QOR5", [&](const std::string& text) { console.Notice("QOR5: " + text); });
    } catch (const kit::FileError& e) {
      console.WriteLine(std::string("QOR5: ") + e.what());
      return 1;
    }
  }

  std::unique_ptr<Backend> backend = openBackend();
  // A headless run keeps its pictures in the current folder unless told otherwise.
  options.run.shotsFolder = options.shots.empty() && options.headless ? "." : options.shots;
  std::unique_ptr<XmsDriver> xms = OpenXms(console);
  std::string lastLine;
  int status = 0;
  std::optional<HandOff> handOff;
  {
    Machine machine(*backend, script.mouse);
    machine.SetXms(xms.get());
    status = RunEditor(machine, options.run, lastLine, console, handOff);
  }
  scriptAt += backend->Now();
  // The window closes and extended memory is detached (freeing what this run did not keep)
  // before another program runs in this process or beside it.
  backend.reset();
  xms.reset();
  folder.reset();
  if (!lastLine.empty()) console.WriteLine(lastLine);
  if (!handOff) return status;

  HandOffContext context;
  context.console = &console;
  context.restartArgs = [&] { return RestartArgs(options, scriptAt); };
  context.showFailure = [&](std::string_view why) -> std::optional<int> {
    std::unique_ptr<Backend> display = openBackend();
    std::optional<int> ended;
    {
      Machine machine(*display, script.mouse);
      Ui ui(machine);
      try {
        ShowLaunchFailure(ui, why);
      } catch (const PlatformStop& stop) {
        console.WriteLine(stop.what());
        ended = stop.status();
      } catch (const QuitRequest& request) {
        console.WriteLine(request.lastLine());
        ended = request.status();
      } catch (const std::exception& e) {
        const QuitRequest failure = EndingFor(e);
        console.WriteLine(failure.lastLine());
        ended = failure.status();
      }
    }
    scriptAt += display->Now();
    return ended;
  };
  console.Flush();
  return RunHandOff(*handOff, context);
}

}  // namespace qor5
