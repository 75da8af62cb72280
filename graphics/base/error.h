#pragma once
// The one error type Vexilo's inner code throws. It carries what the message table needs: the
// message, the file concerned and the values some messages append. Only the outer layer
// (RunVexilo) prints it, waits for Enter and chooses the exit status.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexilo {

// Vexilo's messages. Each value is the number the message is known by, which the program
// prints in its errors: below 100 fatal, from 101 up warnings.
enum class MessageCode : int {
  NotAFendoScreen = 1,
  FileNotFound = 2,
  WrongWidth = 3,
  WrongHeight = 4,
  WrongColourCount = 5,
  NotWholeTiles = 6,
  WidthNotEightPixels = 7,
  ExecutableCompressed = 8,
  NotHuffmanCompressed = 9,
  HuffmanDataCorrupt = 10,
  SpriteOriginFormat = 11,
  LatchTooLarge = 12,
  HeaderTooLarge = 13,
  NoStartingQuote = 14,
  NoEndingQuote = 15,
  PalettePatchUnreadable = 16,
  OldListFormat = 17,
  ExecutableDataMissing = 18,
  CompressedBitmap = 20,
  ListNamesUsedUp = 25,
  UnknownEpisode = 26,
  ScreenTextTooLong = 27,
  ScreenCodeTooLarge = 28,
  ScreenNotInExecutable = 29,
  UnknownListSection = 30,
  TerminatorNotBlackAtLeft = 31,
  ListNameRefused = 32,
  ChunkOutOfRange = 33,
  ImageTooLargeForGame = 34,
  SpriteValueOutOfRange = 35,
  MaskedBitmapsWithoutTable = 36,
  EpisodeOutOfRange = 37,
  ClassNotFoundAgain = 38,
  // Warnings.
  ImageTooComplex = 101,
  TooManyFontTiles = 102,
  SpriteTooWide = 103,
  HeaderLengthNotArchiveSize = 104,
  FileOverwritesGameData = 106,
};

// The number of a message.
constexpr int NumberOf(MessageCode code) { return static_cast<int>(code); }

// Values a message appends to its fixed text.
struct MessageValues {
  std::string text;  // NotAFendoScreen: the 4 characters; UnknownListSection: the line; SpriteTooWide: the sprite
  std::vector<std::int64_t> numbers;  // NotWholeTiles: width, height; LatchTooLarge, HeaderTooLarge: the size;
                                      // EpisodeOutOfRange: the episode
};

class VexiloError : public std::runtime_error {
 public:
  VexiloError(MessageCode code, std::string fileName, MessageValues values = {});

  static VexiloError WithText(MessageCode code, std::string fileName, std::string text) {
    return VexiloError(code, std::move(fileName), MessageValues{std::move(text), {}});
  }
  static VexiloError WithNumbers(MessageCode code, std::string fileName, std::vector<std::int64_t> numbers) {
    return VexiloError(code, std::move(fileName), MessageValues{{}, std::move(numbers)});
  }

  MessageCode message() const { return code_; }
  int code() const { return NumberOf(code_); }  // the number printed
  const std::string& fileName() const { return fileName_; }
  const MessageValues& values() const { return values_; }

 private:
  MessageCode code_;
  std::string fileName_;
  MessageValues values_;
};

// A job this build of Vexilo has no code for yet (a driver still to be written). The outer
// layer prints `what()` as one line and ends with a status of its own.
class NotAvailable : public std::runtime_error {
 public:
  explicit NotAvailable(const std::string& what) : std::runtime_error(what) {}
};

// A job that ended after printing its own message (the LZW decoder's "LZW error in Vorn
// data!"). The outer layer adds nothing and ends with the fatal status.
class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace vexilo
