/*
 * Builds the game folder the archive benchmarks work in, runs Vexilo there and reads back the
 * files it listed. A BenchGame changes the current folder of the whole process, so the relative
 * paths given to Run and ListedFiles resolve inside it only while it lives. An export through Run
 * has to come before ListedFiles, which reads the LIST.TXT in the export's folder.
 */
#include "bench/graphics/procedures/bench_game.h"

#include <chrono>
#include <random>
#include <set>
#include <stdexcept>

#include "graphics/frontend/vexilo.h"
#include "shared/console.h"
#include "shared/files.h"
#include "tests/graphics/archive/archive_fixture.h"

namespace vexilo::bench {
namespace fs = std::filesystem;

BenchGame::BenchGame() : old_(fs::current_path()) {
  path_ = fs::temp_directory_path() / ("kit-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(path_ / "GAME");
  fs::current_path(path_);
  const auto chunks = test::MakeLargeArchive();
  const auto a = test::BuildArchive(chunks);
  for (const auto& c : chunks) decodedBytes_ += c.data.size();
  chunkCount_ = chunks.size();
  kit::WriteFile("GAME/EGAGRAPH.VN4", a.graph);
  kit::WriteFile("GAME/EGAHEAD.VN4", a.header);
  kit::WriteFile("GAME/EGADICT.VN4", a.dictionary);
}

BenchGame::~BenchGame() {
  // Step out before deleting, since some systems refuse to remove a current folder; the error code
  // keeps remove_all from throwing out of the destructor.
  fs::current_path(old_);
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void Run(const std::vector<std::string>& args, const Procedures& procedures) {
  kit::CaptureConsole console;
  if (RunVexilo(args, console, procedures) != 0) throw std::runtime_error("vexilo failed:\n" + console.output());
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<PlainFile> ListedFiles(const std::string& folder, bool withList, bool checkFolder) {
  std::vector<PlainFile> files;
  std::set<std::string> named;
  const kit::Bytes listBytes = kit::ReadFile(folder + "/LIST.TXT");
  const std::string list(listBytes.begin(), listBytes.end());
  for (std::size_t at = 0; at < list.size();) {
    // A last line without CR LF runs to the end of the list; `at` then passes the size and ends
    // the loop.
    std::size_t end = list.find("\r\n", at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(": ");
    if (line.empty() || line[0] == '~' || colon == std::string::npos) continue;
    std::string name = line.substr(colon + 2);
    // "  7: 4TIL7.BMP x" gives "4TIL7.BMP"; with no space after it, the whole rest is the name.
    name = name.substr(0, name.find(' '));
    if (named.insert(name).second) files.push_back({name, kit::ReadFile(folder + "/" + name)});
  }
  if (withList) files.push_back({"LIST.TXT", listBytes});
  if (checkFolder) {
    std::size_t inFolder = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++inFolder;
    // LIST.TXT itself is counted in the folder, so this check can pass only together with
    // `withList`.
    if (inFolder != files.size()) throw std::runtime_error("LIST.TXT does not name every file of " + folder);
  }
  return files;
}

}  // namespace vexilo::bench
