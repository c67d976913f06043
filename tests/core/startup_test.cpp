// The start-up on the scripted host: the splash screen, the blinking key prompt over virtual time,
// a key typed early, the colour scheme, and a card file that cannot be opened.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "store/card_store_process.h"
#include "store/card_store_test_support.h"
#include "core/program.h"
#include "core/run.h"
#include "core/startup.h"
#include "support/test_run.h"

namespace corvane::testing {
namespace {

constexpr std::string_view kPrompt = " Press any Key. ";

// What row 24 showed at columns 60 to 75 at a moment of virtual time.
struct PromptSample {
  std::int64_t at = 0;
  std::string text;
  bool promptColours = true;  // every cell 3 on 1
  bool offColours = true;     // every cell 3 on 0
};

PromptSample SamplePrompt(const Frame& frame, std::int64_t now) {
  PromptSample s{now, FrameRow(frame, 24).substr(59, 16)};
  for (int c = 59; c < 75; ++c) {
    s.promptColours = s.promptColours && CellAttr(frame.cells[23 * 80 + c]) == 0x13;
    s.offColours = s.offColours && CellAttr(frame.cells[23 * 80 + c]) == 0x03;
  }
  return s;
}

bool IsOn(const PromptSample& s) { return s.text == kPrompt && s.promptColours; }
bool IsOff(const PromptSample& s) { return s.text == std::string(16, ' ') && s.offColours; }

class StartupTest : public ::testing::Test {
 protected:
  StoreResult Start(corvane::Run& run) { return Startup(run, &error, folder.File(kCardFileName)); }

  TempFolder folder;
  std::string error;
};

TEST_F(StartupTest, SplashScreenThenABlinkingPrompt) {
  TestRun t;
  corvane::Run run(t.pc);
  Frame first;
  int presentsBefore = 0;
  std::int64_t firstAt = -1;
  t.Check([&](const Frame& frame) {
    first = frame;
    firstAt = t.host.NowMs();
    presentsBefore = t.host.PresentCount();
  });
  std::vector<PromptSample> samples;
  for (int i = 0; i < 160; ++i) t.Advance(25).Check([&](const Frame& frame) { samples.push_back(SamplePrompt(frame, t.host.NowMs())); });
  EXPECT_TRUE(t.RunUntilEnd([&] { Start(run); }));

  // The splash as the prompt begins: the pattern streamed in many frames, then the texts over it.
  EXPECT_GE(presentsBefore, 50);
  EXPECT_EQ(FrameRow(first, 8).substr(3, 74).front(), ' ');
  EXPECT_EQ(FrameRow(first, 8).substr(3, 74).back(), ' ');
  EXPECT_NE(FrameRow(first, 8).find("Corvane"), std::string::npos);
  EXPECT_NE(FrameRow(first, 8).find("2.00"), std::string::npos);
  for (int c = 4; c <= 77; ++c) EXPECT_EQ(CellAttr(first.cells[7 * 80 + c - 1]), 0x13) << c;
  EXPECT_EQ(FrameRow(first, 12), "                     Thank You for your kind support!                           ");
  for (int row : {10, 11, 12})
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(CellAttr(first.cells[(row - 1) * 80 + c - 1]), 0x40) << row << "," << c;
  EXPECT_EQ(FrameRow(first, 17).substr(18, 40), "  Loading index files... Please wait... ");
  EXPECT_EQ(CellAttr(first.cells[16 * 80 + 18]), 0x13);
  // The line of row 15 starts at column 4, in 3 on 1, over the pattern.
  EXPECT_NE(CellAttr(first.cells[14 * 80 + 2]), 0x13);
  EXPECT_EQ(CellAttr(first.cells[14 * 80 + 3]), 0x13);
  const std::string pattern = "ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM  ISAM";
  for (int row : {1, 5, 20, 24}) {
    EXPECT_NE(pattern.find(FrameRow(first, row).substr(0, 60)), std::string::npos) << row << ": " << FrameRow(first, row);
    EXPECT_EQ(CellAttr(first.cells[(row - 1) * 80]), 0x05);
  }
  EXPECT_FALSE(first.cursorVisible);
  EXPECT_TRUE(std::filesystem::exists(folder.File(kCardFileName)));

  // The prompt: off for about 0.2 s, on for about 0.4 s, again and again.
  std::vector<std::pair<bool, std::int64_t>> changes;  // (on, when)
  for (const PromptSample& s : samples) {
    if (s.at <= firstAt) continue;
    bool on = IsOn(s);
    ASSERT_TRUE(on || IsOff(s) || changes.empty()) << "[" << s.text << "] at " << s.at;
    if (!on && !IsOff(s)) continue;  // the pattern, before the first prompt
    if (changes.empty() || changes.back().first != on) changes.emplace_back(on, s.at);
  }
  ASSERT_GE(changes.size(), 6u);
  for (std::size_t i = 1; i + 1 < changes.size(); ++i) {
    std::int64_t lasted = changes[i + 1].second - changes[i].second;
    EXPECT_NEAR(lasted, changes[i].first ? 400 : 200, 40) << "phase " << i;
  }
}

// Another program holds the card file while the start-up opens it: for as long as the open waits,
// the screen shows the splash whole, exactly as it stands when the prompt begins.
TEST_F(StartupTest, TheSplashIsWholeOnTheScreenWhileTheCardFileIsWaitedFor) {
  Frame whole;
  {
    TempFolder other;
    TestRun t;
    corvane::Run run(t.pc);
    t.Check([&](const Frame& frame) { whole = frame; });
    EXPECT_TRUE(t.RunUntilEnd([&] { Startup(run, nullptr, other.File(kCardFileName)); }));
  }
  {
    TableStore table;
    CardStore store(table);
    ASSERT_EQ(OpenCardFile(store, nullptr, folder.File(kCardFileName)), StoreResult::Ok);
  }
  Child locker({HelperPath("store_locker"), folder.File(kCardFileName), "exclusive"});
  ASSERT_EQ(locker.ReadLine(), "locked");
  TestRun t;
  corvane::Run run(t.pc);
  t.pc.store.SetBusyTimeout(100);
  EXPECT_NE(Start(run), StoreResult::Ok);
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  EXPECT_TRUE(t.host.Presented().cells == whole.cells) << t.RowText(17);
}

TEST_F(StartupTest, AKeyTypedDuringTheSplashIsTakenAtTheEndOfTheFirstBlink) {
  TestRun t;
  corvane::Run run(t.pc);
  run.CardBuffer.Set(HEADING1, "LEFT OVER");
  std::int64_t promptFrom = -1;
  t.Check([&](const Frame&) { promptFrom = t.host.NowMs(); });
  t.Advance(100).Key('x');  // long before the splash has ended
  EXPECT_FALSE(t.RunUntilEnd([&] { EXPECT_EQ(Start(run), StoreResult::Ok) << error; }));
  ASSERT_GE(promptFrom, 1000);  // the check ran when the prompt first asked for input
  EXPECT_NEAR(t.host.NowMs() - promptFrom, 600, 20);  // one blink: 0.2 s off, 0.4 s on
  // Left for the main loop: a cleared screen in 9 on 0, a blank CardBuffer, the open store.
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(t.ScreenText(row), std::string(80, ' ')) << row;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(t.ScreenAttr(row, c), 0x09);
  }
  EXPECT_EQ(run.CardBuffer, CardRecord());
  EXPECT_TRUE(run.store.IsOpen());
  EXPECT_EQ(run.store.CardCount(), 0);
  EXPECT_EQ(t.pc.console.Attr(), 0x09);
}

TEST_F(StartupTest, AKeyDuringTheSecondBlinkIsTakenAtItsEnd) {
  TestRun t;
  corvane::Run run(t.pc);
  std::int64_t promptFrom = -1;
  t.Check([&](const Frame&) { promptFrom = t.host.NowMs(); });
  t.Advance(2000).Key(' ');
  EXPECT_FALSE(t.RunUntilEnd([&] { EXPECT_EQ(Start(run), StoreResult::Ok) << error; }));
  // The key came during the second or third blink and ended it, not earlier, not later.
  const std::int64_t took = t.host.NowMs() - promptFrom;
  EXPECT_EQ(took % 600 < 20 || took % 600 > 580, true) << took;
  EXPECT_GE(t.host.NowMs(), 2000);
  EXPECT_LT(t.host.NowMs(), 2000 + 620);
}

struct SchemeCase {
  AdapterKind adapter;
  const char* commandLine;
  bool colour;
};

void PrintTo(const SchemeCase& c, std::ostream* os) {
  *os << "adapter " << static_cast<int>(c.adapter) << " [" << c.commandLine << "]";
}

class ColourSchemeTest : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ColourSchemeTest, ChosenFromTheDisplayAndTheCommandLine) {
  const SchemeCase& c = GetParam();
  TempFolder folder;
  TestRun t(c.adapter);
  corvane::Run run(t.pc);
  run.sv.commandLine = c.commandLine;
  t.Key('x');
  ASSERT_FALSE(t.RunUntilEnd([&] { ASSERT_EQ(Startup(run, nullptr, folder.File(kCardFileName)), StoreResult::Ok); }));
  EXPECT_EQ(run.sv.colourScheme.AdapterCode, run.sv.screen.DisplayType());
  EXPECT_EQ(run.sv.colourScheme.BoxAttr, c.colour ? 0x31 : 0x70);
  EXPECT_EQ(run.sv.colourScheme.BoxTextAttr, c.colour ? 0x30 : 0x70);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ColourSchemeTest,
    ::testing::Values(SchemeCase{AdapterKind::VgaColour, "", true}, SchemeCase{AdapterKind::Cga, "", true},
                      SchemeCase{AdapterKind::EgaColour, "", true}, SchemeCase{AdapterKind::McgaColour, "", true},
                      SchemeCase{AdapterKind::Mda, "", false}, SchemeCase{AdapterKind::Hercules, "", false},
                      SchemeCase{AdapterKind::EgaMono, "", false}, SchemeCase{AdapterKind::EgaColourSwitches6, "", false},
                      SchemeCase{AdapterKind::VgaMonoController, "", false}, SchemeCase{AdapterKind::McgaMono, "", false},
                      SchemeCase{AdapterKind::VgaMonoAnalog, "", false}, SchemeCase{AdapterKind::VgaColour, "/B", false},
                      SchemeCase{AdapterKind::Cga, "/NOHI /B", false},
                      SchemeCase{AdapterKind::VgaColour, "FOO/BAR", false},  // "/B" inside a word
                      SchemeCase{AdapterKind::VgaColour, "/NOHI", true}, SchemeCase{AdapterKind::VgaColour, "B/", true}));

TEST(ColourSchemeCodes, TheCodesOfTheSelection) {
  struct {
    int code;
    bool colour;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, true}, {6, false},
               {7, true},  {8, false}, {9, true},  {10, false}, {11, false}, {12, false}};
  for (const auto& c : cases) {
    ColourScheme scheme;
    SelectColourScheme(scheme, c.code, "");
    EXPECT_EQ(scheme.AdapterCode, c.code);
    EXPECT_EQ(scheme.BoxAttr, c.colour ? 0x31 : 0x70) << c.code;
    SelectColourScheme(scheme, c.code, "X /B");
    EXPECT_EQ(scheme.BoxAttr, 0x70) << c.code;
  }
}

TEST(CommandLine, LeadingBlanksGoAndLettersAreUpperCased) {
  struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"/b"}, "/B"},
      {{"  /nohi", "x"}, "/NOHI X"},
      {{"smith/b", "é"}, "SMITH/B é"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("corvane")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(CommandLineText(static_cast<int>(argv.size()), argv.data()), c.text);
    EXPECT_FALSE(HandleInfoArguments(static_cast<int>(argv.size()), argv.data()).has_value());
  }
}

TEST(CommandLine, HelpAndVersionAnswerAndEnd) {
  for (const char* arg : {"--help", "--version"}) {
    std::vector<char*> argv{const_cast<char*>("corvane"), const_cast<char*>("/B"), const_cast<char*>(arg)};
    ::testing::internal::CaptureStdout();
    auto status = HandleInfoArguments(3, argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(status.has_value()) << arg;
    EXPECT_EQ(*status, 0);
    EXPECT_NE(out.find("2.00"), std::string::npos) << out;
    if (std::string_view(arg) == "--help") {
      EXPECT_NE(out.find("Usage: corvane"), std::string::npos) << out;
    }
  }
}

// An option the program does not know is refused at once, with one line that names --help and the
// status of a usage error; the first option of the line decides. The switches are no options.
TEST(CommandLine, UnknownOptionsAreRefusedWithStatusTwo) {
  const struct {
    std::vector<std::string> args;
    std::optional<int> status;
    const char* refused;  // the argument the line names, or nothing
  } cases[] = {
      {{"-x"}, 2, "-x"},
      {{"/B", "--colour"}, 2, "--colour"},
      {{"-"}, 2, "-"},
      {{"--"}, 2, "--"},
      {{"--HELP"}, 2, "--HELP"},
      {{"-h", "--help"}, 2, "-h"},
      {{"--version", "-q"}, 0, nullptr},
      {{"/b", "x-ray", "/NOHI"}, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("corvane")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const auto status = HandleInfoArguments(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.args.front();
    if (c.refused) {
      EXPECT_EQ(err, "corvane: unknown option " + std::string(c.refused) + " (see corvane --help)\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// The program in a folder whose card file cannot be used: the splash, then one clear line and a
// failing status, and the file as it was.
TEST(StartupFailure, ACardFileThatCannotBeOpenedEndsTheProgramWithTheReason) {
  TempFolder folder;
  WriteFile(folder.File(kCardFileName), "not a card file at all, just some text that a user kept here\n");
  const std::string before = FileBytes(folder.File(kCardFileName));
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  TestRun t;
  t.Key('x');
  ProgramResult result;
  bool ranOut = t.RunUntilEnd([&] { result = RunProgram(t.pc, ""); });
  std::filesystem::current_path(old);
  EXPECT_FALSE(ranOut);  // it never waited for the key
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.message, "corvane: cannot open Listings.dat: not a database");
  EXPECT_TRUE(FileBytes(folder.File(kCardFileName)) == before) << "the file changed";
  EXPECT_EQ(t.ScreenText(17, 19, 40), "  Loading index files... Please wait... ");
}

// A whole run of the program in the folder, on the keys scripted in t: false when it ran out of
// script instead of ending.
bool RunInFolder(TestRun& t, const TempFolder& folder, ProgramResult& result) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const bool ranOut = t.RunUntilEnd([&] { result = RunProgram(t.pc, ""); });
  std::filesystem::current_path(old);
  return !ranOut;
}

// A whole run: start-up, the menu, Quit by its hot letter. The quit text comes back as the message
// main() prints once the terminal is given back, so the user still sees it in the shell.
TEST(ProgramRun, QuitEndsWithStatusZeroAndTheQuitText) {
  TempFolder folder;
  TestRun t;
  t.Key('x');                                      // the key prompt
  t.Press(scan::kLeft).Key('r');                   // to " Quit ", then "Return to DOS"
  ProgramResult result{-1, {}};
  EXPECT_TRUE(RunInFolder(t, folder, result));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.message, "Program Terminated by user.");
  EXPECT_TRUE(std::filesystem::exists(folder.File(kCardFileName)));
  EXPECT_EQ(t.host.Suspends(), 0);
}

// Ctrl+Z in the menu suspends the program (the host gives the terminal back) and is no key of the
// menu's: the run goes on with the next key.
TEST(ProgramRun, CtrlZSuspendsAndTheRunGoesOn) {
  TempFolder folder;
  TestRun t;
  t.Key('x').Key('\x1a').Press(scan::kLeft).Key('r');
  ProgramResult result{-1, {}};
  EXPECT_TRUE(RunInFolder(t, folder, result));
  EXPECT_EQ(t.host.Suspends(), 1);
  EXPECT_EQ(result.message, "Program Terminated by user.");
}

TEST(StartupFailure, AFolderNamedLikeTheCardFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder.File(kCardFileName));
  TestRun t;
  corvane::Run run(t.pc);
  std::string error;
  EXPECT_EQ(Startup(run, &error, folder.File(kCardFileName)), StoreResult::Failed);
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  EXPECT_FALSE(run.store.IsOpen());
}

}  // namespace
}  // namespace corvane::testing
