// Printers that do not take the job, on a real terminal: a FIFO that nobody reads, a print command
// that runs long, one that never ends, one that fails, and the default spooler with no destination.
// Each test looks at what the user sees and at how the run goes on; none may hang the program, and
// every wait in them is bounded (TmuxSession's waits), so a hang fails the test instead of stopping it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/table_store.h"
#include "store/card_store.h"
#include "support/corvane_session.h"

namespace corvane::testing {
namespace {

// The process runs: it is there and has not ended (a process that ended waits as a zombie until the
// program reaps it at its next printer call).
bool Runs(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto end = line.rfind(") ");
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

void TwoCards(const TempFolder& dir) {
  TableStore table;
  CardStore store(table);
  ASSERT_EQ(OpenCardFile(store, nullptr, dir.File(kCardFileName)), StoreResult::Ok);
  for (const char* name : {"ADAMS", "JONES"}) {
    CardRecord card;
    card.Set(HEADING1, name);
    card.Set(CITY, "SALEM");
    ASSERT_EQ(store.Insert(card), StoreResult::Ok);
  }
}

// The program with its printer at the given destination (CORVANE_LPT1: a path or |command; empty
// for the default spooler), more environment if asked, and the user's way through the menu.
class Printing : public CorvaneSession {
 public:
  // program: the program to run (default: the built one), e.g. a script that sets PATH first.
  Printing(const TempFolder& dir, const std::string& printer, const std::string& program = CorvaneProgram())
      : CorvaneSession(dir, Options(dir, printer, program)), s(session()) {}

  static CorvaneOptions Options(const TempFolder& dir, const std::string& printer, const std::string& program) {
    return {.exitLine = "ended",
            .program = program,
            .env = {{"CORVANE_LPT1", printer}, {"CORVANE_COM1", (dir.path() / "no-modem").string()}}};
  }

  // Reports, Mailing Labels, past the ready screen: the run begins.
  bool StartLabels() {
    for (int i = 0; i < 5; ++i) s.SendKeys({"Right"});
    if (!s.WaitFor("Mailing Labels")) return false;
    s.SendLiteral("M");
    if (!s.WaitFor("Be sure printer is on-line")) return false;
    s.SendKeys({"Space"});
    return true;
  }
  // The calculator from F5 with printing on, a tape of 1 + 2, and Q: the window closes.
  bool TapeAndQuit() {
    s.SendKeys({"F5"});
    if (!s.WaitFor("Calculator")) return false;
    s.SendKeys({"F7"});
    if (!s.WaitFor("\u2561 Print \u255E")) return false;
    s.SendLiteral("1+2");
    s.SendKeys({"Enter"});
    if (!s.WaitFor("(A)nother / (Q)uit")) return false;
    s.SendLiteral("q");
    return true;
  }
  bool BackAtMenu() { return s.WaitFor("records in data-base."); }
  // Quits through the menu; the program ends with status 0.
  void Quit() {
    s.SendKeys({"Left"});
    ASSERT_TRUE(s.WaitFor("Return to DOS")) << s.Screen();
    s.SendLiteral("R");
    EXPECT_TRUE(s.WaitFor("ended status=0")) << s.Screen();
  }

  TmuxSession& s;
};

TEST(PrintersOnATerminal, AFifoThatNobodyReadsIsAPrinterThatIsNotReady) {
  TempFolder dir("corvane-e2e-print");
  TwoCards(dir);
  const std::string fifo = dir.File("lpt1");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Printing p(dir, fifo);
  ASSERT_TRUE(p.Start()) << p.s.Screen();
  ASSERT_TRUE(p.StartLabels()) << p.s.Screen();
  ASSERT_TRUE(p.s.WaitFor("The printer is not ready or has stopped.")) << p.s.Screen();
  EXPECT_TRUE(p.Shows("0 label(s) were printed. Press any key.")) << p.s.Screen();
  p.s.SendKeys({"Space"});
  ASSERT_TRUE(p.BackAtMenu()) << p.s.Screen();
  p.Quit();
}

// A command that takes its time: the screen says the printer is still taking the labels, and the
// summary follows once the command has ended.
TEST(PrintersOnATerminal, ASlowPrintCommandIsWaitedForWithTheScreenSayingSo) {
  TempFolder dir("corvane-e2e-print");
  TwoCards(dir);
  const std::string done = dir.File("done");
  Printing p(dir, "|cat > /dev/null; sleep 2; touch " + ShellQuote(done));
  ASSERT_TRUE(p.Start()) << p.s.Screen();
  ASSERT_TRUE(p.StartLabels()) << p.s.Screen();
  ASSERT_TRUE(p.s.WaitFor("The printer is still taking the labels.")) << p.s.Screen();
  EXPECT_TRUE(p.Shows("Please wait... Press Esc to stop")) << p.s.Screen();
  ASSERT_TRUE(p.s.WaitFor(" 2  labels were printed.")) << p.s.Screen();
  EXPECT_TRUE(std::filesystem::exists(done)) << "the summary came before the command ended";
  EXPECT_FALSE(p.Shows("still taking")) << p.s.Screen();
  p.s.SendLiteral("n");
  ASSERT_TRUE(p.BackAtMenu()) << p.s.Screen();
  p.Quit();
}

// A command that never ends (and one that runs long): Esc gives the job up, the command is ended,
// and the labels are reported as not printed.
TEST(PrintersOnATerminal, EscGivesUpAPrintCommandThatDoesNotEnd) {
  for (const std::string command : {"|cat > /dev/null; sleep 20", "|tail -f /dev/null"}) {
    SCOPED_TRACE(command);
    TempFolder dir("corvane-e2e-print");
    TwoCards(dir);
    const std::string pidFile = dir.File("pid");
    Printing p(dir, "|echo $$ > " + ShellQuote(pidFile) + "; " + command.substr(1));
    ASSERT_TRUE(p.Start()) << p.s.Screen();
    ASSERT_TRUE(p.StartLabels()) << p.s.Screen();
    ASSERT_TRUE(p.s.WaitFor("The printer is still taking the labels.")) << p.s.Screen();
    p.s.SendKeys({"Escape"});
    ASSERT_TRUE(p.s.WaitFor("Printing was stopped before the printer")) << p.s.Screen();
    EXPECT_TRUE(p.Shows("had taken the labels: they were not")) << p.s.Screen();
    EXPECT_FALSE(p.Shows("labels were printed.")) << p.s.Screen();
    std::ifstream in(pidFile);
    int pid = 0;
    ASSERT_TRUE(in >> pid);
    EXPECT_TRUE(p.s.WaitUntil([&] { return !Runs(pid); })) << "the print command still runs";
    p.s.SendKeys({"Space"});
    ASSERT_TRUE(p.BackAtMenu()) << p.s.Screen();
    p.Quit();
  }
}

// A command that fails, and the default printer with no print server or default destination (lp
// says so and exits 1): neither the labels nor the tape are reported as printed.
TEST(PrintersOnATerminal, AJobTheSpoolerRefusesIsNotPrintedForTheLabelsAndTheTape) {
  TempFolder dir("corvane-e2e-print");
  TwoCards(dir);
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directory(bin);
  {
    std::ofstream lp(bin / "lp");
    lp << "#!/bin/sh\necho 'lp: Error - No default destination.' >&2\nexit 1\n";
  }
  std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  // The program with that lp first on its PATH (the pane's environment keeps the server's PATH).
  const std::filesystem::path withLp = dir.path() / "corvane-with-lp";
  {
    std::ofstream script(withLp);
    script << "#!/bin/sh\nPATH=" << ShellQuote(bin.string()) << ":$PATH exec " << ShellQuote(CorvaneProgram()) << "\n";
  }
  std::filesystem::permissions(withLp, std::filesystem::perms::owner_all);
  for (const std::string printer : {"|false", ""}) {
    SCOPED_TRACE(printer.empty() ? "lp" : printer);
    Printing p(dir, printer, withLp.string());
    ASSERT_TRUE(p.Start()) << p.s.Screen();
    ASSERT_TRUE(p.StartLabels()) << p.s.Screen();
    ASSERT_TRUE(p.s.WaitFor("The printer did not accept the print")) << p.s.Screen();
    EXPECT_TRUE(p.Shows("job: the labels were not printed.")) << p.s.Screen();
    EXPECT_FALSE(p.Shows("label(s) were printed")) << p.s.Screen();
    p.s.SendKeys({"Space"});
    ASSERT_TRUE(p.BackAtMenu()) << p.s.Screen();
    ASSERT_TRUE(p.TapeAndQuit()) << p.s.Screen();
    ASSERT_TRUE(p.s.WaitFor("The printer did not")) << p.s.Screen();
    EXPECT_TRUE(p.Shows("was NOT printed.")) << p.s.Screen();
    p.s.SendKeys({"Space"});
    ASSERT_TRUE(p.s.WaitUntil([&] { return !p.Shows("Calculator"); })) << p.s.Screen();
    ASSERT_TRUE(p.BackAtMenu()) << p.s.Screen();
    p.Quit();
  }
}

// The calculator's tape into a command that never ends: the window says it waits, Esc gives up.
TEST(PrintersOnATerminal, TheTapeWaitsForItsCommandAndEscGivesItUp) {
  TempFolder dir("corvane-e2e-print");
  Printing p(dir, "|tail -f /dev/null");
  ASSERT_TRUE(p.Start()) << p.s.Screen();
  ASSERT_TRUE(p.TapeAndQuit()) << p.s.Screen();
  ASSERT_TRUE(p.s.WaitFor("Waiting for the")) << p.s.Screen();
  EXPECT_TRUE(p.Shows("Esc: stop waiting")) << p.s.Screen();
  p.s.SendKeys({"Escape"});
  ASSERT_TRUE(p.s.WaitFor("Printing stopped:")) << p.s.Screen();
  EXPECT_TRUE(p.Shows("the tape was NOT")) << p.s.Screen();
  p.s.SendKeys({"Space"});
  ASSERT_TRUE(p.s.WaitUntil([&] { return !p.Shows("Calculator"); })) << p.s.Screen();
  ASSERT_TRUE(p.BackAtMenu()) << p.s.Screen();
  p.Quit();
}

}  // namespace
}  // namespace corvane::testing
