/*
 * Turns a message code and its values into the text the user sees. A frame head from
 * FatalFrameHead or WarningFrameHead goes above the lines from MessageLines, as Context::Warn does
 * for warnings. File names and quoted lines pass through kit::ShownName on the way, with
 * ClassNotFoundAgain as the one exception. Nothing is stored between calls.
 */
#include "graphics/base/messages.h"

#include "graphics/base/profiles.h"
#include "shared/shown_name.h"

namespace vexilo {

// The base class is initialised before the members, so fileName is still whole when the what()
// text is joined and is moved into fileName_ only afterwards. FileNotFound with EGAHEAD.VN1 gives
// "Vexilo error 2 with file EGAHEAD.VN1"; the wording from MessageLines is not part of it.
VexiloError::VexiloError(MessageCode code, std::string fileName, MessageValues values)
    : std::runtime_error("Vexilo error " + std::to_string(NumberOf(code)) + " with file " + fileName),
      code_(code),
      fileName_(std::move(fileName)),
      values_(std::move(values)) {}

namespace {

// A missing value reads as 0, so an error raised without its numbers still gets a message instead
// of a read past the end of the vector.
std::int64_t NumberAt(const MessageValues& values, std::size_t index) {
  return index < values.numbers.size() ? values.numbers[index] : 0;
}

// The head of a frame: `title` + `aboutFile` + the file name, or the title alone for a
// message that names no file.
std::string Frame(std::string_view title, std::string_view aboutFile, std::string_view fileName) {
  const std::string stars(40, '*');
  std::string out = stars + "\n";
  out += title;
  // aboutFile brings its own blanks on both sides, so title and name are joined without adding
  // one; an empty name drops both parts.
  if (!fileName.empty()) {
    out += aboutFile;
    out += kit::ShownName(fileName);
  }
  // Ending in a line break leaves Context's midLine_ false once the head is printed, so the first
  // message line starts at the left without an extra break.
  out += "\n" + stars + "\n\n";
  return out;
}

}  // namespace

// Elements are screen lines; the literals hold no line break because the printer adds it, as
// Context::Warn does through PrintLine. Numbers are found by index, so the code that raises a
// message and its case here have to agree on the order of values.numbers.
std::vector<std::string> MessageLines(MessageCode code, const MessageValues& values) {
  using enum MessageCode;
  // The text is a name or a line from a file: shown cut and with its control characters
  // escaped.
  const std::string text = kit::ShownName(values.text);
  switch (code) {
    case NotAFendoScreen:
      return {"File is not a Fendo screen file: " + text};
    case FileNotFound:
      return {"File not found!"};
    case WrongWidth:
      return {"Image is wrong width!"};
    case WrongHeight:
      return {"Image is wrong height!"};
    case WrongColourCount:
      return {"Image is wrong type (Wrong number of colors)"};
    // Index 0 is the width, index 1 the height. The literals next to FormatNumber have no blank of
    // their own, unlike those next to std::to_string further down, so look at the spacing when
    // exchanging the two.
    case NotWholeTiles:
      return {"Image is not a whole number of tiles hight or wide! Size is" + FormatNumber(NumberAt(values, 0)) +
                  " x" + FormatNumber(NumberAt(values, 1)),
              "Please resize the image to be a better width or height."};
    case WidthNotEightPixels:
      return {"Image width not divisible by 8! ALL EGA graphics must have a width divisible by 8!"};
    case ExecutableCompressed:
      return {"Executable not decompressed. Please use UNP.EXE on the ", "executable file before extraction!"};
    case NotHuffmanCompressed:
      return {"File is not Huffman compressed or is corrupted!"};
    case HuffmanDataCorrupt:
      return {"Decompressed huffman data is invalid or corrupted!"};
    case SpriteOriginFormat:
      return {"Incorrect LIST format; sprite offset entry should be [offh,offv], e.g. '[16,-8]'"};
    // Both codes share one text, so only the error's number and file name tell them apart.
    case LatchTooLarge:
    case HeaderTooLarge:
      return {"File is too large to be properly patched! Current size is" + FormatNumber(NumberAt(values, 0))};
    case NoStartingQuote:
      return {"No starting quote in patchfile line!"};
    case NoEndingQuote:
      return {"No ending quote in patchfile line!:"};
    case PalettePatchUnreadable:
      return {"Palette patch did not scan correctly!"};
    case OldListFormat:
      return {"This is an old version of LIST.TXT. I can't work with it. Please export",
              "your graphics first, to create a new LIST.TXT, THEN import them."};
    case ExecutableDataMissing:
      return {"Could not find required data in executable. It may still be compressed, ",
              "or be the wrong version or be corrupt."};
    case CompressedBitmap:
      return {"Bitmap is compressed in some manner. I cannot read such bitmaps yet! I suggest",
              "you contact Quendra and get her to support this type of compression or",
              "save the bitmap in a simpler program, like Paint."};
    case ListNamesUsedUp:
      return {"Ran out of file names to read in filename list. Mail Quendra!"};
    case UnknownEpisode:
      return {"I cannot tell what episode you want to work with!"};
    case ScreenTextTooLong:
      return {"Screen text is too long to be patched properly and bugs may occur!",
              "Try using more repetitive (compressable) text lines!"};
    case ScreenCodeTooLarge:
      return {"Screen code became too large to patch and will crash the game!",
              "Try using less color\\text changes in your screen!"};
    case ScreenNotInExecutable:
      return {"Could not locate screen data in executable! Please check you have",
              "the correct executable and that it is UNP.EXE'd."};
    case UnknownListSection:
      return {"Unable to identify graphis section header in file: " + text};
    case TerminatorNotBlackAtLeft:
      return {"The leftmost column of the terminator text bitmaps must be all black!"};
    // The import's checks of LIST.TXT and of pictures that the game's files cannot hold.
    case ListNameRefused:
      // The rule quoted to the user mirrors what IsPlainFileName refuses; a change to that
      // function needs a change to this text.
      return {"LIST.TXT names a file Vexilo will not use in line: " + text,
              "Names in LIST.TXT stand for files in the graphics folder: no drive, folder, \"..\" or",
              "control characters."};
    // Numbers 0 and 1 are the lowest and highest chunk allowed, and text is the refused line.
    case ChunkOutOfRange:
      return {"Chunk number out of range in LIST.TXT line: " + text,
              "Item chunks run from" + FormatNumber(NumberAt(values, 0)) + "to" + FormatNumber(NumberAt(values, 1)) +
                  "(the chunks below hold the picture tables)."};
    case ImageTooLargeForGame:
      return {"Image is too large for the game: " + text};
    // Numbers 0 and 1 are the lower and upper limit; what was refused is named by text.
    case SpriteValueOutOfRange:
      return {"Sprite origin or hit box out of range: " + text,
              "The sprite table holds values from " + std::to_string(NumberAt(values, 0)) + " to " +
                  std::to_string(NumberAt(values, 1)) + " pixels."};
    // Uses values.text in place of text because a second ShownName could cut the sentence; whoever
    // raises this code has to pass the names through ShownName first.
    case ClassNotFoundAgain:
      // The import's own sentence, with the names and lines in it already shown as names are.
      return {"The export would not read this import's chunks as LIST.TXT lists them, and lose pictures:",
              values.text};
    case MaskedBitmapsWithoutTable:
      return {"LIST.TXT lists masked bitmaps, but its fonts start at chunk 2, where the masked",
              "picture table has to be. Number the fonts from chunk 3 on."};
    // The upper limit follows kEpisodeCount, while the lower one, 01, is fixed in the text.
    case EpisodeOutOfRange:
      return {"There is no episode " + std::to_string(NumberAt(values, 0)) + ": -EPISODE=nn takes the episodes 01 to " +
              std::to_string(kEpisodeCount) + "."};
    case ImageTooComplex:
      return {"Image file is too complex\\large. Vorn will not be able to read it. Please", "use a simpler image."};
    case TooManyFontTiles:
      return {"Too many 8x8 font entries! You should only have 256 or less. This may",
              "cause unexpected problems."};
    case SpriteTooWide:
      return {"Sprite " + text + " exceeds maximum width of 56 pixels and will not display",
              "correctly without Dorvik's sprite blitting patch!"};
    case HeaderLengthNotArchiveSize:
      return {"Last pointer in header is not EGAGRAPH size!"};
    case FileOverwritesGameData:
      return {"File is too large to be patched; unless you have found a way around this it",
              "will overwrite other important game data!"};
    // A code without a case gives no lines, so a warning would show as a bare frame and still wait
    // for Enter. The default also keeps compilers from reporting a forgotten enumerator under
    // their usual switch warning, so a new code needs its case added by hand.
    default:
      return {};
  }
}

// With EGAHEAD.VN1 the middle line reads "ERROR WITH FILE EGAHEAD.VN1".
std::string FatalFrameHead(std::string_view fileName) { return Frame("ERROR", " WITH FILE ", fileName); }

// Context::Warn prints this head; with an empty file name the middle line is just "Nonfatal
// error".
std::string WarningFrameHead(std::string_view fileName) { return Frame("Nonfatal error", " with file ", fileName); }

}  // namespace vexilo
