// read_text_file and write_text_file: decoding, line endings, bytes on disk, the
// failure texts, special files, and a save that never destroys the old file.
#include "app/hooks/launch_file.hpp"
#include "command_test_support.hpp"

#include <sys/socket.h>
#include <sys/un.h>

namespace norvane::testing {
namespace {

using TextFilesTest = CommandTest;

// The UTF-8 bytes of U+FFFD, which stands in for each invalid sequence; the cases build expected
// texts by joining copies of it.
const std::string kFffd = "\xEF\xBF\xBD";

// Builds the record a successful read or write answers: ok, the path as given, the name after the
// last slash, the text and the line ending. For "/d/doc.md" the name is "doc.md"; with no slash,
// rfind gives npos and npos + 1 wraps to 0, so the whole path becomes the name. The "lossy" key is
// added only when true, so a record for clean input must not carry it at all.
Json success(const std::string& path, const std::string& text, const std::string& eol, bool lossy = false) {
  Json r = {{"ok", true}, {"path", path}, {"name", path.substr(path.rfind('/') + 1)}, {"text", text}, {"eol", eol}};
  if (lossy) r["lossy"] = true;
  return r;
}

// The same record noting that the file has a byte-order mark.
Json with_bom(Json record) {
  // Copies the record key by key and inserts "bom": true right after "eol", leaving every other
  // key as it was; a record without an "eol" key comes back without the mark.
  Json out = Json::object();
  for (auto& [key, value] : record.items()) {
    out[key] = value;
    if (key == "eol") out["bom"] = true;
  }
  return out;
}

// A failure record holds only ok false and the error text, with no path, name or eol.
Json failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

TEST_F(TextFilesTest, ReadsBytesAsDocumentText) {
  struct Case {
    std::string bytes, text, eol;
    bool lossy = false;  // the record says that bytes were replaced
    bool bom = false;  // the mark is dropped from the text and noted beside it
  };
  // Each case gives raw bytes and the text, ending and flags the read must answer. A lone CR
  // becomes LF but never makes the ending CR LF: "a\rb" reads as "a\nb" with "\n", while "\r\r\n"
  // reads as two LFs with "\r\n".
  const std::vector<Case> cases = {
      {"", "", "\n"},
      {"\xEF\xBB\xBF", "", "\n", false, true},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx", "\n", false, true},  // only one mark is dropped
      {"x\xEF\xBB\xBF", "x\xEF\xBB\xBF", "\n"},
      {"a\r\nb\nc", "a\nb\nc", "\r\n"},  // one CR LF anywhere decides the ending
      {"a\nb\nc\r\n", "a\nb\nc\n", "\r\n"},
      {"a\rb", "a\nb", "\n"},
      {"\r\r\n", "\n\n", "\r\n"},
      {"\r", "\n", "\n"},
      {"no break", "no break", "\n"},
      {"\xE0\x80", kFffd + kFffd, "\n", true},  // one replacement per maximal invalid sequence
      {"a\xF0\x9F\x98", "a" + kFffd, "\n", true},  // a truncated sequence at the end is one error
      {"\xC3\r\n", kFffd + "\n", "\r\n", true},
      {"\xEF\xBB\xBF" "a\xFF\r\nb", "a" + kFffd + "\nb", "\r\n", true, true},
      {"\xD6\xD0\xCE\xC4", kFffd + kFffd + kFffd + kFffd, "\n", true},  // "中文" in GBK
      {std::string("\xFF\xFE" "a\x00" "\n\x00", 6), kFffd + kFffd + std::string("a\0\n\0", 4), "\n", true},  // UTF-16 is not guessed
      {"中文 \"q\" \\ \t", "中文 \"q\" \\ \t", "\n"},
  };
  // A single file is rewritten for every case, so each read sees only that case's bytes.
  const std::string path = dir_ / "doc.md";
  for (const Case& c : cases) {
    write_bytes(path, c.bytes);
    const Json expected = success(path, c.text, c.eol, c.lossy);
    // The whole record is compared, path and name included; printing the bytes shows which case
    // failed.
    EXPECT_EQ(record("read_text_file", {{"path", path}}), c.bom ? with_bom(expected) : expected)
        << ::testing::PrintToString(c.bytes);
  }
}

// A small launch file travels in the start-up facts as the very record the page would be
// answered, whatever its bytes.
TEST_F(TextFilesTest, TheStartUpFactsCarryTheRecordThatReadingTheLaunchFileAnswers) {
  const std::string path = dir_ / "launch.md";
  // Covers a marked CR LF file, invalid UTF-8, a mix of NUL, CR, quotes, backslashes and
  // script-closing text, and an empty file. The explicit length 40 keeps the third string from
  // stopping at its embedded NUL.
  for (const std::string& bytes : {
           std::string("\xEF\xBB\xBF# \xE6\xA0\x87\xE9\xA2\x98\r\nline\r\n"),  // mark and CR LF
           std::string("\xD6\xD0\xCE\xC4\n"),  // GBK: replaced, noted as lossy
           std::string("a\0b\r\xE2\x80\xA8\xE2\x80\xA9\xED\xA0\x80</script><!-- \"\\u0000'`${x}", 40),
           std::string(),
       }) {
    write_bytes(path, bytes);
    // The second element of the argument list is the file the program was started with.
    const Json facts = launch_file_facts_for(WindowRef{"main"}, {"prog", path});
    // An assert rather than an expect, so the lookup below never runs on a missing key.
    ASSERT_TRUE(facts.contains("launchRecord")) << facts.dump();
    EXPECT_EQ(facts["launchRecord"], record("read_text_file", {{"path", path}}));
  }
}

// Each LF becomes CR LF only when eol is exactly "\r\n"; any other value, including "\r", empty or
// the word "CRLF", writes the content as given, and the record echoes the eol it was sent.
TEST_F(TextFilesTest, WritesTheDocumentsLineEndingByteForByte) {
  struct Case {
    std::string content, eol, bytes;
  };
  const std::vector<Case> cases = {
      {"a\nb", "\r\n", "a\r\nb"},
      {"a\nb", "\n", "a\nb"},
      {"a\nb", "\r", "a\nb"},  // only exactly CR LF changes bytes
      {"a\nb", "", "a\nb"},
      {"a\nb", "CRLF", "a\nb"},
      {"a\r\nb", "\r\n", "a\r\r\nb"},  // a CR already there is left alone
      {"a\rb", "\r\n", "a\rb"},
      {"\n\n", "\r\n", "\r\n\r\n"},
      {"中文\n", "\r\n", "中文\r\n"},
      {"", "\r\n", ""},
  };
  const std::string path = dir_ / "out.md";
  for (const Case& c : cases) {
    // The file is first filled with a longer text, so a write that only overwrote from the start
    // would leave an old tail behind.
    write_bytes(path, "an older and much longer text that must not survive");
    EXPECT_EQ(record("write_text_file", {{"path", path}, {"content", c.content}, {"eol", c.eol}}),
              success(path, "", c.eol));
    EXPECT_EQ(read_bytes(path), c.bytes) << ::testing::PrintToString(c.content);
  }
}

TEST_F(TextFilesTest, AByteOrderMarkIsWrittenBackOnlyWhenAsked) {
  const std::string path = dir_ / "marked.md";
  const std::string marked = "\xEF\xBB\xBF" "# 标题\r\n正文\r\n";
  write_bytes(path, marked);
  const Json read = record("read_text_file", {{"path", path}});
  EXPECT_EQ(read, with_bom(success(path, "# 标题\n正文\n", "\r\n")));

  // Feeding the read text back with the same eol and bom: true reproduces the original bytes
  // exactly, mark included.
  EXPECT_EQ(record("write_text_file", {{"path", path}, {"content", read["text"]}, {"eol", "\r\n"}, {"bom", true}}),
            with_bom(success(path, "", "\r\n")));
  EXPECT_EQ(read_bytes(path), marked);
  // Both false and null count as no mark: the file is written without one and the record has no
  // "bom" key.
  for (const Json& absent : {Json(false), Json(nullptr)}) {
    EXPECT_EQ(record("write_text_file", {{"path", path}, {"content", "x"}, {"eol", "\n"}, {"bom", absent}}),
              success(path, "", "\n"));
    EXPECT_EQ(read_bytes(path), "x");
  }
  // Empty content with the mark gives a file holding only the three mark bytes.
  EXPECT_EQ(record("write_text_file", {{"path", path}, {"content", ""}, {"eol", "\n"}, {"bom", true}}),
            with_bom(success(path, "", "\n")));
  EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF");

  // call answers an Answer rather than a record: a non-boolean bom is an argument error, raised
  // before anything is written, so the file keeps its earlier single mark.
  const Answer wrong = call("write_text_file", {{"path", path}, {"content", "y"}, {"eol", "\n"}, {"bom", "yes"}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.value, "invalid args `bom` for command `write_text_file`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF");
}

TEST_F(TextFilesTest, LargeDocumentsAreWrittenWholeWithEveryLineEnding) {
  // Large enough to be written in several pieces, with a line longer than a piece.
  std::string content;
  // The numbered lines take 428,890 bytes (7 bytes each for 0–9, up to 11 for 10000–39999),
  // followed by one 700 KiB line.
  for (int i = 0; i < 40000; ++i) content += "line " + std::to_string(i) + "\n";
  content += std::string(700 * 1024, 'x') + "\n\nend";
  std::string expected;
  // The expected bytes are built on their own, LF by LF; the 40,002 LFs each gain one CR.
  for (const char c : content) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string path = dir_ / "large.md";
  record("write_text_file", {{"path", path}, {"content", content}, {"eol", "\r\n"}});
  // EXPECT_TRUE over == instead of EXPECT_EQ, so a mismatch does not print megabytes of text.
  EXPECT_TRUE(read_bytes(path) == expected);
  EXPECT_TRUE(record("read_text_file", {{"path", path}}) == success(path, content, "\r\n"));
}

TEST_F(TextFilesTest, ReadingBackWhatWasWrittenGivesTheSameDocument) {
  const std::string path = dir_ / "round.md";
  record("write_text_file", {{"path", path}, {"content", "a\nb\n"}, {"eol", "\r\n"}});
  EXPECT_EQ(record("read_text_file", {{"path", path}}), success(path, "a\nb\n", "\r\n"));
  // Without any line break there is no CR LF to find.
  record("write_text_file", {{"path", path}, {"content", "ab"}, {"eol", "\r\n"}});
  // Written with CR LF, yet read back with "\n", because the detected ending falls back to LF.
  EXPECT_EQ(record("read_text_file", {{"path", path}}), success(path, "ab", "\n"));
}

// System errors come back inside an ok: false record, as the system's text followed by "(os error
// N)".
TEST_F(TextFilesTest, AnswersSystemFailuresInsideTheRecord) {
  const std::string folder = dir_ / "sub";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(record("read_text_file", {{"path", dir_ / "missing.md"}}),
            failure("No such file or directory (os error 2)"));
  EXPECT_EQ(record("read_text_file", {{"path", folder}}), failure("Is a directory (os error 21)"));
  EXPECT_EQ(record("write_text_file", {{"path", folder}, {"content", "x"}, {"eol", "\n"}}),
            failure("Is a directory (os error 21)"));
  EXPECT_EQ(record("write_text_file", {{"path", dir_ / "no/such/a.md"}, {"content", "x"}, {"eol", "\n"}}),
            failure("No such file or directory (os error 2)"));
  // A write into a missing folder fails without creating any of the folders on its path.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
}

TEST_F(TextFilesTest, APathWithANulIsRefusedNotCutShort) {
  const std::string cut = dir_ / "a";
  write_bytes(cut, "keep");
  // The part before the NUL names an existing file, which a C-string call would open instead.
  const std::string with_nul = cut + std::string("\0b", 2);
  const Json refused = failure("路径中含有 NUL 字符，无法使用");
  EXPECT_EQ(record("read_text_file", {{"path", with_nul}}), refused);
  EXPECT_EQ(record("write_text_file", {{"path", with_nul}, {"content", "x"}, {"eol", "\n"}}), refused);
  // read_dir refuses such a path with the same text.
  EXPECT_EQ(record("read_dir", {{"path", dir_.path() + std::string("\0", 1)}}), refused);
  // The file the cut path would reach keeps its bytes.
  EXPECT_EQ(read_bytes(cut), "keep");
}

TEST_F(TextFilesTest, SpecialFilesAreRefusedAtOnceInsteadOfRead) {
  const std::string fifo = dir_ / "pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string socket_path = dir_ / "sock.md";
  // A bound Unix socket leaves a socket file at its path, which is the special file under test.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf cuts a path that is too long for sun_path instead of overflowing it.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // In a child with a hang guard: a read that blocked would never come back.
  const ChildOutcome outcome = run_in_child({.hang_guard_seconds = 20}, [&] {
    std::string out;
    // A FIFO with no writer and /dev/zero would hang or never end if read; all four must be
    // refused before any read, each with the same text.
    for (const std::string& path : {fifo, socket_path, std::string("/dev/zero"), std::string("/dev/null")}) {
      out += to_json_text(record("read_text_file", {{"path", path}})) + "\n";
    }
    return out;
  });
  ::close(sock);
  const std::string refused = to_json_text(failure("不是普通文件，无法打开")) + "\n";
  // One identical refusal line for each of the four paths, in order.
  EXPECT_EQ(outcome.output, refused + refused + refused + refused);
}

TEST_F(TextFilesTest, AFileOverTheSizeLimitIsRefusedWithAClearText) {
  const std::string big = dir_ / "big.md";
  // ftruncate makes a sparse file, so the size check is tested without filling the disk.
  const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 16ll * 1024 * 1024 + 1), 0);  // sparse: takes no room
  ::close(fd);
  // One byte over 16 MiB (16,777,217 bytes) is refused before reading.
  EXPECT_EQ(record("read_text_file", {{"path", big}}), failure("文件过大（超过 16 MiB），无法打开"));
  // Exactly at the limit is still read.
  ASSERT_EQ(::truncate(big.c_str(), 16ll * 1024 * 1024), 0);
  // At exactly 16,777,216 bytes the read succeeds; only "ok" is checked, so 16 MiB of NULs is
  // never compared or printed.
  EXPECT_EQ(record("read_text_file", {{"path", big}}).value("ok", false), true);
}

TEST_F(TextFilesTest, LinksAreFollowedWhenReading) {
  write_bytes(dir_ / "target.md", "t\r\n");
  // The relative target resolves against the link's folder.
  ASSERT_EQ(::symlink("target.md", (dir_ / "link.md").c_str()), 0);
  // The record names the link's path, not its target's.
  EXPECT_EQ(record("read_text_file", {{"path", dir_ / "link.md"}}), success(dir_ / "link.md", "t\n", "\r\n"));
}

// --- a save never destroys the old file ----------------------------------------

TEST_F(TextFilesTest, AFailedSaveLeavesTheOldBytesAndNoTemporaryFile) {
  const std::string path = dir_ / "keep.md";
  write_bytes(path, "the old text");
  const std::string big(64 * 1024, 'x');
  // The size limit makes the system refuse the write halfway, as a full disk would.
  const ChildOutcome outcome = run_in_child({.file_size_limit = 4096}, [&] {
    // The 64 KiB content runs past the 4096-byte file size limit in the child, so the system stops
    // the write partway with error 27.
    return to_json_text(record("write_text_file", {{"path", path}, {"content", big}, {"eol", "\n"}}));
  });
  EXPECT_EQ(outcome.output, to_json_text(failure("File too large (os error 27)")));
  EXPECT_EQ(read_bytes(path), "the old text");
  std::vector<std::string> names;
  // The folder listing must hold only keep.md: a temporary file from the failed attempt would show
  // up here.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"keep.md"});
}

TEST_F(TextFilesTest, ASaveReplacesTheFileButKeepsItsPermissionsAndOwner) {
  const std::string path = dir_ / "mode.md";
  write_bytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // The owner is changed, so the check below shows the replacement keeps the old owner rather than
  // taking the writer's.
  give_to_nobody(path);
  struct stat before {};
  ::stat(path.c_str(), &before);

  record("write_text_file", {{"path", path}, {"content", "new"}, {"eol", "\n"}});
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(read_bytes(path), "new");
  // A new inode shows that a new file was renamed over the old one, yet mode and owner carry over.
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place instead of replaced";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(TextFilesTest, ANewFileGetsThePermissionsTheUmaskAsksFor) {
  // Umask 027 applied to a create mode of 0666 gives 0640; the old mask is restored before any
  // assertion can end the test early.
  const mode_t old_mask = ::umask(027);
  record("write_text_file", {{"path", dir_ / "fresh.md"}, {"content", "x"}, {"eol", "\n"}});
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "fresh.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TextFilesTest, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  write_bytes(dir_ / "real.md", "old");
  ASSERT_EQ(::symlink("real.md", (dir_ / "link.md").c_str()), 0);
  // Writing through the link answers the link's path and replaces only the target.
  EXPECT_EQ(record("write_text_file", {{"path", dir_ / "link.md"}, {"content", "new"}, {"eol", "\n"}}),
            success(dir_ / "link.md", "", "\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.md"));
  EXPECT_EQ(read_bytes(dir_ / "real.md"), "new");
}

TEST_F(TextFilesTest, AFileWithSeveralHardLinksIsWrittenInPlace) {
  write_bytes(dir_ / "one.md", "old");
  ASSERT_EQ(::link((dir_ / "one.md").c_str(), (dir_ / "two.md").c_str()), 0);
  const ino_t inode = inode_of(dir_ / "one.md");
  // With two names on one inode the file is written in place, so the inode stays the same and the
  // other name sees the new bytes.
  record("write_text_file", {{"path", dir_ / "one.md"}, {"content", "new"}, {"eol", "\n"}});
  EXPECT_EQ(inode_of(dir_ / "one.md"), inode);
  EXPECT_EQ(read_bytes(dir_ / "two.md"), "new");
}

TEST_F(TextFilesTest, AnInPlaceSaveWithCrLfIsCutExactlyAfterItsLastByte) {
  // Written in place (a second hard link) and then cut to the length counted beforehand:
  // every LF that becomes CR LF must be counted, no more and no fewer.
  std::string many, many_crlf;
  // 5,000 lines make the counted length large, so a single miscounted LF would change the result.
  for (int i = 0; i < 5000; ++i) {
    many += "line " + std::to_string(i) + "\n";
    many_crlf += "line " + std::to_string(i) + "\r\n";
  }
  struct Case {
    std::string content, bytes;
    bool bom = false;
  };
  // With the mark, "x\n" becomes three mark bytes, "x" and CR LF: six bytes in all.
  const std::vector<Case> cases = {
      {"", ""},
      {"a", "a"},
      {"\n", "\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"中\nb\nc", "中\r\nb\r\nc"},
      {"x\n", "\xEF\xBB\xBFx\r\n", true},
      {many + "end", many_crlf + "end"},
  };
  const std::string path = dir_ / "one.md";
  // The second name is linked once, before the loop, and every case then goes through the in-place
  // path.
  write_bytes(path, "");
  ASSERT_EQ(::link(path.c_str(), (dir_ / "two.md").c_str()), 0);
  for (const Case& c : cases) {
    // 202 old bytes, longer than every case but the last, so a length counted too long leaves old
    // bytes and one counted too short cuts new ones; "\n\n" must end at 4 bytes, not 2.
    write_bytes(path, std::string(100, 'o') + "\r\n" + std::string(100, 'o'));  // longer than most
    record("write_text_file", {{"path", path}, {"content", c.content}, {"eol", "\r\n"}, {"bom", c.bom}});
    // Reading through the other name checks the same inode that was written in place.
    EXPECT_TRUE(read_bytes(dir_ / "two.md") == c.bytes) << ::testing::PrintToString(c.content.substr(0, 20));
  }
}

// --- as an ordinary user ---------------------------------------------------------

class TextFilesAsUserTest : public CommandTest {
 protected:
  // Opens the test folder to others, so the child running as nobody can reach files inside it.
  void SetUp() override { ::chmod(dir_.path().c_str(), 0755); }

  // Runs `body` as "nobody"; skips the test when that is impossible.
  std::string as_user(const std::function<std::string()>& body) {
    // outcome.ran is false when the child could not switch user; "skip" cannot be confused with
    // real output, which is JSON text.
    const ChildOutcome outcome = run_in_child({.as_ordinary_user = true}, body);
    if (!outcome.ran) return "skip";
    return outcome.output;
  }
};

TEST_F(TextFilesAsUserTest, AFileTheUserMayNotReadFailsWithTheSystemsText) {
  write_bytes(dir_ / "secret.md", "s");
  ::chmod((dir_ / "secret.md").c_str(), 0000);
  const std::string out = as_user([&] { return to_json_text(record("read_text_file", {{"path", dir_ / "secret.md"}})); });
  if (out == "skip") GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(out, to_json_text(failure("Permission denied (os error 13)")));
}

TEST_F(TextFilesAsUserTest, ALaunchFileTheUserMayNotReadTravelsWithoutARecord) {
  write_bytes(dir_ / "secret.md", "s");
  ::chmod((dir_ / "secret.md").c_str(), 0000);
  // When the launch file cannot be read, the facts hold only launchFile and launchPath, with no
  // launchRecord; the whole object is compared.
  const std::string out = as_user([&] { return to_json_text(launch_file_facts_for(WindowRef{"main"}, {"prog", dir_ / "secret.md"})); });
  if (out == "skip") GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(out, to_json_text(Json{{"launchFile", true}, {"launchPath", dir_ / "secret.md"}}));
}

TEST_F(TextFilesAsUserTest, AReadOnlyFileFailsAndStaysUntouchedEvenInAWritableFolder) {
  const std::string folder = dir_ / "open";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ::chmod(folder.c_str(), 0777);
  const std::string path = folder + "/ro.md";
  write_bytes(path, "old");
  ::chmod(path.c_str(), 0444);
  give_to_nobody(path);
  const std::string out = as_user([&] {
    return to_json_text(record("write_text_file", {{"path", path}, {"content", "new"}, {"eol", "\n"}}));
  });
  if (out == "skip") GTEST_SKIP() << "cannot run as an ordinary user";
  // The folder is writable by all, so a temporary file and rename would succeed; the refusal shows
  // that the write respects the file's own read-only mode.
  EXPECT_EQ(out, to_json_text(failure("Permission denied (os error 13)")));
  EXPECT_EQ(read_bytes(path), "old");
}

TEST_F(TextFilesAsUserTest, AFolderWithoutRoomForATemporaryFileIsWrittenInPlace) {
  const std::string folder = dir_ / "closed";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/w.md";
  write_bytes(path, "old text");
  ::chmod(path.c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  const ino_t inode = inode_of(path);
  const std::string out = as_user([&] {
    return to_json_text(record("write_text_file", {{"path", path}, {"content", "new"}, {"eol", "\r\n"}}));
  });
  if (out == "skip") GTEST_SKIP() << "cannot run as an ordinary user";
  // "new" has no LF, so CR LF changes no byte; it is shorter than "old text", so the in-place
  // write must also cut off the tail.
  EXPECT_EQ(out, to_json_text(success(path, "", "\r\n")));
  EXPECT_EQ(read_bytes(path), "new");
  EXPECT_EQ(inode_of(path), inode);
}

}  // namespace
}  // namespace norvane::testing
