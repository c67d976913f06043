// The printer port's host destinations: files, piped commands, no printer, failures.
#include "host/printer_sink.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/host.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

namespace ps = printer_status;

class PrinterSinkTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.File(name); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::uint8_t Send(PrinterSink& sink, std::string_view bytes, std::int64_t now = 0) {
    std::uint8_t status = ps::kReady;
    for (const char c : bytes) status = sink.Write(static_cast<std::uint8_t>(c), now);
    return status;
  }

  testing::TempFolder folder_{"corvane-lpt"};
  const std::filesystem::path& dir_ = folder_.path();
};

TEST_F(PrinterSinkTest, FileGetsTheTextAsUtf8WithControlsKept) {
  const std::string file = Path("lpt1.txt");
  PrinterSink sink(file);
  EXPECT_EQ(sink.Status(), ps::kReady);
  EXPECT_EQ(Send(sink, "Caf\x82 \xC9\xCD\xBB\r\n\f"), ps::kReady);
  sink.EndJob();
  EXPECT_EQ(Read(file), "Caf\u00E9 \u2554\u2550\u2557\r\n\f");
}

// Text written as shown carries no control at all: each control code becomes its symbol, while
// the plain writes around it keep their line end.
TEST_F(PrinterSinkTest, TextWrittenAsShownSendsTheSymbolsOfControls) {
  const std::string file = Path("lpt1.txt");
  PrinterSink sink(file);
  for (const char c : std::string_view("\x1b[2J\x07\x7f\x00\x82", 8)) {
    EXPECT_EQ(sink.WriteShown(static_cast<std::uint8_t>(c), 0), ps::kReady);
  }
  Send(sink, "\r\n");
  sink.EndJob();
  EXPECT_EQ(Read(file), "\u2190[2J\u2022\u2302 \u00E9\r\n");
}

TEST_F(PrinterSinkTest, EachJobAppendsToTheFile) {
  const std::string file = Path("lpt1.txt");
  {
    std::ofstream(file) << "before\n";
  }
  PrinterSink sink(file);
  Send(sink, "one\n");
  sink.EndJob();
  Send(sink, "two\n");
  sink.EndJob();
  EXPECT_EQ(Read(file), "before\none\ntwo\n");
}

TEST_F(PrinterSinkTest, AFileThatCannotBeOpenedReportsAnError) {
  PrinterSink sink(Path("no-such-folder/lpt1.txt"));
  const std::uint8_t status = sink.Write('x', 0);
  EXPECT_EQ(status & (ps::kIoError | ps::kTimeOut), ps::kIoError | ps::kTimeOut);
  EXPECT_EQ(sink.Status(), status);
}

TEST_F(PrinterSinkTest, CommandGetsOneJobPerPipe) {
  const std::string file = Path("piped.txt");
  PrinterSink sink("|cat >> " + file + "; echo END >> " + file);
  EXPECT_EQ(Send(sink, "label \x9C" "1\n"), ps::kReady);
  sink.EndJob();  // waits for the command, so its output is complete now
  EXPECT_EQ(Read(file), "label \u00A31\nEND\n");
  Send(sink, "again\n");
  sink.EndJob();
  EXPECT_EQ(Read(file), "label \u00A31\nEND\nagain\nEND\n");
}

TEST_F(PrinterSinkTest, IdleJobEndsAfterFiveSecondsWithoutBytes) {
  const std::string file = Path("idle.txt");
  PrinterSink sink("|cat >> " + file + "; echo END >> " + file);
  sink.Write('a', 1000);
  sink.EndIdleJob(5999);  // 4999 ms idle: the job is still open, the command still reading
  EXPECT_EQ(Read(file).find("END"), std::string::npos);
  sink.EndIdleJob(6000);
  EXPECT_EQ(Read(file), "aEND\n");
}

// What a host's long wait wakes for: the moment the open job would end idle, and nothing while no
// job is open or the system holds it.
TEST_F(PrinterSinkTest, TheIdleEndIsDueFiveSecondsAfterTheLastByteOfAJobNotHeld) {
  PrinterSink sink(Path("due.txt"));
  EXPECT_EQ(sink.IdleEndDueMs(), std::nullopt);
  sink.Write('a', 1000);
  sink.Write('b', 1200);
  EXPECT_EQ(sink.IdleEndDueMs(), 6200);
  sink.EndIdleJob(6200);
  EXPECT_EQ(sink.IdleEndDueMs(), std::nullopt);
  sink.BeginJob();
  sink.Write('c', 7000);
  EXPECT_EQ(sink.IdleEndDueMs(), std::nullopt);
  sink.EndJob();
  EXPECT_EQ(Read(Path("due.txt")), "abc");
}

TEST_F(PrinterSinkTest, AJobTheSystemBeganOutlastsAnyPause) {
  const std::string file = Path("held.txt");
  PrinterSink sink("|cat >> " + file + "; echo END >> " + file);
  sink.BeginJob();
  sink.Write('a', 1000);
  sink.EndIdleJob(60000);  // a minute's pause inside a tape
  sink.Write('b', 60000);
  sink.EndJob();
  EXPECT_EQ(Read(file), "abEND\n");
  sink.Write('c', 70000);  // after the job, output is no longer held
  sink.EndIdleJob(80000);
  EXPECT_EQ(Read(file), "abEND\ncEND\n");
}

TEST_F(PrinterSinkTest, ACommandThatStopsReadingIsAWriteErrorNotADeath) {
  PrinterSink sink("|exit 0");
  std::uint8_t status = ps::kReady;
  // Write well past what a pipe holds; SIGPIPE must not end the test program.
  for (int i = 0; i < 200000 && status == ps::kReady; ++i) status = sink.Write('x', 0);
  EXPECT_EQ(status, ps::kIoError | ps::kTimeOut);
  EXPECT_EQ(status & ps::kSelected, 0);
}

TEST_F(PrinterSinkTest, ACommandThatFailsLeavesTheErrorForTheNextReadinessTest) {
  PrinterSink sink("|cat >/dev/null; exit 3");
  EXPECT_EQ(sink.Write('x', 0), ps::kReady);
  sink.EndJob();
  EXPECT_EQ(sink.Status(), ps::kIoError | ps::kTimeOut);
  // A new job tries again.
  EXPECT_EQ(sink.Write('y', 0), ps::kReady);
}

TEST_F(PrinterSinkTest, NoDestinationAndNoSpoolerIsNotReady) {
  const char* old = getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", dir_.c_str(), 1);  // an empty folder: no lp
  PrinterSink sink("");
  const std::uint8_t status = sink.Write('x', 0);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(status & ps::kSelected, 0);
  EXPECT_NE(status & ps::kTimeOut, 0);
  EXPECT_EQ(sink.Status(), status);
}

TEST_F(PrinterSinkTest, NoDestinationUsesTheSpoolerWhenLpIsInstalled) {
  // A stand-in lp on PATH that keeps what it is given.
  const std::string out = Path("spooled.txt");
  {
    std::ofstream lp(Path("lp"));
    lp << "#!/bin/sh\ncat > " << out << "\n";
  }
  std::filesystem::permissions(Path("lp"), std::filesystem::perms::owner_all);
  const char* old = getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  {
    PrinterSink sink("");
    EXPECT_EQ(Send(sink, "to the spooler\n"), ps::kReady);
    sink.EndJob();
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(Read(out), "to the spooler\n");
}

}  // namespace
}  // namespace corvane
