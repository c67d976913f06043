// The emulated PC's hot paths: text conversion at the edges, console output, presenting a frame,
// and a keystroke's way from the host to a read.
#include <benchmark/benchmark.h>

#include <string>

#include "host/scripted_host.h"
#include "platform/pc.h"

namespace corvane {
namespace {

// A card's worth of text (about 150 bytes) with some of the page's upper half in it.
std::string CardText() {
  std::string s;
  for (int i = 0; i < 10; ++i) s += "M\x81LLER ST\x90PHANE ";
  return s;
}

void BM_Cp437ToUtf8(benchmark::State& state) {
  const std::string text = CardText();
  for (auto _ : state) benchmark::DoNotOptimize(Cp437ToUtf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Cp437ToUtf8);

void BM_Utf8ToCp437(benchmark::State& state) {
  const std::string text = Cp437ToUtf8(CardText());
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp437(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToCp437);

// A full screen of teletype output, scrolling included.
void BM_ConsolePrintScreen(benchmark::State& state) {
  ScriptedHost host;
  Pc pc(host);
  const std::string line(80, 'x');
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) pc.console.Print(line);
  }
  state.SetItemsProcessed(state.iterations() * kPageCells);
}
BENCHMARK(BM_ConsolePrintScreen);

void BM_Present(benchmark::State& state) {
  ScriptedHost host;
  Pc pc(host);
  pc.mouse.Reset();
  pc.mouse.Show();
  for (auto _ : state) pc.Present();
}
BENCHMARK(BM_Present);

// One key typed and read: script, pump, buffer, read.
void BM_KeyToRead(benchmark::State& state) {
  ScriptedHost host;
  Pc pc(host);
  for (auto _ : state) {
    host.Key('a');
    benchmark::DoNotOptimize(pc.keyboard.Read());
  }
}
BENCHMARK(BM_KeyToRead);

}  // namespace
}  // namespace corvane
