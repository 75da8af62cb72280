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

}  // namespace
}  // namespace vexilo
