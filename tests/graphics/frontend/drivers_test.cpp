/*
 * Runs command lines in a temporary folder and checks the exit status, the printed text, the files
 * left behind and which conversion procedure was called. Recorder supplies procedures that log
 * their calls instead of converting anything; a test hands its table to test::RunIn and then
 * compares the log. Other tests use the default procedures, a table with entries set to null, or
 * an empty one. The tests change into their folder before running, because LIST.TXT and DATA.BAK
 * are looked up from the current directory. An import expected to succeed needs a LIST.TXT first,
 * either written by the test or left by an export.
 */
#include <gtest/gtest.h>

#include "graphics/frontend/drivers.h"
#include "tests/graphics/frontend/vexilo_run.h"
#include "tests/support/testsupport.h"

namespace vexilo {
namespace {
namespace fs = std::filesystem;
using kit::test::ReadBytes;
using kit::test::ReadText;
using kit::test::TempDir;
using kit::test::WriteText;

// Procedures that only record which one ran, and with what.
struct Recorder {
  // One entry per call, in call order. The archive name comes last and may be empty, so an entry
  // can end in a blank: "export latch 1 ".
  std::vector<std::string> calls;
  Procedures procedures;
  // The lambdas capture `this`, so the Recorder has to outlive the runs that use its table. A
  // copied table would still log into the Recorder it was built in.
  Recorder() {
    auto exporter = [this](const char* name) {
      return [this, name](Context& ctx, ExportJob& job) {
        calls.push_back(std::string("export ") + name + " " + std::to_string(ctx.settings.episode) + " " + job.archiveName);
        // This line ends up in LIST.TXT, which shows that what a procedure appends to the job's
        // list really reaches the disk.
        job.listFile.Append("~" + std::string(name) + "\r\n");
      };
    };
    auto importer = [this](const char* name) {
      return [this, name](Context& ctx, ImportJob& job) {
        calls.push_back(std::string("import ") + name + " " + std::to_string(ctx.settings.episode) + " " + job.archiveName);
        // The slot must be set before the push below: it holds the file position the '!' is about
        // to take, which is 8000, where the body starts, plus the bytes already in the body.
        job.cache.newSlots()[980] = 8000 + static_cast<std::uint32_t>(job.cache.body().size());
        job.cache.body().push_back('!');
      };
    };
    procedures.exportLatchFiles = exporter("latch");
    procedures.exportGraphicsArchive = exporter("archive");
    procedures.exportMx2Files = exporter("mx2");
    procedures.exportOmbFiles = exporter("omb");
    procedures.exportSinglePictureFile = exporter("single");
    procedures.exportFndFiles = exporter("fnd");
    // No import is set up for the single picture file; the first test expects an import of episode
    // 12 to call nothing.
    procedures.importLatchFiles = importer("latch");
    procedures.importGraphicsArchive = importer("archive");
    procedures.importMx2Files = importer("mx2");
    procedures.importOmbFiles = importer("omb");
    procedures.importFndFiles = importer("fnd");
    // The folder is logged as it stands at the time of the call, so a test can see that the path
    // had already set it.
    procedures.extractTextScreen = [this](Context& ctx, const std::string& path, const kit::Bytes& content) {
      calls.push_back("extract " + path + " in " + ctx.settings.filesFolder + " " + kit::ToString(content));
    };
    procedures.importTextScreen = [this](Context&, const std::string& path, const kit::Bytes& content) {
      calls.push_back("screen " + path + " " + kit::ToString(content));
    };
  }
};

TEST(Drivers, EachEpisodeGoesToItsProcedure) {
  // Indexed by episode number, so entry 0 is only a filler. An empty name means that no procedure
  // runs, as for episodes 8 and 18 to 20.
  const char* exports[24] = {"",        "latch",   "latch",   "latch",   "archive", "archive", "archive", "archive",
                             "",        "mx2",     "latch",   "omb",     "single",  "fnd",     "archive", "archive",
                             "archive", "archive", "",        "",        "",        "archive", "archive", "archive"};
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  for (int episode = 1; episode <= 23; ++episode) {
    const std::string ep = (episode < 10 ? "0" : "") + std::to_string(episode);
    std::string expected = exports[episode];
    // Only the archive procedures get an archive name. With no other archive in the folder it is
    // EGAGRAPH, so episode 4 logs "export archive 4 EGAGRAPH".
    std::string archive = expected == "archive" ? "EGAGRAPH" : "";

    Recorder r;
    test::Run run = test::RunIn({"-EPISODE=" + ep}, r.procedures);
    EXPECT_EQ(run.status, 0) << episode;
    EXPECT_EQ(r.calls, expected.empty() ? std::vector<std::string>{}
                                        : std::vector<std::string>{"export " + expected + " " + std::to_string(episode) + " " + archive})
        << episode;
    EXPECT_EQ(ReadText(dir / "LIST.TXT"), expected.empty() ? "" : "~" + expected + "\r\n") << episode;

    // Gives the import the same small list for every episode, whatever the export left there. The
    // second Recorder keeps the export's call out of the import's log.
    WriteText(dir / "LIST.TXT", "~\r\n");
    Recorder i;
    run = test::RunIn({"-IMPORT", "-EPISODE=" + ep}, i.procedures);
    EXPECT_EQ(run.status, 0) << episode;
    std::string importExpected = expected == "single" ? "" : expected;
    EXPECT_EQ(i.calls, importExpected.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"import " + importExpected + " " + std::to_string(episode) + " " + archive})
        << episode;
  }
}

TEST(Drivers, LumbrixUsesItsOwnArchiveWhenPresent) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  // The mere presence of this file switches episode 7 from EGAGRAPH to LUMBRIX.EGA; its content
  // plays no part, since the Recorder reads nothing.
  WriteText(dir / "LUMBRIX.EGA", "x");
  Recorder r;
  test::RunIn({"-EPISODE=07"}, r.procedures);
  WriteText(dir / "LIST.TXT", "~\r\n");
  // Both switches travel in one argument here, and -IM is the short form of -IMPORT. The same
  // Recorder is used again, so its log holds the export followed by the import.
  test::RunIn({"-IM -EPISODE=07"}, r.procedures);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"export archive 7 LUMBRIX.EGA", "import archive 7 LUMBRIX.EGA"}));
}

TEST(Drivers, ProceduresNotBuiltYetStopBeforeTouchingAnyFile) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  WriteText(dir / "LIST.TXT", "~Fonts:\n");
  // A build without these procedures.
  Procedures missing = StandardProcedures();
  missing.importGraphicsArchive = nullptr;
  missing.importLatchFiles = nullptr;
  missing.exportSinglePictureFile = nullptr;
  missing.importFndFiles = nullptr;
  missing.exportMx2Files = nullptr;
  missing.exportLatchFiles = nullptr;
  // Each command needs one of the entries set to null above: 04 the archive import, 01 the latch
  // import, 12 the single picture export, 13 the fnd import and 09 the mx2 export. The latch
  // export is covered by episode 10 below.
  for (const char* args : {"-EPISODE=04 -IM", "-EPISODE=01 -IM", "-EPISODE=12", "-EPISODE=13 -IM", "-EPISODE=09"}) {
    test::Run run = test::RunIn({args}, missing);
    EXPECT_EQ(run.status, kExitNotAvailable) << args;
    EXPECT_NE(run.output.find("is not available in this version of Vexilo.\n"), std::string::npos) << run.output;
    // The list was written with a bare "\n". An import that had got as far as repairing it would
    // have left "\r\n", and an export would have replaced it.
    EXPECT_EQ(ReadText(dir / "LIST.TXT"), "~Fonts:\n") << args;
    EXPECT_FALSE(fs::exists(dir / "DATA.BAK")) << args;
  }
  test::Run run = test::RunIn({"-EPISODE=10"}, missing);
  EXPECT_EQ(run.output, "Exporting:\nExporting episode 10 (latch files) is not available in this version of Vexilo.\n");
}

TEST(Drivers, TheExportOfAnEpisodeWithNothingToConvertImportsAgain) {
  for (const char* ep : {"08", "18", "19", "20"}) {
    // A new folder per episode, so a DATA.BAK left by the previous one cannot satisfy the last
    // check.
    TempDir dir;
    kit::test::ScopedChdir cd(dir.path());
    ASSERT_EQ(test::RunIn({std::string("-EPISODE=") + ep}).status, 0) << ep;
    test::Run run = test::RunIn({std::string("-EPISODE=") + ep, "-IMPORT"});
    EXPECT_EQ(run.status, 0) << ep << ": " << run.output;
    EXPECT_EQ(run.output, "Importing:\n") << ep;
    EXPECT_EQ(ReadText(dir / "LIST.TXT"), "") << ep;
    EXPECT_TRUE(fs::exists(dir / "DATA.BAK")) << ep;
  }
}

TEST(Drivers, ExportWithNothingToDoLeavesAnEmptyList) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  for (const char* ep : {"08", "18", "19", "20"}) {
    // Starting from a filled list proves that the export empties the file rather than leaving it
    // alone.
    WriteText(dir / "LIST.TXT", "old list");
    test::Run run = test::RunIn({std::string("-EPISODE=") + ep});
    EXPECT_EQ(run.status, 0) << ep;
    EXPECT_EQ(run.output, "Exporting:\n") << ep;
    EXPECT_EQ(ReadText(dir / "LIST.TXT"), "") << ep;
  }
  // A number no episode has is an error before any driver, and the old list stays.
  WriteText(dir / "LIST.TXT", "old list");
  test::Run run = test::RunIn({"-EPISODE=99"});
  EXPECT_EQ(run.status, kExitFatal);
  EXPECT_EQ(ReadText(dir / "LIST.TXT"), "old list");
}

TEST(Drivers, ImportWithNothingToDoRepairsTheListAndRewritesDataBak) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  fs::create_directory(dir / "gfx");
  // The first line ends in a bare "\n" and the second in "\r\n". The repair changes only the
  // first, so the text grows by one byte, from 28 to 29.
  const std::string list = "~Fonts:\n   1: 1FON0001.BMP\r\n";
  const std::string repaired = "~Fonts:\r\n   1: 1FON0001.BMP\r\n";
  WriteText(dir / "gfx" / "LIST.TXT", list);
  kit::test::WriteBytes(dir / "gfx" / "DATA.BAK", kit::Bytes(9000, 0x77));  // an old backup is replaced
  test::Run run = test::RunIn({"-IMPORT", "-EPISODE=12", "-BMPATH='gfx'"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Graphics located in GFX\\...\nImporting:\n");
  EXPECT_EQ(ReadText(dir / "gfx" / "LIST.TXT"), repaired);

  kit::Bytes bak = ReadBytes(dir / "gfx" / "DATA.BAK");
  // 8000 bytes of table, 6 bytes of record head and 29 bytes of list make 8035. That is less than
  // the 9000 bytes of the old backup, so leftovers of it would show up in the size.
  ASSERT_EQ(bak.size(), 8000 + 6 + repaired.size());
  kit::ByteReader r(bak, "DATA.BAK");
  // The table is 2000 numbers of 4 bytes. Slots 0 to 1996 are for pictures and stay 0 here; the
  // last three hold the list's position (7988), the signature (7992) and the episode (7996).
  for (std::size_t slot = 0; slot < 1997; ++slot) ASSERT_EQ(r.u32At(slot * 4), 0u) << slot;
  EXPECT_EQ(r.u32At(7988), 8000u);
  EXPECT_EQ(r.stringAt(7992, 4), "QNDR");
  EXPECT_EQ(r.u32At(7996), 12u);
  // The list is stored like a picture, behind "BM" and a length that counts these 6 head bytes
  // too: 29 + 6 = 35.
  EXPECT_EQ(r.stringAt(8000, 2), "BM");
  EXPECT_EQ(r.u32At(8002), repaired.size() + 6);
  EXPECT_EQ(r.stringAt(8006, repaired.size()), repaired);

  // The restore gives the list back.
  ASSERT_EQ(test::RunIn({"GFX\\DATA.BAK"}).status, 0);
  EXPECT_EQ(ReadText(dir / "BACKUP" / "LIST.TXT"), repaired);
}

TEST(Drivers, ImportProceduresFillTheNewDataBak) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  WriteText(dir / "LIST.TXT", "~\r\n");
  Recorder r;
  ASSERT_EQ(test::RunIn({"-IM -EPISODE=04"}, r.procedures).status, 0);
  kit::Bytes bak = ReadBytes(dir / "DATA.BAK");
  kit::ByteReader reader(bak, "DATA.BAK");
  // The list record takes 6 head bytes and the 3 bytes of "~\r\n", so the procedure finds 9 bytes
  // in the body and its slot becomes 8009, the position of the final '!'.
  EXPECT_EQ(reader.u32At(980 * 4), 8000u + 6 + 3);
  EXPECT_EQ(bak.back(), '!');
}

TEST(Drivers, ImportChecksTheList) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  test::Run run = test::RunIn({"-IM -EPISODE=08"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Importing:\n" + test::FatalFrame("LIST.TXT", {"File not found!"}));
  // An entry with no "~" heading before it marks the list as an old one, which the import refuses
  // before it writes DATA.BAK.
  WriteText(dir / "LIST.TXT", "   1: 1FON0001.BMP\r\n");
  run = test::RunIn({"-IM -EPISODE=08"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("ERROR WITH FILE LIST.TXT\n"), std::string::npos);
  EXPECT_NE(run.output.find("This is an old version of LIST.TXT."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "DATA.BAK"));
}

TEST(Drivers, SingleFileJobsGetTheirPathAndFolder) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  fs::create_directory(dir / "games");
  WriteText(dir / "games" / "vorn4e.exe", "MZ1234");
  WriteText(dir / "games" / "panelix.bin", "screen");
  Recorder r;
  // The files on disk have lower case names and are still found. The path reaches the procedure in
  // upper case, with its slash or backslash kept as typed, and the folder is the part up to and
  // including that separator.
  EXPECT_EQ(test::RunIn({"games/VORN4E.exe"}, r.procedures).status, 0);
  EXPECT_EQ(test::RunIn({"GAMES\\PANELIX.BIN"}, r.procedures).status, 0);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"extract GAMES/VORN4E.EXE in GAMES/ MZ1234", "screen GAMES\\PANELIX.BIN screen"}));

  // An empty table has no extract procedure, so the run reports that instead of calling it, even
  // though the file exists.
  test::Run run = test::RunIn({"GAMES\\VORN4E.EXE"}, Procedures{});
  EXPECT_EQ(run.status, kExitNotAvailable);
  EXPECT_EQ(run.output, "Extracting a text screen from an .EXE file is not available in this version of Vexilo.\n");
  run = test::RunIn({"GAMES\\MISSING.EXE"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, test::FatalFrame("GAMES\\MISSING.EXE", {"File not found!"}));
}

TEST(Drivers, APathToAnotherFileSetsTheFilesFolderAndGoesOn) {
  TempDir dir;
  kit::test::ScopedChdir cd(dir.path());
  fs::create_directory(dir / "games");
  WriteText(dir / "games" / "ORBIX1.EXE", "MZ");
  WriteText(dir / "games" / "EGAHEAD.ORX", "data");
  // This file is neither of the single-file kinds above, so its path only says where the game
  // files are. The run has no -EPISODE switch and still reaches the export.
  test::Run run = test::RunIn({"GAMES\\EGAHEAD.ORX"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Exporting:\n");
  // The list lands in the current directory, not in the games folder: the files folder and the
  // graphics folder are separate settings.
  EXPECT_TRUE(fs::exists(dir / "LIST.TXT"));
}

}  // namespace
}  // namespace vexilo
