// A memo save killed with SIGKILL at random moments, many times over one file: the file on disk is
// always one whole version, the last one reported saved or the one after it, never a mixture or a
// part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "store/card_store_process.h"
#include "support/services_fixture.h"

namespace corvane::testing {
namespace {

std::string Contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Version(long v) {
  std::string text;
  for (int line = 0; line < 200; ++line) text += "version " + std::to_string(v) + "\r\n";
  return text;
}

TEST(MemoSaveCrash, TheMemoOnDiskIsAlwaysOneWholeVersion) {
  CurrentFolder dir;
  const std::string file = (dir.path() / "MEMO.pad").string();
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayMs(0, 30);
  long next = 0, saves = 0;
  for (int round = 0; round < 30; ++round) {
    long last = -1;
    {
      Child saver({HelperPath("memo_saver"), file, std::to_string(next)});
      auto first = saver.ReadLine();
      ASSERT_TRUE(first.has_value()) << "round " << round << ": the saver did not start";
      last = std::stol(*first);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
      saver.Kill();
      while (auto line = saver.ReadLine()) last = std::stol(*line);
      ASSERT_EQ(saver.Wait(), 128 + SIGKILL);
    }
    saves += last - next + 1;
    const std::string onDisk = Contents(file);
    ASSERT_TRUE(onDisk == Version(last) || onDisk == Version(last + 1))
        << "round " << round << ": after version " << last << " the file holds " << onDisk.size() << " bytes beginning ["
        << onDisk.substr(0, 20) << "]";
    next = last + 2;
  }
  EXPECT_GT(saves, 30);
}

}  // namespace
}  // namespace corvane::testing
