// Replays the fuzzer's seed sessions and every input it ever found a fault with through the
// sanitizer build: each must end cleanly, in time, with nothing on standard error.
//
// A fault found and not yet fixed is kept in fuzz/regressions under a name that begins with
// "open-"; those are replayed by the disabled test until the engine is fixed and the file
// is renamed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corpus.h"
#include "engineProcess.h"

namespace fs = std::filesystem;
using tarnwick::test::corpus;
using tarnwick::test::runEngine;

namespace {
const std::vector<std::string> protocolTwo = {"--protocol", "2"};

// Replays every file of `files`, through the xboard program run with `args`; the name of each
// failing one is in the failure message. Protocol 1 greets with its feature line.
void replayAll(const std::vector<fs::path>& files, const std::vector<std::string>& args = {}) {
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    const std::string input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto result = runEngine(input, std::chrono::seconds(60), tarnwick::test::engineBinary(), args);
    EXPECT_FALSE(result.timedOut) << "no end within a minute";
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "") << "on standard error";
    if (args.empty()) {
      EXPECT_TRUE(result.out.starts_with("feature myname=")) << result.out.substr(0, 200);
    }
  }
}
}  // namespace

// The files are listed when the test runs, so a regression input added later is replayed
// without anything else to change.
TEST(FuzzReplay, SeedSessionsEndCleanlyUnderTheSanitizers) {
  const auto files = corpus("seeds");
  EXPECT_GE(files.size(), 10U) << tarnwick::test::fuzzDirectory();
  replayAll(files);
}

TEST(FuzzReplay, RegressionInputsEndCleanlyUnderTheSanitizers) { replayAll(corpus("regressions")); }

TEST(FuzzReplay, DISABLED_OpenRegressionInputsEndCleanlyUnderTheSanitizers) { replayAll(corpus("regressions", true)); }

// Protocol 2's own corpus, through --protocol 2.
TEST(FuzzReplay, ProtocolTwoSessionsEndCleanlyUnderTheSanitizers) {
  const auto files = corpus("protocol2-seeds");
  EXPECT_GE(files.size(), 5U) << tarnwick::test::fuzzDirectory();
  replayAll(files, protocolTwo);
  replayAll(corpus("protocol2-regressions"), protocolTwo);
}

TEST(FuzzReplay, DISABLED_OpenProtocolTwoRegressionInputsEndCleanlyUnderTheSanitizers) {
  replayAll(corpus("protocol2-regressions", true), protocolTwo);
}
