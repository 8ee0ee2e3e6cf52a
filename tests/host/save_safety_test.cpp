// A save never costs the old file: a full disk during an in-place save, a save
// killed half-way, and the extended attributes and access-control lists that a
// replaced file must keep.
#include "app/commands/text_files.hpp"
#include "command_test_support.hpp"

#include <sys/mount.h>
#include <sys/xattr.h>

#include <chrono>
#include <thread>

namespace norvane::testing {
namespace {

Json failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes filler until the file system is full.
void fill_up(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

// A small file system of its own (a 1 MiB tmpfs), so that a test can fill it up.
class SmallDiskTest : public CommandTest {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0755);
    disk_ = dir_ / "disk";
    ASSERT_EQ(::mkdir(disk_.c_str(), 0777), 0);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0777") != 0) {
      GTEST_SKIP() << "mounting a small tmpfs is not allowed here (" << std::strerror(errno)
                   << "); run as root to test saves on a full disk";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  std::string disk_;
  bool mounted_ = false;
};

// Each way a save goes in place: the old 240 KB survive a disk too full for the new text.
TEST_F(SmallDiskTest, AnInPlaceSaveOnAFullDiskKeepsTheOldBytes) {
  struct Case {
    const char* name;
    bool as_user;  // run as "nobody"
    std::function<void(const std::string& folder, const std::string& path)> arrange;
  };
  const std::vector<Case> cases = {
      {"a file with two hard links", false,
       [](const std::string& folder, const std::string& path) {
         ASSERT_EQ(::link(path.c_str(), (folder + "/twin.md").c_str()), 0);
       }},
      {"a file in a folder the user cannot write", true,
       [](const std::string& folder, const std::string& path) {
         give_to_nobody(path);
         ::chmod(folder.c_str(), 0555);
       }},
      {"a file owned by someone else", true,
       [](const std::string& folder, const std::string& path) {
         ::chmod(path.c_str(), 0666);
         ::chmod(folder.c_str(), 0777);
       }},
  };
  const std::string old_text(240 * 1024, 'o');
  const std::string new_text(600 * 1024, 'n');
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = disk_ + "/case" + std::to_string(index++);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/doc.md";
    write_bytes(path, old_text);
    c.arrange(folder, path);
    fill_up(disk_ + "/filler");
    const auto before = names_in(folder);

    const auto save = [&] {
      return to_json_text(record("write_text_file", {{"path", path}, {"content", new_text}, {"eol", "\n"}}));
    };
    const ChildOutcome outcome = run_in_child({.as_ordinary_user = c.as_user}, save);
    if (!outcome.ran) GTEST_SKIP() << "cannot run as an ordinary user";
    EXPECT_EQ(outcome.output, to_json_text(failure("No space left on device (os error 28)")));
    EXPECT_TRUE(read_bytes(path) == old_text) << "the old file was changed";
    EXPECT_EQ(names_in(folder), before);
    ::chmod(folder.c_str(), 0777);
    ::unlink((disk_ + "/filler").c_str());
  }
}

// A write error after the room was found (here the file-size limit) puts the old bytes back.
TEST_F(CommandTest, AnInPlaceSaveThatFailsHalfWayPutsTheOldBytesBack) {
  const std::string path = dir_ / "one.md";
  const std::string old_text = "the old text, which must come back whole";
  write_bytes(path, old_text);
  ASSERT_EQ(::link(path.c_str(), (dir_ / "two.md").c_str()), 0);
  const std::string big(64 * 1024, 'x');
  const ChildOutcome outcome = run_in_child({.file_size_limit = 4096}, [&] {
    return to_json_text(record("write_text_file", {{"path", path}, {"content", big}, {"eol", "\n"}}));
  });
  EXPECT_EQ(outcome.output, to_json_text(failure("File too large (os error 27)")));
  EXPECT_EQ(read_bytes(path), old_text);
  EXPECT_EQ(read_bytes(dir_ / "two.md"), old_text);
}

// Saves of a large document killed at many moments: the file holds the old or the
// new text, never a mix, and nothing unfinished is left beside it. (Between naming
// the finished new file and renaming it, a kill can leave it complete; the next save
// removes it.)
TEST_F(CommandTest, ASaveKilledAtAnyMomentLeavesNoHiddenFileBehind) {
  const std::string path = dir_ / "big.md";
  const std::string old_text(8 << 20, 'a');
  const std::string new_text(8 << 20, 'b');
  write_bytes(path, old_text);
  for (int round = 0; round < 16; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) (void)write_text_with_eol(path, new_text, "\n");
    }
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + round * 5));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (const std::string& name : names_in(dir_.path())) {
      const std::string bytes = read_bytes(dir_ / name);
      if (name == "big.md") EXPECT_TRUE(bytes == old_text || bytes == new_text) << "round " << round << ": a mixed file";
      else EXPECT_TRUE(bytes == new_text) << "round " << round << ": an unfinished " << name;
    }
  }
  (void)write_text_with_eol(path, "last", "\n");
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"big.md"});
}

// --- extended attributes and access-control lists ------------------------------

// The raw form of an access-control list as the system stores it in an attribute.
std::string acl_bytes(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string out;
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(2, 4);  // version
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return out;
}

constexpr std::uint32_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

std::optional<std::string> attribute(const std::string& path, const char* name) {
  char buffer[1024];
  const ssize_t n = ::getxattr(path.c_str(), name, buffer, sizeof buffer);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

TEST_F(CommandTest, AReplacedFileKeepsItsAttributesAndAccessList) {
  const std::string path = dir_ / "tagged.md";
  write_bytes(path, "old");
  const std::string acl = acl_bytes({{kUserObj, 6, kNoId}, {kUser, 4, 65534}, {kGroupObj, 4, kNoId},
                                     {kMask, 4, kNoId}, {kOther, 0, kNoId}});
  if (::setxattr(path.c_str(), "user.norvane.note", "keep me", 7, 0) != 0 ||
      ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system stores no attributes or access lists: " << std::strerror(errno);
  }
  // The folder's default list would be inherited by any new file; the old one has its own.
  const std::string inherited = acl_bytes({{kUserObj, 7, kNoId}, {kGroupObj, 7, kNoId}, {kOther, 7, kNoId}});
  ASSERT_EQ(::setxattr(dir_.path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
  const ino_t inode = inode_of(path);
  struct stat before {};
  ::stat(path.c_str(), &before);

  record("write_text_file", {{"path", path}, {"content", "new"}, {"eol", "\n"}});
  EXPECT_EQ(read_bytes(path), "new");
  EXPECT_NE(inode_of(path), inode) << "expected a replacement, not an in-place write";
  EXPECT_EQ(attribute(path, "user.norvane.note"), "keep me");
  EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(attribute(path, "system.posix_acl_default"), std::nullopt);
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
}

TEST_F(CommandTest, AFileWithoutAttributesDoesNotGainTheFoldersInheritedOnes) {
  const std::string path = dir_ / "plain.md";
  write_bytes(path, "old");
  const std::string inherited = acl_bytes({{kUserObj, 7, kNoId}, {kUser, 7, 65534}, {kGroupObj, 7, kNoId},
                                           {kMask, 7, kNoId}, {kOther, 7, kNoId}});
  if (::setxattr(dir_.path().c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0) {
    GTEST_SKIP() << "this file system stores no access lists: " << std::strerror(errno);
  }
  ::chmod(path.c_str(), 0600);
  record("write_text_file", {{"path", path}, {"content", "new"}, {"eol", "\n"}});
  EXPECT_EQ(attribute(path, "system.posix_acl_access"), std::nullopt);
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace norvane::testing
