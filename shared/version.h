#pragma once
// The kit's version: one for all of its programs, set with the project in the top
// CMakeLists.txt, and the answer each program gives to --version.

#include <span>
#include <string>
#include <string_view>

namespace kit {

// "1.0.0".
std::string_view Version();
// The first two numbers of the version, "1.0", as a program's own title shows them.
std::string_view ShortVersion();

// True when the first argument asks for the version: "--version", in any case. As with
// AsksForHelp only the whole first argument counts, so a later one (a game argument, a
// switch of the program's own) keeps its meaning.
bool AsksForVersion(std::span<const std::string> args);

// What --version prints for `command`, the program's command name: "vexilo (modding kit) 1.0.0".
std::string VersionLine(std::string_view command);

}  // namespace kit
