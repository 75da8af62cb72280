// A stand-in for a second run in the folder-lock tests: takes the lock of the folder it is
// given as the program PROBE, says so on standard output, holds it for the given time and ends.
//   kit_lock_probe FOLDER MILLISECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "shared/folder_lock.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  kit::FolderLock lock(argv[1], "PROBE", [](const std::string& text) {
    std::printf("waiting: %s\n", text.c_str());
    std::fflush(stdout);
  });
  std::printf("%s\n", lock.held() ? "held" : "not held");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[2])));
  return 0;
}
