// A stand-in program for the process tests: writes its current folder, each argument and its
// standard input, each in brackets on a line of its own, and ends with the status that follows
// a "--status" argument.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes in and out as they are, without line-end translation.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
  int status = 0;
  std::string out = "folder [" + std::filesystem::current_path().string() + "]\n";
  for (int i = 1; i < argc; ++i) {
    out += "argument [" + std::string(argv[i]) + "]\n";
    if (std::string(argv[i]) == "--status" && i + 1 < argc) status = std::atoi(argv[i + 1]);
  }
  std::string input;
  for (int c; (c = std::getchar()) != EOF;) input.push_back(static_cast<char>(c));
  out += "input [" + input + "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return status;
}
