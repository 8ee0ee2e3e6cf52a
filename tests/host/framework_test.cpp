/*
 * Checks framework pieces the commands rely on: the argument readers of an Invocation and their
 * error texts, one answer per Invocation, lossy UTF-8 decoding, start-up faults raised by a
 * plug-in, the handover message encoding, semantic version parsing and what path_is_file counts as
 * a file. InvocationTest builds an app over a fake platform and collects every answer in answers.
 * Each test can then check what an Invocation replied, including replies sent when it is
 * destroyed.
 */
#include "fake_platform.hpp"
#include "framework/context.hpp"
#include "framework/files.hpp"
#include "framework/posix/handover.hpp"
#include "framework/utf8.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace norvane {
namespace {

struct InvocationTest : ::testing::Test {
  std::shared_ptr<testing::FakePlatform::Log> log = std::make_shared<testing::FakePlatform::Log>();
  std::unique_ptr<App> app = testing::make_test_app(log);
  std::vector<Answer> answers;
  // bytes marks the call as carrying a bytes payload, under which reading any key fails.
  Invocation make(Json args, bool bytes = false) {
    return Invocation("read_dir", std::move(args), WindowRef{"main"}, *app,
                      [this](Answer a) { answers.push_back(std::move(a)); }, bytes);
  }
  // Returns the CommandArgError text, or "(no error)" when the read succeeds, so a read that did
  // not throw shows up as a mismatched string.
  std::string reader_error(const std::function<void()>& read) {
    try {
      read();
    } catch (const CommandArgError& e) {
      return e.what();
    }
    return "(no error)";
  }
};

// Every text follows "invalid args `key` for command `name`: " followed by the cause.
TEST_F(InvocationTest, ReadersRejectWithTheFrameworkTexts) {
  const Invocation missing = make(Json::object());
  EXPECT_EQ(reader_error([&] { command_arg_string(missing, "path"); }),
            "invalid args `path` for command `read_dir`: command read_dir missing required key path");
  const Invocation bytes = make(Json::object(), true);
  EXPECT_EQ(reader_error([&] { command_arg_string(bytes, "path"); }),
            "invalid args `path` for command `read_dir`: command read_dir expected a value for key path but the "
            "IPC call used a bytes payload");
  const Invocation wrong = make({{"path", 5}, {"flag", "yes"}, {"list", {{"a", 1}}}, {"none", nullptr}});
  EXPECT_EQ(reader_error([&] { command_arg_string(wrong, "path"); }),
            "invalid args `path` for command `read_dir`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(reader_error([&] { command_arg_string(wrong, "none"); }),
            "invalid args `none` for command `read_dir`: invalid type: null, expected a string");
  EXPECT_EQ(reader_error([&] { command_arg_bool(wrong, "flag"); }),
            "invalid args `flag` for command `read_dir`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(reader_error([&] { command_arg_json_list(wrong, "list"); }),
            "invalid args `list` for command `read_dir`: invalid type: map, expected a sequence");
}

// Null and a missing key both give nullopt, but a value of another type still throws.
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
    // The second answer is attempted only when NDEBUG is defined, and answers still holds only the
    // first.
    answer_unit_or_error(inv, Unit{});  // a programming fault: reported, ignored
#endif
  }
  {
    // Destroying an unanswered Invocation sends a failure answer, which becomes the second entry.
    Invocation forgotten = make(Json::object());  // never answered: the page must still hear back
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].value, "first");
  EXPECT_FALSE(answers[1].ok);
}

// Per the cases below, a truncated but valid prefix becomes a single replacement, while bytes that
// cannot start a valid sequence each get their own.
TEST(Utf8, ReplacesEachMaximalInvalidSubsequenceOnce) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated three-byte sequence: one
      {"\xE2\x82" "a", "\xEF\xBF\xBD" "a"},
      {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead: each byte alone
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::decode_lossy(c.in), c.out);
    // is_valid holds exactly when lossy decoding changes nothing.
    EXPECT_EQ(utf8::is_valid(c.in), c.in == c.out);
  }
}

TEST(AppBuilder, APlugInThatCannotBeSetUpIsAStartUpFaultWithItsCause) {
  class Broken : public Plugin {
   public:
    std::string name() const override { return "broken"; }
    void setup(App&) override { throw std::runtime_error("no runtime folder"); }
  };
  const auto build = [] {
    AppBuilder builder;
    builder.plugin(std::make_unique<Broken>());
    builder.build(AppContext{}, std::make_unique<testing::FakePlatform>(std::make_shared<testing::FakePlatform::Log>()));
  };
  // Not std::terminate: the fault's text says what failed, and the status is not 0.
  EXPECT_EXIT(build(), [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); },
              "running the application failed: broken: no runtime folder");
}

TEST(Handover, CarriesArgumentsAndDirectoryByteForByte) {
  const handover::Message m{{"/usr/bin/norvane-markdown", "-x", "", "a b\xFF", "--"}, "/home/\xE4\xB8\xAD"};
  // Encoding then decoding must keep empty arguments, spaces, invalid UTF-8 and multi-byte text
  // unchanged.
  const auto back = handover::decode(handover::encode(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, m.args);
  EXPECT_EQ(back->cwd, m.cwd);
  std::string truncated = handover::encode(m);
  // decode refuses a message one byte short, arbitrary text and one trailing byte too many.
  truncated.pop_back();
  EXPECT_FALSE(handover::decode(truncated));
  EXPECT_FALSE(handover::decode("junk"));
  EXPECT_FALSE(handover::decode(handover::encode(m) + "x"));
}

TEST(SemanticVersion, ParsesTheProgramsVersionAndRefusesOthers) {
  const auto v = SemanticVersion::parse("2.6.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text(), "2.6.5");
  EXPECT_EQ(SemanticVersion::parse("1.0.0-beta.1+7")->text(), "1.0.0-beta.1+7");
  // Refused inputs: empty, two or four parts, a leading zero, letters, an empty pre-release and an
  // empty part.
  for (const char* bad : {"", "2.6", "2.6.5.1", "02.6.5", "a.b.c", "2.6.5-", "2..5"}) {
    EXPECT_FALSE(SemanticVersion::parse(bad)) << bad;
  }
}

TEST(PathIsFile, OnlyRegularFilesCount) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("norvane-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.md") << "x";
  ::mkfifo((dir / "pipe").c_str(), 0600);
  fs::create_symlink(dir / "a.md", dir / "link.md");
  fs::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_TRUE(path_is_file((dir / "a.md").string()));
  EXPECT_TRUE(path_is_file((dir / "link.md").string()));
  EXPECT_FALSE(path_is_file(dir.string()));
  EXPECT_FALSE(path_is_file((dir / "pipe").string()));
  // A dangling link counts as no file, as do the FIFO, the folder and the device.
  EXPECT_FALSE(path_is_file((dir / "dangling").string()));
  EXPECT_FALSE(path_is_file("/dev/null"));
  EXPECT_FALSE(path_is_file(""));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace norvane
