// The ending Quit asks for puts the machine back the way a DOS program must leave it.

#include <gtest/gtest.h>

#include "tests/mapedit/ui/rig.h"

namespace qor5 {
namespace {

TEST(Ending, QuitRestoresThePlatformAndGivesTheLastLine) {
  for (const char* message : {"", "Memory manager error: Out of memory!"}) {
    test::Rig rig("press A\n");
    Ui& ui = rig.ui;
    ui.keyboard.InstallKeyboardHandler();
    ui.screen.SetVideoMode(video_mode::kVga);
    ui.xms.XmsInit();
    XmsHandle kept = ui.xms.Allocate(2048);
    ui.xms.Allocate(4096);
    ui.xms.Preserve(kept);
    while (!rig.backend.InputExhausted()) rig.machine.Poll();
    ui.machine.Sound(880);
    std::string line;
    int status = ui.End(QuitRequest(message), line);
    EXPECT_EQ(status, *message ? 1 : 0);
    EXPECT_EQ(line, *message ? std::string("QOR5 ERROR: ") + message : "Thanks for using QOR5!");
    EXPECT_FALSE(ui.keyboard.installed());
    EXPECT_FALSE(rig.machine.keyboard().hooked());
    EXPECT_EQ(rig.machine.display().mode(), bios_mode::kText80);
    EXPECT_EQ(rig.machine.keyboard().count(), 0);
    EXPECT_EQ(rig.machine.sound(), 0u);
    std::uint32_t largest = 0, total = 0;
    rig.driver->QueryFree(largest, total);
    EXPECT_EQ(total, 4096u - 2);  // only the preserved block is left
  }
}

}  // namespace
}  // namespace qor5
