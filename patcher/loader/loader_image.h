#pragma once
// LOADER.COM, the loader SPLICER starts inside DOSBox, assembled from loader.asm by the build.

#include <cstdint>
#include <span>

namespace splicer {

std::span<const std::uint8_t> LoaderImage();

}  // namespace splicer
