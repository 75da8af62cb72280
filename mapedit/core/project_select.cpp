/*
 * Finds the graphics archives of a folder and works out which project they stand for. The search
 * filters the file names, sorts and limits them, and makes the choice itself when no list is
 * needed; otherwise the caller passes the index picked from the list to the choosing step. Both
 * steps take names apart with the same parser, so a name the search kept is sure to parse again.
 */
#include "mapedit/core/project_select.h"

#include <algorithm>

#include "shared/dosname.h"
#include "shared/files.h"

namespace qor5 {

namespace {

constexpr std::string_view kArchiveStem = "GAGRAPH.";

// The project an archive name stands for, when it has the archive's form.
std::optional<ProjectChoice> ArchiveProject(std::string_view upperName) {
  // The size test must come first: substr throws when its start lies past the end, as it would for
  // an empty name.
  if (upperName.size() < 1 + kArchiveStem.size() || upperName.substr(1, kArchiveStem.size()) != kArchiveStem)
    return std::nullopt;
  if (!LetterFamily(upperName[0])) return std::nullopt;
  std::string_view ext = upperName.substr(1 + kArchiveStem.size());
  if (!IsProjectExtension(ext)) return std::nullopt;
  return ProjectChoice{std::string(ext), upperName[0]};
}

}  // namespace

ProjectSearch SearchProjects(std::string_view folder, const CommandLine& cl) {
  std::string pattern = "?" + std::string(kArchiveStem) + (cl.ext.empty() ? "*" : cl.ext);
  std::vector<std::string> found;
  for (const std::string& name : kit::FindFiles(folder, pattern)) {
    std::string upper = kit::dos::Upper(name);
    if (ArchiveProject(upper)) found.push_back(upper);
  }
  // Names that differ only in case are one DOS name.
  std::sort(found.begin(), found.end());
  // unique drops only neighbouring duplicates, so it relies on the sort above. Cutting the list
  // afterwards keeps the names lowest in the alphabet.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found.size() > kMaxProjectChoices) found.resize(kMaxProjectChoices);

  ProjectSearch search;
  search.names = std::move(found);
  if (search.names.empty()) return search;
  if (search.names.size() == 1) {
    search.choice = ChooseProject(search, 0, cl);
  } else if (cl.graphicsLetter != 0) {
    // With GFX= given, CGAGRAPH.ABC and EGAGRAPH.ABC mean the same project, since the given letter
    // replaces the one in the name. The first entry then serves as well as another.
    const std::string ext = ArchiveProject(search.names.front())->ext;
    bool oneExtension = std::all_of(search.names.begin(), search.names.end(),
                                    [&](const std::string& n) { return ArchiveProject(n)->ext == ext; });
    if (oneExtension) search.choice = ChooseProject(search, 0, cl);
  }
  return search;
}

ProjectChoice ChooseProject(const ProjectSearch& search, std::size_t index, const CommandLine& cl) {
  ProjectChoice choice = *ArchiveProject(search.names.at(index));
  if (cl.graphicsLetter != 0) choice.letter = cl.graphicsLetter;
  return choice;
}

ProjectChoice ProjectFromHandOver(const HandOver& handOver) {
  return ProjectChoice{handOver.ext, VideoModeLetter(handOver.videoMode)};
}

StartupMessage NoGraphicsFileMessage() {
  return {"I can't find a graphics\nfile! (ex:?GAGRAPH.ext)", " Alright ", "Can't work without graphics ya know!"};
}

}  // namespace qor5
