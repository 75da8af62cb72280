#pragma once
// Finding the project to work on: the graphics archives "?GAGRAPH.ext" of a folder, where
// "?" is the graphics letter (C, E or V) and ext the project extension. EXT= narrows the
// search to one extension, GFX= fixes the letter; after a launch the hand-over file names the
// project instead.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapedit/core/command_line.h"
#include "mapedit/core/project_info.h"
#include "mapedit/core/startup_message.h"

namespace qor5 {

// The most archives the project list offers.
inline constexpr std::size_t kMaxProjectChoices = 10;
inline constexpr std::string_view kProjectListTitle = "Select the project to work on:";

struct ProjectChoice {
  std::string ext;   // upper case
  char letter = 'E';
};

struct ProjectSearch {
  // The archives found, upper case, in search order (sorted by name), at most ten: the list
  // shows these. Only names of the form letter + "GAGRAPH." + extension count, with a letter
  // C, E or V and an extension of one to three characters.
  std::vector<std::string> names;
  // Set when the project is settled without a list: one archive found, or GFX= given and
  // every archive found has the same extension.
  std::optional<ProjectChoice> choice;

  bool nothingFound() const { return names.empty(); }
  bool listNeeded() const { return !names.empty() && !choice; }
};

// Searches `folder` (empty = the current one, else ending in "\" or "/") for "?GAGRAPH.*",
// or "?GAGRAPH." + EXT= when given.
ProjectSearch SearchProjects(std::string_view folder, const CommandLine& cl);
// The project of the list entry `index`: its extension, and its letter unless GFX= gave one.
ProjectChoice ChooseProject(const ProjectSearch& search, std::size_t index, const CommandLine& cl);
// The project a launch handed over: its extension and the letter of its video mode.
ProjectChoice ProjectFromHandOver(const HandOver& handOver);

// No archive found: the message box, then the end of the program.
StartupMessage NoGraphicsFileMessage();

}  // namespace qor5
