// Text-mode screens: extraction from generated executables of each kind, the LUMBRIX drawing
// code and its text pool, and the round trip through both.
#include "graphics/images/textscreen.h"
#include "graphics/procedures/textscreen_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graphics/base/error.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::Bytes;
using kit::test::ReadBytes;
using kit::test::TempDir;

const Bytes kHeader = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(std::string_view s) { return kit::ToBytes(s); }

// A screen whose cells all hold `character` and `attribute`.
Bytes FilledScreen(std::uint8_t character, std::uint8_t attribute) {
  Bytes s(kScreenBytes);
  for (std::size_t i = 0; i < s.size(); i += 2) s[i] = character, s[i + 1] = attribute;
  return s;
}

// A row takes 160 bytes and a cell two, character first: row 24, column 79 lies at 3998 and 3999,
// the last bytes of the screen.
void SetCell(Bytes& screen, std::size_t row, std::size_t column, std::uint8_t character, std::uint8_t attribute) {
  screen[160 * row + 2 * column] = character;
  screen[160 * row + 2 * column + 1] = attribute;
}

// A screen of printable characters with one to three attribute runs per row; the attributes
// include values that are also opcodes of the drawing code.
Bytes RandomScreen(unsigned seed) {
  static const std::uint8_t kAttributes[] = {0x07, 0x1F, 0xB0, 0xB8, 0xBE, 0xBF, 0xE8, 0xE9, 0x83, 0x33, 0x50, 0xFF};
  std::mt19937 rng(seed);
  Bytes s(kScreenBytes);
  for (std::size_t row = 0; row < kScreenRows; ++row) {
    std::size_t split1 = 1 + rng() % 79, split2 = 1 + rng() % 79;
    std::uint8_t a[3] = {kAttributes[rng() % 12], kAttributes[rng() % 12], kAttributes[rng() % 12]};
    for (std::size_t column = 0; column < kScreenColumns; ++column) {
      // Counts the split points passed, so they may come in either order or coincide: splits 50
      // and 20 give parts 0, 1 and 2 from columns 0, 20 and 50.
      std::size_t part = (column >= split1) + (column >= split2);
      // Characters run from 0x20 to 0xFE. Zero must not occur among them, as it ends a string in
      // the pool.
      SetCell(s, row, column, static_cast<std::uint8_t>(0x20 + rng() % 0xDF), a[part]);
    }
  }
  return s;
}

// An executable holding a memory image of `data` after its header.
Bytes MemoryImageExe(const Bytes& data, bool endByte) {
  // Two bytes of mark and 62 of filling put the header at offset 64 and the screen at 71. More
  // text follows at the end, so the file does not stop where the screen does.
  Bytes exe = Cat({Text("MZ"), Bytes(62, 0x90), kHeader, data});
  if (endByte) exe.push_back(0x1A);
  return Cat({exe, Text("rest of the program")});
}

// A LUMBRIX-like executable: the drawing code after a byte 0xFF at offset 64, the data
// segment (marked by "Borland" 4 bytes in) at offset 20000.
class LumbrixExe {
 public:
  // The 0xFF itself lies at this offset and the first byte of code at 65. Code longer than 19935
  // bytes would run over the mark of the data segment.
  static constexpr std::size_t kCode = 64;
  static constexpr std::size_t kDataSegment = 20000;
  LumbrixExe() : bytes_(kDataSegment, 0) {
    Put(0, Text("MZ"));
    Put(kDataSegment, Cat({Bytes(4, 0), Text("Borland C++ - Copyright 1991 Borland Intl.")}));
  }
  LumbrixExe& Code(const Bytes& code) {
    Put(kCode, Cat({{0xFF}, code}));
    return *this;
  }
  // Text placed at `address` of the data segment.
  LumbrixExe& Data(std::uint16_t address, const Bytes& text) {
    // Addresses count from the start of the data segment, so 0x100 is file offset 20256.
    Put(kDataSegment + address, text);
    return *this;
  }
  // The pool as the drawing code addresses it: 4000 bytes below address 0 (mod 65536).
  LumbrixExe& Pool(const Bytes& pool) { return Data(65536 - 4000, pool); }
  void Put(std::size_t at, const Bytes& b) {
    // Grows the file with zeros as needed, so text placed with Data is ended by a zero wherever
    // nothing else was put behind it.
    if (bytes_.size() < at + b.size()) bytes_.resize(at + b.size(), 0);
    std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A Context in a fresh folder with scripted keys.
struct Job {
  TempDir dir;
  kit::test::ScopedChdir cd{dir.path()};
  kit::CaptureConsole console;
  Context ctx{console};
  explicit Job(std::string_view keys = {}) { console.AddInputKeys(keys); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Runs `f` and hands back the VexiloError it throws. If `f` returns normally, the test is marked
// as failed and a default error goes back, so the caller's own checks still run. Exceptions of
// other types pass through.
template <typename F>
VexiloError Fatal(F&& f) {
  try {
    f();
  } catch (const VexiloError& e) {
    return e;
  }
  ADD_FAILURE() << "no fatal error";
  return VexiloError(MessageCode{}, "");
}

const std::string kPanelixPrompt =
    "Press enter to extract panelix compatible header or any other key\n"
    "to extract entire (TheDraw editable) loading screen.\n";
const std::string kConvertPrompt =
    "Press enter to create Vorn 1-6 type DOS screen or any other key\n"
    "to create Lumbrix type screen files\n";

TEST(TextScreenEpisode, IsTheRowWhoseExecutableInTheFilesFolderIsNamed) {
  struct Case {
    const char* folder;
    const char* name;
    int episode;
  } cases[] = {
      {"", "VORN1.EXE", 1},
      {"", "VORN4E.EXE", 4},
      {"GAMES\\", "GAMES\\LUMBRIX.EXE", 7},
      {"/HOME/ME/", "/home/me/lumbrix.exe", 7},
      {"", "MOXY.EXE", 8},  // rows 8 and 15 share it: the first wins
      {"", "VIRULON2.EXE", 22},
      {"", "VIRULON3.EXE", 0},  // the last episode takes no part
      {"", "GAMES\\VORN4E.EXE", 0},
      {"", "VORN4.EXE", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextScreenEpisode(c.folder, c.name), c.episode) << c.name;
}

TEST(ExtractTextScreen, WritesTheMemoryImageOrItsShortForm) {
  Bytes screen = RandomScreen(1);
  Bytes framed = screen;
  // These four bytes, the first two cells, are what brings up the question. RandomScreen has no
  // attribute 0x01, so the plain screen cannot begin with them by chance.
  std::copy_n(Bytes{0x20, 0x01, 0xB0, 0x01}.begin(), 4, framed.begin());
  struct Case {
    const char* what;
    Bytes exe;
    std::string keys;
    bool prompt;
    const char* file;
    Bytes expected;
  } cases[] = {
      {"plain screen", MemoryImageExe(screen, true), "", false, "DOS-SCREEN.BIN", screen},
      {"framed, Enter", MemoryImageExe(framed, true), "\n", true, "PANELIX.BIN", Bytes(framed.begin(), framed.begin() + 960)},
      {"framed, CR", MemoryImageExe(framed, true), "\r", true, "PANELIX.BIN", Bytes(framed.begin(), framed.begin() + 960)},
      {"framed, other key", MemoryImageExe(framed, true), "x", true, "DOS-SCREEN.BIN", framed},
      {"framed, end of input", MemoryImageExe(framed, true), "", true, "DOS-SCREEN.BIN", framed},
  };
  // Enter, as line feed or carriage return, gives the short form, the first six rows (6 x 160 =
  // 960 bytes). Another key or the end of input gives the whole screen.
  for (const Case& c : cases) {
    Job job(c.keys);
    ExtractTextScreen(job.ctx, c.exe, "VORN4E.EXE");
    EXPECT_EQ(job.console.output(), (c.prompt ? kPanelixPrompt : "") + "Extracting B800 text...done.\n") << c.what;
    EXPECT_EQ(job.Files(), std::vector<std::string>{c.file}) << c.what;
    EXPECT_EQ(ReadBytes(job.dir / c.file), c.expected) << c.what;
  }
}

TEST(ExtractTextScreen, AScreenNotWholeOrNotClosedIsErrorTwentyNine) {
  Bytes screen = RandomScreen(2);
  Bytes framed = screen;
  std::copy_n(Bytes{0x20, 0x01, 0xB0, 0x01}.begin(), 4, framed.begin());
  Bytes cut = MemoryImageExe(screen, true);
  // One byte short of a whole screen: 64 bytes, then the 7 of the header and 3999 of 4000.
  cut.resize(64 + 7 + 3999);
  struct Case {
    const char* what;
    Bytes exe;
  } cases[] = {
      {"no end byte", MemoryImageExe(screen, false)},
      {"framed, no end byte", MemoryImageExe(framed, false)},
      {"no header", Cat({Text("MZ"), screen, {0x1A}})},
      {"cut short", cut},
      {"header at the very end", Cat({Text("MZ"), kHeader})},
  };
  for (const Case& c : cases) {
    Job job("\n");
    VexiloError e = Fatal([&] { ExtractTextScreen(job.ctx, c.exe, "VORN5E.EXE"); });
    EXPECT_EQ(e.code(), 29) << c.what;
    EXPECT_EQ(e.fileName(), "VORN5E.EXE") << c.what;
    EXPECT_EQ(job.console.output(), "") << c.what << ": no question before the check";
    EXPECT_TRUE(job.Files().empty()) << c.what;
  }
}

TEST(ExtractTextScreen, AnExecutableOfNoEpisodeIsErrorTwentySix) {
  // The executable holds a complete screen, so the name alone brings the error. VIRULON3.EXE is
  // refused like an unknown name, in line with TextScreenEpisode giving 0 for it.
  for (const char* name : {"GAME.EXE", "VIRULON3.EXE"}) {
    Job job;
    VexiloError e = Fatal([&] { ExtractTextScreen(job.ctx, MemoryImageExe(RandomScreen(3), true), name); });
    EXPECT_EQ(e.code(), 26) << name;
    EXPECT_EQ(e.fileName(), name);
    EXPECT_TRUE(job.Files().empty());
  }
}

TEST(ExtractTextScreen, WritesIntoTheFilesFolder) {
  Job job;
  // The folder is made in lower case while the setting has upper case and a backslash; the file
  // must still end up in it.
  fs::create_directory(job.dir / "games");
  job.ctx.settings.filesFolder = "GAMES\\";
  Bytes screen = RandomScreen(4);
  ExtractTextScreen(job.ctx, MemoryImageExe(screen, true), "GAMES\\VORN6.EXE");
  EXPECT_EQ(ReadBytes(job.dir / "games" / "DOS-SCREEN.BIN"), screen);
}

// Drawing code as the game's own: a string instruction and what surrounds it.
Bytes StringAt(std::uint16_t address) {
  return {0xB8, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 0x50, 0x57};
}
const Bytes kCall = {0x56, 0x0E, 0xE8, 0x00, 0x00};
const Bytes kNext = {0x83, 0xC4, 0x08};

TEST(ReadLumbrixScreen, FollowsAttributesRowsAndColumnsOfTheCode) {
  // In the first string the call ends in 0xBE, 0x83 and kNext follows with 0x83, which together
  // would pass for a three-byte column load.
  Bytes code = Cat({
      // Row 0, column 0, attribute 0xBF: the attribute is no row load. The call's
      // displacement ends in 0xBE: it is no column load either.
      {0x33, 0xF6, 0x33, 0xFF, 0xB0, 0xBF, 0x50}, StringAt(0x100), {0x56, 0x0E, 0xE8, 0xBE, 0x83},
      // Row 2, column 0 (the clear form, relying on the reset after the last string).
      kNext, {0x33, 0xF6, 0xBF, 0x02, 0x00, 0xB0, 0x1E, 0x50}, StringAt(0x110), kCall,
      // Row 24, column 78: the third character would lie past the screen.
      kNext, {0xBE, 0x4E, 0x00, 0xBF, 0x18, 0x00, 0xB0, 0x07, 0x50}, StringAt(0x120), kCall,
      // Row 5, a string of 500 characters: 400 are drawn.
      kNext, {0x33, 0xF6, 0xBF, 0x05, 0x00, 0xB0, 0x70, 0x50}, StringAt(0x200), kCall,
  });
  LumbrixExe exe;
  exe.Code(code).Data(0x100, Text("Hi")).Data(0x110, Text("Yo")).Data(0x120, Text("XYZ"));
  exe.Data(0x200, Cat({Bytes(500, 'L'), {0}}));

  Bytes expected(kScreenBytes, 0);
  SetCell(expected, 0, 0, 'H', 0xBF), SetCell(expected, 0, 1, 'i', 0xBF);
  SetCell(expected, 2, 0, 'Y', 0x1E), SetCell(expected, 2, 1, 'o', 0x1E);
  SetCell(expected, 24, 78, 'X', 0x07), SetCell(expected, 24, 79, 'Y', 0x07);
  // The 400 characters fill five rows, 5 to 9: cell 399 is row 9, column 79.
  for (std::size_t cell = 0; cell < 400; ++cell) SetCell(expected, 5 + cell / 80, cell % 80, 'L', 0x70);
  EXPECT_EQ(ReadLumbrixScreen(exe.bytes(), "LUMBRIX.EXE"), expected);
}

TEST(ReadLumbrixScreen, StopsAtTheGapTheJumpAndTheScanLimit) {
  // Each unit prints one character at row 0, column 0; the last unit the scan reaches wins.
  auto address = [](char c) { return static_cast<std::uint16_t>(0x300 + 4 * (c - 'A')); };
  // A unit is a string instruction filled up with 0x90 to `length`, which sets the distance to the
  // start of the next unit.
  auto unit = [&](char c, std::size_t length) {
    Bytes b = StringAt(address(c));
    b.resize(length, 0x90);
    return b;
  };
  auto screenOf = [&](const Bytes& code) {
    LumbrixExe exe;
    // The clearing bytes in front put each string at row 0, column 0, so a later one overwrites an
    // earlier one and the first byte of the screen tells which was drawn last.
    exe.Code(Cat({{0x33, 0xF6, 0x33, 0xFF}, code})).Data(address('A'), Text("A")).Data(address('B'), Text("B")).Data(address('C'), Text("C"));
    return ReadLumbrixScreen(exe.bytes(), "LUMBRIX.EXE")[0];
  };
  EXPECT_EQ(screenOf(Cat({unit('A', 22), unit('B', 22)})), 'B') << "22 bytes between strings";
  EXPECT_EQ(screenOf(Cat({unit('A', 23), unit('B', 22)})), 'A') << "23 bytes between strings";
  // B begins 8 bytes after A, well inside the 22 allowed, so only the 0xE9 can stop the scan here.
  // The next check has 0x90 in that place and does reach B.
  EXPECT_EQ(screenOf(Cat({unit('A', 5), {0xE9, 0x00, 0x00}, unit('B', 22)})), 'A') << "behind the final jump";
  EXPECT_EQ(screenOf(Cat({unit('A', 5), {0x90, 0x00, 0x00}, unit('B', 22)})), 'B');

  // The scan starts at the 0xFF before the code; unit k begins 5 + 22 k bytes into it, so unit
  // 817 is the last inside the 18000 bytes.
  Bytes longCode;
  // Units 0 to 816 are A, 817 is C and 818 is B. C begins at 5 + 22 x 817 = 17979 and is read; B
  // would begin at 18001, past the limit.
  for (int k = 0; k < 817; ++k) longCode = Cat({longCode, unit('A', 22)});
  longCode = Cat({longCode, unit('C', 22), unit('B', 22)});
  EXPECT_EQ(screenOf(longCode), 'C');
}

TEST(ReadLumbrixScreen, WithoutItsDataOrItsCodeIsErrorEighteen) {
  Bytes code = Cat({{0x33, 0xF6, 0x33, 0xFF, 0xB0, 0x07, 0x50}, StringAt(0), kCall});
  // The first executable has its code but a wiped data segment, mark included; the second has the
  // mark but only zeros where the code would be.
  Bytes noMark = LumbrixExe().Code(code).bytes();
  std::fill(noMark.begin() + LumbrixExe::kDataSegment, noMark.end(), 0);
  Bytes noCode = LumbrixExe().bytes();
  for (const Bytes& exe : {noMark, noCode}) {
    VexiloError e = Fatal([&] { ReadLumbrixScreen(exe, "GAMES\\LUMBRIX.EXE"); });
    EXPECT_EQ(e.code(), 18);
    EXPECT_EQ(e.fileName(), "GAMES\\LUMBRIX.EXE");
  }
  Job job;
  EXPECT_EQ(Fatal([&] { ExtractTextScreen(job.ctx, noCode, "LUMBRIX.EXE"); }).code(), 18);
  EXPECT_TRUE(job.Files().empty());
}

TEST(MakeLumbrixScreenCode, OneLineOnEveryRowIsOneSharedString) {
  Bytes screen(kScreenBytes);
  std::string line;
  // The 80 characters all differ. The pool is to hold the line just once, 81 bytes with its
  // closing zero, for 25 rows.
  for (int i = 0; i < 80; ++i) line += static_cast<char>('!' + i);
  for (std::size_t row = 0; row < kScreenRows; ++row)
    for (std::size_t column = 0; column < 80; ++column) SetCell(screen, row, column, line[column], 0x1F);

  LumbrixScreenCode made = MakeLumbrixScreenCode(screen);
  EXPECT_EQ(made.pool, Text(line + '\0'));
  // 0xF060 is pool position 0 less 4000, modulo 65536. The run of row 1 is 21 bytes long and its
  // call displacement is 21 less than that of row 0 (0xFF88 - 0xFF73), as both calls go to the
  // same place.
  const Bytes firstRuns = {
      0x33, 0xF6, 0x33, 0xFF, 0xB0, 0x1F, 0x50, 0xB8, 0x60, 0xF0, 0x50, 0x57, 0x56, 0x0E, 0xE8, 0x88, 0xFF,  // row 0
      0x83, 0xC4, 0x08, 0x33, 0xF6, 0xBF, 0x01, 0x00, 0xB0, 0x1F, 0x50,  // row 1
      0xB8, 0x60, 0xF0, 0x50, 0x57, 0x56, 0x0E, 0xE8, 0x73, 0xFF,
  };
  // Row 0 has no kNext before it and clears its row number, hence 17 bytes. The other 24 rows take
  // 21 each and the jump adds 3, which makes 524.
  ASSERT_EQ(made.code.size(), 17u + 24 * 21 + 3);
  EXPECT_TRUE(std::equal(firstRuns.begin(), firstRuns.end(), made.code.begin()));
  const Bytes lastRow = {0x83, 0xC4, 0x08, 0x33, 0xF6, 0xBF, 0x18, 0x00};
  EXPECT_TRUE(std::equal(lastRow.begin(), lastRow.end(), made.code.begin() + 17 + 23 * 21));
  // 4723 - 521 bytes of the area are left: the jump goes over them.
  EXPECT_EQ(made.remaining, 4202);
  // 0x106A is 4202. A jump counts from the byte after itself, so this one lands at 524 + 4202 =
  // 4726 from the start of the code.
  EXPECT_EQ(Bytes(made.code.end() - 3, made.code.end()), (Bytes{0xE9, 0x6A, 0x10}));
}

TEST(MakeLumbrixScreenCode, AStringThatIsTheTailOfAnotherIsNotAddedAgain) {
  Bytes screen(kScreenBytes);
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>('0' + i);
  for (std::size_t row = 0; row < kScreenRows; ++row)
    for (std::size_t column = 0; column < 80; ++column) SetCell(screen, row, column, line[column], 0x07);
  for (std::size_t column = 0; column < 40; ++column) SetCell(screen, 1, column, 'x', 0x4E);

  LumbrixScreenCode made = MakeLumbrixScreenCode(screen);
  EXPECT_EQ(made.pool, Text(line + '\0' + std::string(40, 'x') + '\0'));
  // Row 1 from column 40 prints the tail of the first string: pool position 40 - 4000.
  const Bytes tailRun = {0xBE, 0x28, 0x00, 0xBF, 0x01, 0x00, 0xB0, 0x07, 0x50, 0xB8, 0x88, 0xF0, 0x50, 0x57};
  // The pattern leaves out the call, whose displacement depends on where the run lies in the code.
  EXPECT_NE(std::search(made.code.begin(), made.code.end(), tailRun.begin(), tailRun.end()), made.code.end());
}

// A screen with `extra` runs that do not start a row: cells 0..n alternate attributes.
Bytes ScreenWithExtraRuns(std::size_t extra) {
  // Each of the cells 1 to n starts a run, but n / 80 of them start a row and do not count: for
  // 191 extra runs n is 193, since 193 - 2 = 191.
  std::size_t n = 0;
  while (n - n / 80 < extra) ++n;
  Bytes screen = FilledScreen('#', 0x02);
  for (std::size_t cell = 0; cell <= n; ++cell) screen[2 * cell + 1] = cell % 2 ? 0x01 : 0x02;
  for (std::size_t cell = n + 1; cell < 2000; ++cell) screen[2 * cell + 1] = screen[2 * n + 1];
  return screen;
}

TEST(MakeLumbrixScreenCode, TheFinalJumpFillsTheCodeArea) {
  // An extra run takes 22 bytes, one more than the first run of a later row, as it loads its
  // column with 3 bytes where the other clears it with 2. So 190 of them give 521 + 22 x 190 =
  // 4701, and one more fills the 4723 bytes.
  struct Case {
    std::size_t extraRuns;
    std::ptrdiff_t remaining;
    std::size_t size;
  } cases[] = {
      {190, 22, 4701 + 3},
      {191, 0, 4723},  // exactly full: no jump
      {192, -22, 4745},
  };
  for (const Case& c : cases) {
    LumbrixScreenCode made = MakeLumbrixScreenCode(ScreenWithExtraRuns(c.extraRuns));
    EXPECT_EQ(made.remaining, c.remaining) << c.extraRuns;
    EXPECT_EQ(made.code.size(), c.size) << c.extraRuns;
    EXPECT_EQ(made.code[made.code.size() - 3] == 0xE9, c.remaining > 0) << c.extraRuns;
  }
}

TEST(ConvertTextScreen, EnterWritesTheDosScreen) {
  Bytes screen = RandomScreen(5);
  struct Case {
    const char* what;
    Bytes file;
    Bytes expected;
  } cases[] = {
      {"whole screen", screen, screen},
      {"longer file", Cat({screen, Text("SAUCE00 trailer")}), screen},
      {"panelix short form", Bytes(screen.begin(), screen.begin() + 960),
       Cat({Bytes(screen.begin(), screen.begin() + 960), Bytes(3040, 0)})},
  };
  // The file written is 4000 bytes long in each case: a trailer is cut off, and the 960 bytes of
  // the short form are filled up with 3040 zeros.
  for (const Case& c : cases) {
    Job job("\n");
    ConvertTextScreen(job.ctx, c.file);
    EXPECT_EQ(job.console.output(), kConvertPrompt + "Reading B800 text...done.\n");
    EXPECT_EQ(job.Files(), std::vector<std::string>{"DOS-SCREEN.BIN"}) << c.what;
    EXPECT_EQ(ReadBytes(job.dir / "DOS-SCREEN.BIN"), c.expected) << c.what;
  }
}

TEST(ConvertTextScreen, AnyOtherKeyWritesThePoolAndTheCode) {
  Bytes screen = RandomScreen(6);
  // The empty string is the end of input, which counts as a key other than Enter.
  for (const char* keys : {"x", ""}) {
    Job job(keys);
    ConvertTextScreen(job.ctx, screen);
    EXPECT_EQ(job.console.output(), kConvertPrompt + "Reading B800 text...done.\n");
    LumbrixScreenCode made = MakeLumbrixScreenCode(screen);
    EXPECT_EQ(job.Files(), (std::vector<std::string>{"LUMBRIX.DAT", "LUMBRIX.TXT"}));
    EXPECT_EQ(ReadBytes(job.dir / "LUMBRIX.TXT"), made.pool);
    EXPECT_EQ(ReadBytes(job.dir / "LUMBRIX.DAT"), made.code);
  }
}

TEST(ConvertTextScreen, CodeBeyondTheAreaIsErrorTwentyEightAfterTheFilesAreWritten) {
  // Every cell's attribute differs from the next one's: a run per cell.
  Bytes screen = FilledScreen('A', 0x11);
  for (std::size_t cell = 1; cell < 2000; cell += 2) screen[2 * cell + 1] = 0x22;
  Job job("x");
  VexiloError e = Fatal([&] { ConvertTextScreen(job.ctx, screen); });
  EXPECT_EQ(e.code(), 28);
  EXPECT_EQ(e.fileName(), "LUMBRIX.DAT");
  Bytes code = ReadBytes(job.dir / "LUMBRIX.DAT");
  // The 2000 runs are one of 17 bytes, 24 of 21 at the row starts and 1975 of 22, together 43971
  // bytes.
  EXPECT_EQ(code.size(), 17u + 24 * 21 + 1975 * 22) << "no jump after code that does not fit";
  EXPECT_EQ(code, MakeLumbrixScreenCode(screen).code);
  EXPECT_EQ(ReadBytes(job.dir / "LUMBRIX.TXT"), (Bytes{'A', 0}));
}

TEST(TextScreenRoundTrip, ConvertedCodeAndPoolDrawTheSameScreen) {
  Bytes lines(kScreenBytes);
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    // The phrase is 20 characters long and 80 is a multiple of that, so the rows are alike.
    // Columns 30 to 79 have attribute 0xBF, the byte that also begins a row load.
    lines[2 * cell] = static_cast<std::uint8_t>("The quick brown fox "[cell % 20]);
    lines[2 * cell + 1] = cell % 80 < 30 ? 0x0F : 0xBF;
  }
  // The last of these screens fills the area exactly, so its code ends without a jump.
  std::vector<Bytes> screens = {FilledScreen(' ', 0x07), lines, ScreenWithExtraRuns(191)};
  for (unsigned seed = 10; seed < 20; ++seed) screens.push_back(RandomScreen(seed));
  // What the game's code area (up to the jump's target) held before behind the new code: old
  // runs, never run since the jump goes over them. Each draws the pool's first string at row
  // 0, column 0 in 0x4F.
  const std::size_t areaEnd = kLumbrixCodeArea + 3;
  Bytes stale;
  // No screen in this test uses attribute 0x4F, so an old run that got drawn would change the
  // first cells and fail the comparison.
  while (stale.size() < areaEnd)
    stale = Cat({stale, {0xB0, 0x4F, 0x50}, StringAt(0xF060), kCall, kNext, {0x33, 0xF6, 0xBF, 0x00, 0x00}});
  for (const Bytes& screen : screens) {
    LumbrixScreenCode made = MakeLumbrixScreenCode(screen);
    ASSERT_GE(made.remaining, 0);
    LumbrixExe exe;
    exe.Code(Cat({made.code, Bytes(stale.begin() + static_cast<std::ptrdiff_t>(made.code.size()),
                                   stale.begin() + static_cast<std::ptrdiff_t>(areaEnd))}));
    exe.Pool(made.pool);
    EXPECT_EQ(ReadLumbrixScreen(exe.bytes(), "LUMBRIX.EXE"), screen);
  }
}

TEST(TextScreenRoundTrip, ThroughTheFilesOfBothJobs) {
  Bytes screen = RandomScreen(42);
  Job convert("x");
  ConvertTextScreen(convert.ctx, screen);
  LumbrixExe exe;
  exe.Code(ReadBytes(convert.dir / "LUMBRIX.DAT")).Pool(ReadBytes(convert.dir / "LUMBRIX.TXT"));

  Job extract;
  // The name selects the reading of drawing code. That way asks no question, so this job is given
  // no keys.
  ExtractTextScreen(extract.ctx, exe.bytes(), "LUMBRIX.EXE");
  EXPECT_EQ(extract.console.output(), "Extracting B800 text...done.\n");
  EXPECT_EQ(ReadBytes(extract.dir / "DOS-SCREEN.BIN"), screen);
}

}  // namespace
}  // namespace vexilo
