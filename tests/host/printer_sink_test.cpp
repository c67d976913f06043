// The printer port's host destinations: files, piped commands, no printer, failures.
#include "host/printer_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>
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
  // How the job stands once its command has ended: ending a job never waits for the command, so
  // the test does (a bounded wait for readiness, not a timing check).
  static PrintJobState Taken(PrinterSink& sink) {
    PrintJobState state = sink.JobState();
    for (int i = 0; i < 10000 && state == PrintJobState::Running; ++i) {
      usleep(1000);
      state = sink.JobState();
    }
    return state;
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
  sink.EndJob();
  EXPECT_EQ(Taken(sink), PrintJobState::Done);  // the command has ended, so its output is complete now
  EXPECT_EQ(Read(file), "label \u00A31\nEND\n");
  Send(sink, "again\n");
  sink.EndJob();
  EXPECT_EQ(Taken(sink), PrintJobState::Done);
  EXPECT_EQ(Read(file), "label \u00A31\nEND\nagain\nEND\n");
}

TEST_F(PrinterSinkTest, IdleJobEndsAfterFiveSecondsWithoutBytes) {
  const std::string file = Path("idle.txt");
  PrinterSink sink("|cat >> " + file + "; echo END >> " + file);
  sink.Write('a', 1000);
  sink.EndIdleJob(5999);  // 4999 ms idle: the job is still open, the command still reading
  EXPECT_EQ(Read(file).find("END"), std::string::npos);
  sink.EndIdleJob(6000);
  EXPECT_EQ(Taken(sink), PrintJobState::Done);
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
  EXPECT_EQ(Taken(sink), PrintJobState::Done);
  EXPECT_EQ(Read(file), "abEND\n");
  sink.Write('c', 70000);  // after the job, output is no longer held
  sink.EndIdleJob(80000);
  EXPECT_EQ(Taken(sink), PrintJobState::Done);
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
  sink.BeginJob();
  EXPECT_EQ(sink.Write('x', 0), ps::kReady);
  sink.EndJob();
  EXPECT_EQ(Taken(sink), PrintJobState::Refused);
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
    EXPECT_EQ(Taken(sink), PrintJobState::Done);
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(Read(out), "to the spooler\n");
}

// --- destinations that do not take the bytes: nothing may block the program -------------------

// Runs body on a thread of its own and gives it a bound; when it is still running after that, the
// test fails and release() is called to free it (so the test ends either way).
bool EndsWithin(std::chrono::seconds bound, const std::function<void()>& body, const std::function<void()>& release) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(bound) == std::future_status::ready) return true;
  release();
  done.wait();
  return false;
}

TEST_F(PrinterSinkTest, AFifoThatNobodyReadsIsNotReadyAtOnceAndReadyWhenAReaderComes) {
  const std::string fifo = Path("lpt1.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PrinterSink sink(fifo);
  std::uint8_t status = ps::kReady;
  ASSERT_TRUE(EndsWithin(
      std::chrono::seconds(10), [&] { status = sink.Write('x', 0); },
      [&] { close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)); }))
      << "the open of a FIFO nobody reads blocked";
  EXPECT_FALSE(ps::IsReady(status));
  EXPECT_NE(status & ps::kTimeOut, 0);
  EXPECT_EQ(status & ps::kIoError, 0) << "not ready, not broken";
  // A reader comes: the next byte goes out.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Send(sink, "ok"), ps::kReady);
  sink.EndJob();
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 2);
  EXPECT_STREQ(got, "ok");
  close(reader);
}

// A reader that never reads: the pipe fills, a write waits a moment for room and then the printer
// is not ready; once the reader takes the bytes it is ready again.
TEST_F(PrinterSinkTest, AFifoWhoseReaderDoesNotReadIsNotReadyOnceItIsFull) {
  const std::string fifo = Path("lpt1.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PrinterSink sink(fifo);
  int sent = 0;
  std::uint8_t status = ps::kReady;
  ASSERT_TRUE(EndsWithin(
      std::chrono::seconds(20),
      [&] {
        for (; sent < 1 << 20 && ps::IsReady(status); ++sent) status = sink.Write('x', 0);
        // A second refusal does not wait again.
        for (int i = 0; i < 100; ++i) sink.Write('x', 0);
      },
      [&] {
        char drain[4096];
        for (int i = 0; i < 1000; ++i) (void)!read(reader, drain, sizeof drain);
      }))
      << "a write to a full FIFO blocked";
  EXPECT_LT(sent, 1 << 20);
  EXPECT_NE(status & ps::kTimeOut, 0);
  char drain[4096];
  while (read(reader, drain, sizeof drain) > 0) {
  }
  EXPECT_EQ(sink.Write('y', 0), ps::kReady);
  sink.EndJob();
  close(reader);
}

// A command still running when its job ends is not waited for: the job stands as running until the
// command ends, and then as done or refused by its exit status.
TEST_F(PrinterSinkTest, AJobIsRunningUntilItsCommandEndsAndItsExitSaysHowItWent) {
  struct Case {
    const char* command;
    PrintJobState end;
  };
  for (const Case& c : {Case{"|cat >/dev/null; sleep 0.3", PrintJobState::Done},
                        Case{"|false", PrintJobState::Refused},
                        Case{"|cat >/dev/null; sleep 0.3; exit 1", PrintJobState::Refused},
                        Case{"|kill -9 $$", PrintJobState::Refused}}) {
    PrinterSink sink(c.command);
    sink.BeginJob();
    Send(sink, "label\r\n");
    ASSERT_TRUE(EndsWithin(std::chrono::seconds(5), [&] { sink.EndJob(); }, [] {})) << c.command;
    EXPECT_EQ(Taken(sink), c.end) << c.command;
  }
  PrinterSink slow("|cat >/dev/null; sleep 5");
  slow.BeginJob();
  Send(slow, "label\r\n");
  slow.EndJob();
  EXPECT_EQ(slow.JobState(), PrintJobState::Running);
  slow.AbandonJob();
}

// A command that never ends is left running until the user gives up the job: then it and every
// process it started are ended, and the job is refused.
TEST_F(PrinterSinkTest, AbandoningAJobEndsItsCommandAndEveryProcessItStarted) {
  const std::string pids = Path("pids");
  PrinterSink sink("|echo $$ > " + pids + "; sleep 1000 & echo $! >> " + pids + "; while :; do sleep 1; done");
  sink.BeginJob();
  EXPECT_EQ(Send(sink, "label\r\n"), ps::kReady);
  sink.EndJob();
  std::vector<pid_t> started;
  for (int i = 0; i < 5000 && started.size() < 2; ++i) {
    usleep(1000);
    std::ifstream in(pids);
    started.clear();
    for (pid_t pid = 0; in >> pid;) started.push_back(pid);
  }
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(sink.JobState(), PrintJobState::Running);
  sink.AbandonJob();
  EXPECT_EQ(sink.JobState(), PrintJobState::Refused);
  EXPECT_FALSE(ps::IsReady(sink.Status()));
  // Both processes end (the shell is reaped by the sink, the sleep by init).
  bool gone = false;
  for (int i = 0; i < 5000 && !gone; ++i) {
    usleep(1000);
    sink.Status();
    gone = std::all_of(started.begin(), started.end(), [](pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; });
  }
  EXPECT_TRUE(gone);
}

// The default printer installed without a print server or a default destination: lp says so and
// exits 1. The job is refused, never taken for printed.
TEST_F(PrinterSinkTest, ASpoolerWithNoDestinationRefusesTheJob) {
  {
    std::ofstream lp(Path("lp"));
    lp << "#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n";
  }
  std::filesystem::permissions(Path("lp"), std::filesystem::perms::owner_all);
  const char* old = getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  {
    PrinterSink sink("");
    sink.BeginJob();
    Send(sink, "a label\r\n");
    sink.EndJob();
    EXPECT_EQ(Taken(sink), PrintJobState::Refused);
  }
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace corvane
