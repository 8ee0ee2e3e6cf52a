// read_dir and open_dir_dialog: which entries are listed, in what order, with
// which paths, and how failures and a dismissed dialog are answered.
#include "app/commands/unicode_lower.hpp"
#include "command_test_support.hpp"

#include <dirent.h>

namespace norvane::testing {
namespace {

using FoldersTest = CommandTest;

// Collects entry names in listing order, so comparisons check order as well as content.
std::vector<std::string> names_of(const Json& listing) {
  std::vector<std::string> names;
  for (const Json& e : listing["entries"]) names.push_back(e["name"].get<std::string>());
  return names;
}

// A failed mkdir stops only this helper, since ASSERT returns from the function it is in.
void make_folder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

// Each pair is an input and its expected lower_case_full output; per the notes on the sigma cases,
// the result for one character can depend on the characters around it.
TEST(LowerCaseFull, UsesTheFullUnicodeMappingWithTheFinalSigma) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ReadMe.MD", "readme.md"},
      {"\xE2\x84\xAA", "k"},                       // KELVIN SIGN
      {"\xC4\xB0", "i\xCC\x87"},                   // İ becomes i and a combining dot
      {"\xC3\x80\xC3\x89", "\xC3\xA0\xC3\xA9"},    // ÀÉ
      {"\xC7\x84\xC7\x85\xC7\x87", "\xC7\x86\xC7\x86\xC7\x89"},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},    // DESERET CAPITAL LONG I
      {"\xCE\xA3", "\xCF\x83"},                    // Σ alone: not at the end of a word
      {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82"},    // ΑΣ: final sigma
      {"\xCE\x91\xCE\xA3 \xCE\x92", "\xCE\xB1\xCF\x82 \xCE\xB2"},
      {"\xCE\x91\xCE\xA3\xCE\x91", "\xCE\xB1\xCF\x83\xCE\xB1"},
      {"\xCE\x91\xCE\xA3.md", "\xCE\xB1\xCF\x83.md"},  // the full stop is stepped over
      {"\xCE\x91\xCE\xA3\xCC\x81\xCE\x92", "\xCE\xB1\xCF\x83\xCC\x81\xCE\xB2"},
      {"A\xCC\x81\xCE\xA3", "a\xCC\x81\xCF\x82"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
  };
  // Printing the input identifies a failing case.
  for (const auto& [text, lower] : cases) EXPECT_EQ(lower_case_full(text), lower) << text;
}

TEST_F(FoldersTest, ListsSubFoldersThenDocumentsEachByLowerCasedName) {
  for (const char* folder : {"b", "A", "C", "folder.md", ".git"}) make_folder(dir_ / folder);
  // Extensions are compared after full lower-casing, so ".TXT" and ".MD" qualify, and so does the
  // name carrying the KELVIN SIGN.
  for (const char* file : {"Notes.MD", "a.Markdown", "b.TXT", "10.md", "2.md", "a.b.md", "a_b.md", "ab.md",
                           "abc.md", "zz.mdwn", "y.mdown", "\xC3\xA9.md", "k.m\xE2\x84\xAA" "d",
                           // left out: other extensions, none, an empty one, hidden names
                           "c.mdx", "README", "x.", ".notes.md", "md", "notes.md.bak"}) {
    write_bytes(dir_ / file, "");
  }
  // Links are not followed: a link to a folder is listed only as a document.
  ASSERT_EQ(::symlink("b", (dir_ / "linkdir").c_str()), 0);
  ASSERT_EQ(::symlink("b", (dir_ / "linkdir.md").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir_ / "dangling.txt").c_str()), 0);

  const Json listing = record("read_dir", {{"path", dir_.path()}});
  EXPECT_EQ(listing["ok"], true);
  // Folders come first, .git excluded as hidden. Names are then ordered by their lower-cased
  // bytes: "a.b.md" before "a.markdown" ('b' < 'm'), then "a_b.md" ('_' is above '.'), then
  // "ab.md" ('b' is above '_'). "10.md" sorts before "2.md" as text, and the name starting with a
  // non-ASCII byte comes last.
  EXPECT_EQ(names_of(listing),
            (std::vector<std::string>{"A", "b", "C", "folder.md", "10.md", "2.md", "a.b.md", "a.Markdown",
                                      "a_b.md", "ab.md", "abc.md", "b.TXT", "dangling.txt",
                                      "k.m\xE2\x84\xAA" "d", "linkdir.md", "Notes.MD", "y.mdown", "zz.mdwn",
                                      "\xC3\xA9.md"}));
  for (const Json& e : listing["entries"]) {
    const std::string name = e["name"];
    EXPECT_EQ(e["path"], dir_ / name);
    // isDir is true only for real folders; links to folders stay false.
    EXPECT_EQ(e["isDir"], name == "A" || name == "b" || name == "C" || name == "folder.md") << name;
  }
}

// When lower-cased names tie, the order comes from readdir, so the test reads the folder itself
// for the expected order.
TEST_F(FoldersTest, NamesThatLowerCaseAlikeKeepTheSystemsOrder) {
  for (const char* file : {"Same.md", "same.md", "SAME.md", "sAme.md"}) write_bytes(dir_ / file, "");
  std::vector<std::string> system_order;
  DIR* d = ::opendir(dir_.path().c_str());
  while (const dirent* e = ::readdir(d)) {
    // Skipping names that start with '.' drops "." and "..", as well as hidden files, which
    // read_dir also leaves out.
    if (e->d_name[0] != '.') system_order.push_back(e->d_name);
  }
  ::closedir(d);
  EXPECT_EQ(names_of(record("read_dir", {{"path", dir_.path()}})), system_order);
}

TEST_F(FoldersTest, AnswersTheFolderItselfWithItsLastComponent) {
  make_folder(dir_ / "empty");
  // The answer's path echoes the argument as given, trailing slash included, while name is the
  // last component without it.
  EXPECT_EQ(record("read_dir", {{"path", dir_ / "empty/"}}),
            Json({{"ok", true}, {"path", dir_ / "empty/"}, {"name", "empty"}, {"entries", Json::array()}}));

  // A trailing separator is not doubled in the entries' paths.
  write_bytes(dir_ / "empty/x.md", "");
  EXPECT_EQ(record("read_dir", {{"path", dir_ / "empty/"}})["entries"][0]["path"], dir_ / "empty/x.md");

  // The root has no last component, so name is empty, and entry paths are "/" plus the name with
  // no doubled separator.
  const Json root = record("read_dir", {{"path", "/"}});
  EXPECT_EQ(root["name"], "");
  ASSERT_FALSE(root["entries"].empty());
  for (const Json& e : root["entries"]) EXPECT_EQ(e["path"], "/" + e["name"].get<std::string>());
}

TEST_F(FoldersTest, ANameThatIsNotUtf8IsListedWithAReplacementCharacter) {
  // The invalid byte is replaced in both name and path, so the answered path is not the file's
  // byte-exact path.
  write_bytes(dir_ / "bad\xFF.md", "");
  const Json listing = record("read_dir", {{"path", dir_.path()}});
  ASSERT_EQ(listing["entries"].size(), 1u);
  EXPECT_EQ(listing["entries"][0]["name"], "bad\xEF\xBF\xBD.md");
  EXPECT_EQ(listing["entries"][0]["path"], dir_ / "bad\xEF\xBF\xBD.md");
}

TEST_F(FoldersTest, AFolderThatCannotBeListedAnswersTheFailureShape) {
  write_bytes(dir_ / "file.md", "");
  EXPECT_EQ(record("read_dir", {{"path", dir_ / "file.md"}}),
            Json({{"ok", false}, {"error", "Not a directory (os error 20)"}}));
  EXPECT_EQ(record("read_dir", {{"path", dir_ / "missing"}}),
            Json({{"ok", false}, {"error", "No such file or directory (os error 2)"}}));

  // The parent stays traversable while locked loses every permission; the read runs in a child as
  // an ordinary user, since a root process would get past the permission check.
  make_folder(dir_ / "locked");
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod((dir_ / "locked").c_str(), 0000);
  const ChildOutcome outcome = run_in_child({.as_ordinary_user = true}, [&] {
    return to_json_text(record("read_dir", {{"path", dir_ / "locked"}}));
  });
  // When the child cannot run as an ordinary user, the case is skipped rather than failed.
  if (!outcome.ran) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(outcome.output, R"j({"ok":false,"error":"Permission denied (os error 13)"})j");
}

// The folder dialog has no filters and no suggested name; choosing a folder answers exactly what
// read_dir gives for it.
TEST_F(FoldersTest, TheFolderDialogListsTheChosenFolderOrAnswersDismissed) {
  write_bytes(dir_ / "a.md", "");
  PendingCall chosen = start("open_dir_dialog");
  ASSERT_EQ(dialogs_->shown.size(), 1u);
  EXPECT_EQ(dialogs_->shown[0].kind, DialogKind::ChooseFolder);
  EXPECT_EQ(dialogs_->shown[0].dialog.title, "选择文件夹");
  EXPECT_TRUE(dialogs_->shown[0].dialog.filters.empty());
  EXPECT_FALSE(dialogs_->shown[0].dialog.file_name);
  EXPECT_FALSE(chosen.answered()) << "answered before the user chose";
  dialogs_->answer(dir_.path());
  ASSERT_TRUE(chosen.answered());
  EXPECT_EQ(chosen.answer().value, record("read_dir", {{"path", dir_.path()}}));

  PendingCall dismissed = start("open_dir_dialog");
  dialogs_->answer(std::nullopt);
  EXPECT_EQ(dismissed.answer().value, Json({{"ok", false}, {"canceled", true}}));

  PendingCall vanished = start("open_dir_dialog");
  // A chosen folder that no longer exists is answered with the listing's failure.
  dialogs_->answer(dir_ / "gone");
  EXPECT_EQ(vanished.answer().value, Json({{"ok", false}, {"error", "No such file or directory (os error 2)"}}));
}

}  // namespace
}  // namespace norvane::testing
