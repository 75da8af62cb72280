#pragma once
// The fullscreen and single pictures of the episodes without a graphics archive as files of
// the graphics folder and the "~Screen graphics" section of LIST.TXT, both ways. The
// packings are images/fullscreen.h.

#include <string>

#include "graphics/base/context.h"
#include "graphics/base/fileops.h"
#include "graphics/images/fullscreen.h"
#include "graphics/procedures/latch_items.h"

namespace vexilo {

// The "~Screen graphics" section and one 16-colour xEXTnnnn.BMP per existing file of the
// "?"-separated list, numbered by the place in the list.
void ExportFullscreen(Context& ctx, OutputFile& list, const std::string& fileList);

// The episode 12 picture file (files folder + "EGAMOXY" + extension, it must exist): every
// picture as a 16-colour xMOXnnnn.BMP of its width rounded up to 8 pixels.
void ExportMoxyPictures(Context& ctx);

// INTRO.MX2 in the files folder, when present, as the 256 x 64 picture 9MSC0000.BMP.
void ExportIntroPicture(Context& ctx);

// Every xEXTnnnn.BMP of the list's places back into its game file (files folder + the list's
// name), packed for the episode; a missing BMP leaves its game file alone. A width not a
// multiple of 8 is fatal WidthNotEightPixels; an episode 1-3 picture packing to more than 32768
// bytes warning ImageTooComplex.
void ImportFullscreen(Context& ctx, OwnFilesImport& in, const std::string& fileList);

// 9MSC0000.BMP, when the graphics folder holds it, back into INTRO.MX2 (256 x 64).
void ImportIntroPicture(Context& ctx, OwnFilesImport& in);

}  // namespace vexilo
