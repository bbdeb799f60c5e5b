// Replays the fuzzer's seed sessions and every input it ever found a fault with through the
// sanitizer build: each must end cleanly, in time, with nothing on standard error.
//
// A fault found and not yet fixed is kept in fuzz/regressions under a name that begins with
// "open-"; those are replayed by the disabled suite until the engine is fixed and the file
// is renamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engineProcess.h"

namespace fs = std::filesystem;
using tarnwick::test::runEngine;

namespace {
const fs::path fuzzDir = fs::path(__FILE__).parent_path().parent_path() / "fuzz";

// The files of one corpus directory, by name; with `open` the unfixed ones, else the rest.
std::vector<fs::path> corpus(const char* directory, bool open = false) {
  std::vector<fs::path> files;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(fuzzDir / directory, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.starts_with(".")) continue;
    if (name.starts_with("open-") == open) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string testName(const testing::TestParamInfo<fs::path>& param) {
  std::string name = param.param.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class FuzzReplay : public testing::TestWithParam<fs::path> {};

TEST_P(FuzzReplay, EndsCleanlyUnderTheSanitizers) {
  std::ifstream file(GetParam(), std::ios::binary);
  ASSERT_TRUE(file) << GetParam();
  const std::string input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const auto result = runEngine(input, std::chrono::seconds(60));
  EXPECT_FALSE(result.timedOut) << "no end within a minute";
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "") << "on standard error";
  EXPECT_TRUE(result.out.starts_with("feature myname=")) << result.out.substr(0, 200);
}

TEST(FuzzCorpus, HasTheSeedSessions) { EXPECT_GE(corpus("seeds").size(), 10U) << fuzzDir; }

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzReplay, testing::ValuesIn(corpus("seeds")), testName);
INSTANTIATE_TEST_SUITE_P(Regressions, FuzzReplay, testing::ValuesIn(corpus("regressions")), testName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Open, FuzzReplay, testing::ValuesIn(corpus("regressions", true)), testName);

}  // namespace
