// The command loop as a GUI meets it: the real binary over pipes.
#include <gtest/gtest.h>

#include "engineProcess.h"

using tarnwick::test::runEngine;

namespace {
const std::string feature = "feature myname=\"Tarnwick 0.3.0\" sigint=0 sigterm=0";
}

TEST(Protocol, StartsWithTheFeatureLineAndEndsAtEndOfInput) {
  const auto result = runEngine("");
  EXPECT_TRUE(result.exitedCleanly());
  EXPECT_EQ(result.out, feature + "\n");
}
