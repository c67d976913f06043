// Saves a memo file over and over, as the memo pad saves it, for the test that kills it part way:
// memo_saver FILE FIRST writes versions FIRST, FIRST + 1, ... each as 200 lines of its number, and
// prints each number once that version is saved.
#include <cstdio>
#include <string>

#include "platform/dos.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string path = argv[1];
  corvane::Dos dos;
  for (long version = std::stol(argv[2]);; ++version) {
    std::string text;
    for (int line = 0; line < 200; ++line) text += "version " + std::to_string(version) + "\r\n";
    if (!dos.ReplaceFile(path, text).empty()) return 3;
    std::printf("%ld\n", version);
    std::fflush(stdout);
  }
}
