#pragma once
// The patch file Vexilo reads for a palette and renamed data files. Only the text up to its
// first "%END" counts; in it every position is compared with a fixed set of keys, the patch
// addresses at which the games keep those values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/base/context.h"

namespace vexilo {

// The text between the first and the second double quote of `text`: fatal NoStartingQuote
// (with the text as the file name) without any double quote, NoEndingQuote without a second.
std::string ParsePatchValue(std::string_view text);

// Up to count + 1 numbers from `text`: every run of characters other than digits and "-"
// separates two numbers, a lone "-" is no number. Numbers are kept as 32-bit values.
std::vector<std::uint32_t> ParsePatchValues(std::string_view text, std::size_t count);

// The part of the (upper-case) patch file text the keys are looked for in: up to and
// including the "%" of its first "%END"; empty without one.
std::string_view PatchTextInEffect(std::string_view text);

// Reads files folder + patch file name when a patch file is named and applies every key it
// holds. A named patch file that is missing (or empty) is fatal FileNotFound naming it.
void ApplyPatchFile(Context& ctx);

// Applies the keys of an upper-case patch text already cut at its "%END".
void ApplyPatchText(Context& ctx, std::string_view text);

}  // namespace vexilo
