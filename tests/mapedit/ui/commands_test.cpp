// The editor's menu table and its command registry: every item reaches its command through
// the registry, a command without a handler says so in a message box, and one command
// reached from two menus is one registration.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "mapedit/ui/commands.h"
#include "mapedit/ui/editor_menus.h"
#include "mapedit/ui/keyname.h"
#include "mapedit/ui/keys_help.h"
#include "mapedit/ui/main_loop.h"
#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

using test::Rig;

TEST(CommandRegistry, ACommandWithoutAHandlerSaysItIsNotAvailableYet) {
  test::EgaRig rig("wait 200\npress ENTER\nwait 200\n");
  CommandRegistry commands(rig.ui);
  std::vector<std::string> rows;
  rig.backend.At(100, [&] {
    for (int r = 9; r <= 16; ++r) rows.push_back(rig.Row(r));
  });
  commands.Run(EditorCommand::ChangeMapEdges);
  // "Change MAP Edges\n" and "Sorry, this command is\n" are 17 and 23 wide: the area is
  // 23 x 6 from (9, 9).
  std::vector<std::string> expected = {
      "        ?Change MAP Edges       ?",  //
      "        ?Sorry, this command is ?",  //
      "        ?not available yet.     ?",  //
      "        ?        ??????         ?",  //
      "        ?        ? OK ?         ?",  //
      "        ?        ??????         ?",  //
      "        ?????????????????????????",  //
      "",
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(NotAvailableText(EditorCommand::SaveMap), "Save Map\nSorry, this command is\nnot available yet.");
  EXPECT_GE(rig.backend.Now(), 250000u);  // it waited for the button
}

TEST(CommandRegistry, HandlersRunAndReplaceOneAnother) {
  Rig rig;
  CommandRegistry commands(rig.ui);
  std::vector<int> calls;
  EXPECT_FALSE(commands.Registered(EditorCommand::UndoLastAction));
  commands.Register(EditorCommand::UndoLastAction, [&] { calls.push_back(1); });
  std::vector<Menu> menus = EditorMenus(commands);  // built before the next registration
  commands.Register(EditorCommand::EditNewMap, [&] { calls.push_back(2); });
  EXPECT_TRUE(commands.Registered(EditorCommand::EditNewMap));
  menus[3].items[4].command();  // Modes: "Undo last action"
  menus[0].items[8].command();  // " ? ": "Edit New Map"
  menus[1].items[0].command();  // File: "Edit New Map"
  commands.Register(EditorCommand::EditNewMap, [&] { calls.push_back(3); });
  menus[1].items[0].command();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2, 3}));
}

TEST(EditorMenus, EveryItemButTheSeparatorsRunsADistinctCommand) {
  Rig rig;
  CommandRegistry commands(rig.ui);
  std::vector<EditorCommand> ran;
  for (std::size_t c = 0; c < kEditorCommandCount; ++c) {
    auto command = static_cast<EditorCommand>(c);
    commands.Register(command, [&ran, command] { ran.push_back(command); });
  }
  std::vector<Menu> menus = EditorMenus(commands);
  std::vector<std::string> titles;
  int separators = 0;
  std::set<EditorCommand> distinct;
  for (const Menu& m : menus) {
    titles.push_back(m.title);
    for (const MenuItem& item : m.items) {
      if (!item.command) {
        ++separators;
        EXPECT_EQ(item.text.find_first_not_of('-'), std::string::npos) << item.text;
        continue;
      }
      ran.clear();
      item.command();
      ASSERT_EQ(ran.size(), 1u) << item.text;
      EXPECT_EQ(CommandMenuText(ran[0]), item.text);
      distinct.insert(ran[0]);
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{" ? ", "File", "Edit", "Modes", "Misc"}));
  EXPECT_EQ(separators, 2);
  // The keys of their own run the rest: every command has a menu item or a key.
  for (const MenuItem& key : EditorExtraKeys(commands)) {
    ran.clear();
    key.command();
    ASSERT_EQ(ran.size(), 1u) << key.text;
    EXPECT_EQ(CommandMenuText(ran[0]), key.text);
    distinct.insert(ran[0]);
  }
  EXPECT_EQ(distinct.size(), kEditorCommandCount);
}

// The help screen lists what the editor's own tables hold: every key of the map view, every
// mouse action, every key of its own and every hot key of the menus, with what it does, on
// pages 38 and 78 characters wide.
TEST(KeysHelp, EveryKeyAndMouseActionOfTheTablesIsListed) {
  Rig rig;
  CommandRegistry commands(rig.ui);
  MenuBar& bar = rig.ui.menuBar;
  bar.MenuBarInit(EditorMenus(commands), false);
  bar.SetExtraKeys(EditorExtraKeys(commands));
  std::vector<std::pair<std::string, std::string>> wanted;
  for (const MapKey& k : ViewKeys()) wanted.emplace_back(k.keys, k.does);
  for (const MapKey& k : IdleKeys()) wanted.emplace_back(k.keys, k.does);
  for (const MouseAction& m : MouseActions()) wanted.emplace_back(m.what, m.does);
  std::set<std::string> hotKeys;
  auto hotKey = [](const MenuItem& item) {
    return std::string(item.modifier == key_modifier::kAlt ? "ALT-" : item.modifier == key_modifier::kCtrl ? "CTRL-" : "") +
           KeyName(item.key);
  };
  for (const MenuItem& item : bar.extraKeys()) wanted.emplace_back(hotKey(item), item.text);
  for (const Menu& menu : bar.menus())
    for (const MenuItem& item : menu.items)
      if (item.key != 0) wanted.emplace_back(hotKey(item), item.text);
  EXPECT_GT(wanted.size(), 60u);
  for (int width : {38, 78}) {
    const std::vector<std::string> lines = KeysHelpLines(bar, width);
    for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
    for (const auto& [keys, does] : wanted) {
      // The key's line, or the one after it when the key fills its column; the text's first
      // words beside it.
      const std::string start = does.substr(0, std::min<std::size_t>(does.find(' ', 8), 14));
      bool found = false;
      for (std::size_t i = 0; i < lines.size() && !found; ++i) {
        if (lines[i].rfind(keys, 0) != 0) continue;
        const std::string& text = lines[i].size() > keys.size() + 1 ? lines[i] : lines[std::min(i + 1, lines.size() - 1)];
        found = text.find(start) != std::string::npos;
      }
      EXPECT_TRUE(found) << width << " columns: " << keys << " " << does;
    }
    // The note on the view keys is a paragraph of its own, not more words of the last key's.
    const auto note = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.find("in 640x480") != std::string::npos; });
    ASSERT_NE(note, lines.end());
    ASSERT_NE(note, lines.begin());
    EXPECT_EQ(note[-1], "") << width << " columns: the line above the note";
  }
}

}  // namespace
}  // namespace qor5
