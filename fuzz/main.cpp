// The libFuzzer entry points: the harness is chosen by the environment variable
// KIT_FUZZ_TARGET or by the program's name (through a link of your own).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/harness.h"

namespace {

const kit::fuzz::Harness* g_harness = nullptr;

const kit::fuzz::Harness* Find(const std::string& name) {
  for (const auto& h : kit::fuzz::Harnesses())
    if (name == h.name) return &h;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* chosen = std::getenv("KIT_FUZZ_TARGET");
  std::string name = chosen && *chosen ? chosen : std::filesystem::path((*argv)[0]).filename().string();
  (void)argc;
  g_harness = Find(name);
  if (!g_harness) {
    std::fprintf(stderr, "kit_fuzz: no harness \"%s\"; start it as one of these (or set KIT_FUZZ_TARGET):\n",
                 name.c_str());
    for (const auto& h : kit::fuzz::Harnesses()) std::fprintf(stderr, "  %s\n", h.name);
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_harness->run(kit::fuzz::Input(data, size));
  return 0;
}
