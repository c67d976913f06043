#include "support/corvane_session.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace corvane::testing {

namespace {

TmuxOptions Options(const TempFolder& folder, const CorvaneOptions& options) {
  std::string command = ShellQuote(options.program);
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
  if (!s_.Started() || !s_.WaitFor("Press any Key.")) return false;
  s_.SendKeys({"Space"});
  return s_.WaitFor("records in data-base.");
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace corvane::testing
