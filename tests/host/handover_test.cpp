// The message in which a second launch hands its command line to the first.
#include "framework/posix/handover.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvane {
namespace {

TEST(Handover, CarriesArgumentsAndDirectoryByteForByte) {
  const handover::Message m{{"/usr/bin/norvane-markdown", "-x", "", "a b\xFF", "--"}, "/home/\xE4\xB8\xAD"};
  const auto back = handover::decode(handover::encode(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, m.args);
  EXPECT_EQ(back->cwd, m.cwd);
  std::string truncated = handover::encode(m);
  truncated.pop_back();
  EXPECT_FALSE(handover::decode(truncated));
  EXPECT_FALSE(handover::decode("junk"));
  EXPECT_FALSE(handover::decode(handover::encode(m) + "x"));
}

}  // namespace
}  // namespace norvane
