#include "levconv/sample/huffman_code.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <utility>

namespace zunder3::sample {

HuffmanCode HuffmanCode::FittedTo(std::span<const std::uint8_t> sample) {
  std::array<std::uint64_t, 256> weight{};
  weight.fill(1);  // bytes the sample lacks still get a code
  for (std::uint8_t b : sample) weight[b] += 3;

  // The two lightest items become a node; ties go to the item made first, so the code does
  // not depend on the queue's implementation.
  struct Item {
    std::uint64_t weight;
    int order;
    std::uint16_t value;  // below 256 a byte, else 256 + node
    bool operator>(const Item& o) const { return weight != o.weight ? weight > o.weight : order > o.order; }
  };
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  int order = 0;
  for (int v = 0; v < 256; ++v) queue.push({weight[static_cast<std::size_t>(v)], order++, static_cast<std::uint16_t>(v)});
  std::array<std::array<std::uint16_t, 2>, 255> nodes{};
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const Item a = queue.top();
    queue.pop();
    const Item b = queue.top();
    queue.pop();
    nodes[n] = {a.value, b.value};
    queue.push({a.weight + b.weight, order++, static_cast<std::uint16_t>(256 + n)});
  }
  // The node made before the root is one of its children; the games' trees have it as the
  // 1-child, and the search of an executable for its dictionary looks for that.
  if (nodes[254][1] != 256 + 253) std::swap(nodes[254][0], nodes[254][1]);

  HuffmanCode code;
  kit::ByteWriter dict;
  for (const auto& node : nodes) {
    dict.appendU16(node[0]);
    dict.appendU16(node[1]);
  }
  code.dictionary = dict.take();
  std::vector<std::pair<std::uint16_t, std::vector<bool>>> stack{{256 + 254, {}}};
  while (!stack.empty()) {
    auto [value, path] = std::move(stack.back());
    stack.pop_back();
    if (value < 256) {
      code.bits[value] = std::move(path);
      continue;
    }
    for (int bit = 0; bit < 2; ++bit) {
      std::vector<bool> next = path;
      next.push_back(bit != 0);
      stack.emplace_back(nodes[value - 256u][static_cast<std::size_t>(bit)], std::move(next));
    }
  }
  return code;
}

kit::Bytes HuffmanCode::Pack(std::span<const std::uint8_t> plain) const {
  kit::Bytes out;
  // Starting at 8 makes the first bit open a byte, and empty input gives empty output.
  int used = 8;
  for (std::uint8_t b : plain)
    for (bool bit : bits[b]) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      if (bit) out.back() = static_cast<std::uint8_t>(out.back() | (1u << used));
      ++used;
    }
  // After the bits 1, 0, 1 the byte is 0x05, and filling up makes it 0xFD. A full last byte is
  // left as it is.
  if (used < 8) out.back() = static_cast<std::uint8_t>(out.back() | (0xFFu << used));
  return out;
}

}  // namespace zunder3::sample
