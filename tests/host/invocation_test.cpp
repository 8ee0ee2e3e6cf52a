// Invocations: the argument readers and their error texts, and exactly one answer per call.
#include "fake_platform.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace norvane {
namespace {

// make builds a "read_dir" Invocation for "main" whose answer callback appends to answers, so
// tests can count the answers. bytes marks the call as having come with a bytes payload rather
// than JSON arguments.
struct InvocationTest : ::testing::Test {
  std::shared_ptr<testing::FakePlatform::Log> log = std::make_shared<testing::FakePlatform::Log>();
  std::unique_ptr<App> app = testing::make_test_app(log);
  std::vector<Answer> answers;
  Invocation make(Json args, bool bytes = false) {
    return Invocation("read_dir", std::move(args), WindowRef{"main"}, *app,
                      [this](Answer a) { answers.push_back(std::move(a)); }, bytes);
  }
  // Returns the text of the CommandArgError that read throws, or "(no error)" when it returns
  // normally.
  std::string reader_error(const std::function<void()>& read) {
    try {
      read();
    } catch (const CommandArgError& e) {
      return e.what();
    }
    return "(no error)";
  }
};

// Each text has the form "invalid args `key` for command `name`: " followed by the reason: a
// missing key, a bytes payload, or the wrong type with the value that was found.
TEST_F(InvocationTest, ReadersRejectWithTheFrameworkTexts) {
  const Invocation missing = make(Json::object());
  EXPECT_EQ(reader_error([&] { command_arg_string(missing, "path"); }),
            "invalid args `path` for command `read_dir`: command read_dir missing required key path");
  const Invocation bytes = make(Json::object(), true);
  EXPECT_EQ(reader_error([&] { command_arg_string(bytes, "path"); }),
            "invalid args `path` for command `read_dir`: command read_dir expected a value for key path but the "
            "IPC call used a bytes payload");
  Invocation wrong = make({{"path", 5}, {"flag", "yes"}, {"list", {{"a", 1}}}, {"none", nullptr}});
  EXPECT_EQ(reader_error([&] { command_arg_string(wrong, "path"); }),
            "invalid args `path` for command `read_dir`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(reader_error([&] { command_arg_string(wrong, "none"); }),
            "invalid args `none` for command `read_dir`: invalid type: null, expected a string");
  EXPECT_EQ(reader_error([&] { command_arg_bool(wrong, "flag"); }),
            "invalid args `flag` for command `read_dir`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(reader_error([&] { take_command_arg_list(wrong, "list"); }),
            "invalid args `list` for command `read_dir`: invalid type: map, expected a sequence");
}

// Absent and null both give nullopt, but a value of another type, such as the number 3, still
// throws.
TEST_F(InvocationTest, OptionalTextIsNoneWhenAbsentOrNull) {
  const Invocation inv = make({{"a", nullptr}, {"b", "x"}, {"c", 3}});
  EXPECT_EQ(command_arg_optional_string(inv, "a"), std::nullopt);
  EXPECT_EQ(command_arg_optional_string(inv, "missing"), std::nullopt);
  EXPECT_EQ(command_arg_optional_string(inv, "b"), "x");
  EXPECT_THROW(command_arg_optional_string(inv, "c"), CommandArgError);
}

TEST_F(InvocationTest, AnInvocationIsAnsweredExactlyOnce) {
  {
    Invocation inv = make(Json::object());
    answer_text_or_error(inv, Result<std::string>("first"));
#ifdef NDEBUG
    answer_unit_or_error(inv, Unit{});  // a programming fault: reported, ignored
#endif
  }
  {
    // Leaving scope without an answer still produces one, with ok false. It is the second entry in
    // answers.
    Invocation forgotten = make(Json::object());  // never answered: the page must still hear back
  }
  // Two answers in all: "first", and the forgotten call's failure. The ignored second answer adds
  // none.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].value, "first");
  EXPECT_FALSE(answers[1].ok);
}

}  // namespace
}  // namespace norvane
