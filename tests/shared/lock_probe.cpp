// A stand-in for a second run in the folder-lock tests: takes the lock of the folder it is
// given as the program PROBE, says so on standard output, holds it for the given time (or,
// given a release file, until that file exists, for the given time at most) and ends.
//   kit_lock_probe FOLDER MILLISECONDS [RELEASE-FILE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "shared/folder_lock.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  kit::FolderLock lock(argv[1], "PROBE", [](const std::string& text) {
    std::printf("waiting: %s\n", text.c_str());
    std::fflush(stdout);
  });
  std::printf("%s\n", lock.held() ? "held" : "not held");
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atol(argv[2]));
  if (argc == 4) {
    std::error_code ec;
    while (!std::filesystem::exists(argv[3], ec) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::filesystem::exists(argv[3], ec) ? 0 : 3;
  }
  std::this_thread::sleep_until(end);
  return 0;
}
