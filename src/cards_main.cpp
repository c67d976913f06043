// corvane-cards: the companion command, on standard input, output and error. A typed answer is
// asked for only when standard input is a terminal.
#include <unistd.h>

#include <iostream>
#include <string>

#include "cards/cards_cli.h"

int main(int argc, char** argv) {
  corvane::FdOutput out(STDOUT_FILENO), err(STDERR_FILENO);
  corvane::CardsIo io{out, err, STDIN_FILENO};
  if (isatty(STDIN_FILENO)) {
    io.ask = [&](const std::string& question) -> std::optional<std::string> {
      out.Flush();
      err.Write(question);
      err.Flush();
      std::string answer;
      if (!std::getline(std::cin, answer)) return std::nullopt;
      return answer;
    };
  }
  const int status = corvane::CardsMain(argc, argv, io);
  out.Flush();
  err.Flush();
  return status;
}
