// A small program on the terminal host and the emulated PC, for the end-to-end terminal tests.
//
// Layout (0-based rows and columns):
//   rows 0-7,  cols 0-31: all 256 glyphs, code = row * 32 + col, light grey on black
//   rows 9-16, cols 0-15: every colour pair without blink: background = row - 9, foreground = col,
//                         the character is the foreground's hex digit
//   row 17,    cols 0-3:  blinking cells 'B' in 0x87, 0x9F, 0xCE, 0xF0
//   row 19:    "READY pid <pid>"
//   row 20:    "mode overwrite" or "mode insert" (Ins toggles; the cursor at row 20, col 40 is an
//              underline in overwrite mode and a block in insert mode)
//   row 22:    the last event: "#<n> key <ch> <scan> alt <0|1>" or "#<n> mouse <row> <col> <buttons>"
// The probe ends on the character given by --quit=<c> ('~' by default). With --abort=<c> that
// character makes it abort (a crash the terminal host must survive), with --segv=<c> fault on a
// bad address.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/terminal_host.h"
#include "platform/pc.h"

namespace {

using corvane::MakeCell;
using corvane::Pc;

void Write(Pc& pc, int row, int col, const std::string& text, std::uint8_t attr = 0x07) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < corvane::kColumns; ++i) {
    pc.video.Set(0, row, col + static_cast<int>(i), MakeCell(static_cast<std::uint8_t>(text[i]), attr));
  }
}

void ClearRow(Pc& pc, int row) { Write(pc, row, 0, std::string(corvane::kColumns, ' ')); }

void DrawLayout(Pc& pc) {
  for (int code = 0; code < 256; ++code) {
    pc.video.Set(0, code / 32, code % 32, MakeCell(static_cast<std::uint8_t>(code), 0x07));
  }
  const char* hex = "0123456789ABCDEF";
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      pc.video.Set(0, 9 + bg, fg, MakeCell(static_cast<std::uint8_t>(hex[fg]), static_cast<std::uint8_t>(bg * 16 + fg)));
    }
  }
  const std::uint8_t blinking[] = {0x87, 0x9F, 0xCE, 0xF0};
  for (int i = 0; i < 4; ++i) pc.video.Set(0, 17, i, MakeCell('B', blinking[i]));
  Write(pc, 19, 0, "READY pid " + std::to_string(getpid()));
}

void ShowMode(Pc& pc, bool insert) {
  ClearRow(pc, 20);
  Write(pc, 20, 0, insert ? "mode insert" : "mode overwrite");
  pc.video.SetCursorShape(insert ? 0 : 6, 7);
}

void ShowEvent(Pc& pc, int n, const std::string& text) {
  ClearRow(pc, 22);
  std::string line = "#";
  line += std::to_string(n);
  line += ' ';
  line += text;
  Write(pc, 22, 0, line);
}

std::string Hex(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFF);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  char quit = '~', abortKey = 0, segvKey = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--quit=", 7) == 0 && argv[i][7]) quit = argv[i][7];
    if (std::strncmp(argv[i], "--abort=", 8) == 0 && argv[i][8]) abortKey = argv[i][8];
    if (std::strncmp(argv[i], "--segv=", 7) == 0 && argv[i][7]) segvKey = argv[i][7];
  }
  std::string error;
  auto host = corvane::TerminalHost::Open(error);
  if (!host) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 1;
  }
  {
    Pc pc(*host);
    pc.mouse.Reset();
    pc.mouse.Show();
    DrawLayout(pc);
    bool insert = false;
    ShowMode(pc, insert);
    pc.video.SetCursor(0, 20, 40);
    pc.video.SetCursorVisible(true);
    int events = 0;
    corvane::Mouse::State mouse = pc.mouse.GetState();
    for (;;) {
      if (const auto key = pc.keyboard.Peek()) {
        pc.keyboard.Read();
        if (key->ch == static_cast<std::uint8_t>(quit)) break;
        if (abortKey && key->ch == static_cast<std::uint8_t>(abortKey)) std::abort();
        if (segvKey && key->ch == static_cast<std::uint8_t>(segvKey)) std::raise(SIGSEGV);
        if (key->ch == 0 && key->scan == corvane::scan::kIns) ShowMode(pc, insert = !insert);
        ShowEvent(pc, ++events,
                  "key " + Hex(key->ch) + " " + Hex(key->scan) + " alt " + (pc.keyboard.AltDown() ? "1" : "0"));
        continue;
      }
      const corvane::Mouse::State now = pc.mouse.GetState();
      if (now.x != mouse.x || now.y != mouse.y || now.buttons != mouse.buttons) {
        mouse = now;
        ShowEvent(pc, ++events, "mouse " + std::to_string(now.y / 8) + " " + std::to_string(now.x / 8) + " " +
                                    std::to_string(now.buttons));
        continue;
      }
      pc.Idle();
    }
  }
  host->Restore();
  std::printf("terminal_probe: done\n");
  return 0;
}
