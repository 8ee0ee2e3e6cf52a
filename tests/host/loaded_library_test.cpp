// Libraries loaded on first need: functions found by name, a missing library or function reported.
#include "framework/loaded_library.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

TEST(LoadedLibrary, BindsFunctionsByNameAndReportsWhatIsMissing) {
  const auto math = LoadedLibrary::load("libm.so.6");
  ASSERT_TRUE(math.ok()) << math.error();
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(math.value().bind("cos", cosine));
  EXPECT_EQ(cosine(0.0), 1.0);
  int (*missing)() = nullptr;
  EXPECT_FALSE(math.value().bind("no_such_function_here", missing));
  EXPECT_EQ(missing, nullptr);

  const auto absent = LoadedLibrary::load("libno-such-library.so.9");
  ASSERT_FALSE(absent.ok());
  EXPECT_NE(absent.error().find("cannot load libno-such-library.so.9"), std::string::npos) << absent.error();
}

}  // namespace
}  // namespace norvane
