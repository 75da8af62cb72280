// The outer layer's frame around a fatal message.
#include <gtest/gtest.h>

#include "graphics/base/context.h"
#include "graphics/base/messages.h"
#include "graphics/frontend/vexilo.h"
#include "tests/graphics/frontend/vexilo_run.h"

namespace vexilo {
namespace {

TEST(Messages, FatalFrameClearsPrintsAndWaits) {
  kit::CaptureConsole console;
  Context ctx(console);
  ctx.Print("Exporting bitmaps,");
  ShowFatalFrame(ctx, "", MessageLines(MessageCode::FileNotFound));
  EXPECT_EQ(console.output(), "Exporting bitmaps,\n" + test::FatalFrame("", {"File not found!"}));
  EXPECT_EQ(console.clears(), 1);
  EXPECT_EQ(console.readsPastEnd(), 1) << "one wait for Enter";
}

// A frame names its file; a message that names none has no empty file part.
TEST(Messages, FrameHeadsNameTheFileOrStandAlone) {
  const std::string stars(40, '*');
  EXPECT_EQ(FatalFrameHead("GAME\\EGAHEAD.VN4"), stars + "\nERROR WITH FILE GAME\\EGAHEAD.VN4\n" + stars + "\n\n");
  EXPECT_EQ(FatalFrameHead(""), stars + "\nERROR\n" + stars + "\n\n");
  EXPECT_EQ(WarningFrameHead("EGAGRAPH.VN4"), stars + "\nNonfatal error with file EGAGRAPH.VN4\n" + stars + "\n\n");
  EXPECT_EQ(WarningFrameHead(""), stars + "\nNonfatal error\n" + stars + "\n\n");
}

}  // namespace
}  // namespace vexilo
