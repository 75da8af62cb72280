#pragma once
// What the archive benchmarks share: a fresh folder holding the large synthetic episode
// (about 4000 chunks, 1 MB decoded, Huffman-coded) in GAME\, made current while it lives; the
// runs of Vexilo there; and the files a LIST.TXT names, for plain reads and writes of them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/frontend/drivers.h"
#include "shared/bytes.h"

namespace vexilo::bench {

class BenchGame {
 public:
  BenchGame();
  ~BenchGame();
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;
  std::size_t decodedBytes() const { return decodedBytes_; }
  std::size_t chunkCount() const { return chunkCount_; }

 private:
  std::filesystem::path old_, path_;
  std::size_t decodedBytes_ = 0, chunkCount_ = 0;
};

// Runs Vexilo with `args` in the current folder; a failure throws with its console text.
void Run(const std::vector<std::string>& args, const Procedures& procedures = StandardProcedures());

// The time `work` takes, in seconds.
double Seconds(const std::function<void()>& work);

struct PlainFile {
  std::string name;
  kit::Bytes bytes;
};
// The files `folder`/LIST.TXT names, in its order, each once, with their bytes (and, when
// `withList`, LIST.TXT last). With `checkFolder`, the folder must hold nothing else.
std::vector<PlainFile> ListedFiles(const std::string& folder, bool withList, bool checkFolder);

}  // namespace vexilo::bench
