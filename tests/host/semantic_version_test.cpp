// Semantic versions as the package info and the update check read them.
#include "framework/context.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

TEST(SemanticVersion, ParsesTheProgramsVersionAndRefusesOthers) {
  const auto v = SemanticVersion::parse("2.6.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text(), "2.6.5");
  EXPECT_EQ(SemanticVersion::parse("1.0.0-beta.1+7")->text(), "1.0.0-beta.1+7");
  for (const char* bad : {"", "2.6", "2.6.5.1", "02.6.5", "a.b.c", "2.6.5-", "2..5"}) {
    EXPECT_FALSE(SemanticVersion::parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace norvane
