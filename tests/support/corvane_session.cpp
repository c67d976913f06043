/*
 * Turns a test's choices into a shell command and an environment for a tmux pane, then drives the
 * program there by sending keys and waiting for text on the screen. Start has to succeed before
 * Quit is called, because Quit's keys count on the main menu being up.
 */
#include "support/corvane_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace corvane::testing {

namespace {

TmuxOptions Options(const TempFolder& folder, const CorvaneOptions& options) {
  std::string command = ShellQuote(options.program);
  // The exec turns the pane's shell into a 60-second sleep, so the session still counts as alive
  // after the program itself has ended.
  if (!options.exitLine.empty()) command += "; echo \"" + options.exitLine + " status=$?\"; exec sleep 60";
  std::vector<std::pair<std::string, std::string>> env = options.env;
  if (!options.printer.empty()) env.emplace_back("CORVANE_LPT1", options.printer.string());
  if (options.noModem) env.emplace_back("CORVANE_COM1", (folder.path() / "no-modem").string());
  if (!options.modem.empty()) env.emplace_back("CORVANE_COM1", options.modem);
  return {.command = command, .term = options.term, .workDir = folder.path().string(), .env = env};
}

}  // namespace


CorvaneSession::CorvaneSession(const TempFolder& folder, const CorvaneOptions& options)
    : s_(Options(folder, options)) {}

bool CorvaneSession::Start() {
  // Asking Started first lets a session that never came up fail at once instead of waiting out the
  // timeout.
  if (!s_.Started() || !s_.WaitFor("Press any Key.")) return false;
  s_.SendKeys({"Space"});
  return s_.WaitFor("records in data-base.");
}

void CorvaneSession::Quit() {
  s_.SendKeys({"Left"});
  if (!s_.WaitFor("Return to DOS")) {
    ADD_FAILURE() << "the Quit title did not open:\n" << s_.Screen();
    return;
  }
  s_.SendKeys({"Enter"});
  EXPECT_TRUE(s_.WaitUntil([&] { return !s_.Alive(); })) << "the program did not end:\n" << s_.Screen();
  if (const auto status = s_.WaitExit(std::chrono::milliseconds(500))) {
    EXPECT_EQ(*status, 0);
  }
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace corvane::testing
