// The editor's menu table and its command registry: every item reaches its command through
// the registry, a command without a handler says so in a message box, and one command
// reached from two menus is one registration.

#include <gtest/gtest.h>

#include <set>

#include "mapedit/ui/commands.h"
#include "mapedit/ui/editor_menus.h"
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
  EXPECT_EQ(distinct.size(), kEditorCommandCount);  // every command is on the bar
}

}  // namespace
}  // namespace qor5
