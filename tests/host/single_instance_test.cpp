// The single-instance guard holds in every case: a link, a folder or a socket
// squatting where its files go, a missing runtime folder, and clients that are
// slow to hand over.
#include "command_test_support.hpp"
#include "framework/posix/handover_server.hpp"
#include "framework/posix/instance_claim.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <condition_variable>
#include <mutex>

namespace norvane::testing {
namespace {

using instance::Claim;

// Each test gets its own runtime folder, exported as XDG_RUNTIME_DIR, and an id carrying the
// process id, so concurrent runs use separate lock and socket names.
class InstanceClaimTest : public ::testing::Test {
 protected:
  InstanceClaimTest() : id_("norvane-test-" + std::to_string(::getpid())) {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The previous value is kept for the destructor. The scratch folder is then made 0700, since a
    // folder others can write is rejected, as a later test shows.
    if (old) old_runtime_ = old;
    ::chmod(runtime_.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  // Lock descriptors are closed and the fallback folder is removed, because the fallback test
  // creates it under /tmp outside the scratch folder.
  ~InstanceClaimTest() override {
    if (old_runtime_) ::setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    for (int fd : held_) ::close(fd);
    std::error_code ec;
    std::filesystem::remove_all(own_tmp_folder(), ec);
  }

  // Open lock descriptors are kept in held_ so each claim stays held for the rest of the test.
  // Reports are collected for inspection.
  Claim claim() {
    Claim c = instance::claim(id_, [this](const std::string& text) { reports_.push_back(text); });
    if (c.lock_fd >= 0) held_.push_back(c.lock_fd);
    return c;
  }
  // Fallback folder for a missing or shared runtime folder: /tmp/<id>-<euid>.
  std::string own_tmp_folder() const { return "/tmp/" + id_ + "-" + std::to_string(::geteuid()); }
  std::string lock_path() const { return runtime_ / (id_ + ".lock"); }

  std::string id_;
  ScratchFolder runtime_;
  std::optional<std::string> old_runtime_;
  std::vector<std::string> reports_;
  std::vector<int> held_;
};

// Even within one process, the second claim finds the lock held and gets the first one's socket
// path. A normal runtime folder produces no report.
TEST_F(InstanceClaimTest, OneLaunchRunsAndTheNextIsToldWhereToHandOver) {
  const Claim first = claim();
  const Claim second = claim();
  EXPECT_EQ(first.role, Claim::Role::Primary);
  EXPECT_EQ(second.role, Claim::Role::Secondary);
  EXPECT_EQ(second.socket_path, first.socket_path);
  EXPECT_EQ(first.folder, runtime_.path());
  EXPECT_TRUE(reports_.empty());
}

// A symlink to a victim file, or a non-empty folder, at the lock path is replaced by a regular
// file and leaves the victim untouched. A report mentions "replacing it".
TEST_F(InstanceClaimTest, ALinkOrAFolderInTheLocksPlaceIsReplacedNeverFollowed) {
  const std::string victim = runtime_ / "victim.txt";
  for (const std::string kind : {"link", "folder"}) {
    SCOPED_TRACE(kind);
    write_bytes(victim, "precious");
    if (kind == "link") {
      ASSERT_EQ(::symlink(victim.c_str(), lock_path().c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(lock_path().c_str(), 0700), 0);
      write_bytes(lock_path() + "/inside", "x");
    }
    reports_.clear();
    const Claim first = claim();
    EXPECT_EQ(first.role, Claim::Role::Primary);
    // A second claim being Secondary shows that the replacement lock really excludes others.
    EXPECT_EQ(claim().role, Claim::Role::Secondary) << "the promise holds";
    EXPECT_EQ(read_bytes(victim), "precious");
    struct stat st {};
    ASSERT_EQ(::lstat(lock_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_FALSE(reports_.empty());
    EXPECT_NE(reports_[0].find("replacing it"), std::string::npos) << reports_[0];
    // Closing the descriptors releases the lock, and unlinking resets the path for the next kind.
    for (int fd : held_) ::close(fd);
    held_.clear();
    ::unlink(lock_path().c_str());
  }
}

// For a runtime folder that does not exist, or one that is mode 0777, the claim moves to the /tmp
// fallback. It creates that folder as 0700 and names the rejected path in its report.
TEST_F(InstanceClaimTest, AMissingOrSharedRuntimeFolderFallsBackToACheckedFolderOfOurOwn) {
  const std::string missing = runtime_ / "gone";
  const std::string shared = runtime_ / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ::chmod(shared.c_str(), 0777);
  for (const std::string& runtime : {missing, shared}) {
    SCOPED_TRACE(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    reports_.clear();
    const Claim first = claim();
    EXPECT_EQ(first.role, Claim::Role::Primary);
    EXPECT_EQ(first.folder, own_tmp_folder());
    EXPECT_EQ(claim().role, Claim::Role::Secondary) << "the promise holds";
    ASSERT_FALSE(reports_.empty());
    EXPECT_NE(reports_[0].find(runtime), std::string::npos) << reports_[0];
    struct stat st {};
    ASSERT_EQ(::lstat(own_tmp_folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (int fd : held_) ::close(fd);
    held_.clear();
  }
}

TEST_F(InstanceClaimTest, WhatSquatsOnTheSocketPathIsClearedForTheListener) {
  const std::string path = runtime_ / "x.sock";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  write_bytes(path + "/inside", "x");
  // A non-empty folder at the socket path is cleared with one report, after which a server can
  // bind there.
  EXPECT_TRUE(instance::clear_socket_path(path, [this](const std::string& t) { reports_.push_back(t); }));
  std::string error;
  auto server = handover::Server::start(path, [](handover::Message) {}, error);
  EXPECT_TRUE(server) << error;
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("taken by something else"), std::string::npos);
}

// --- hand-overs ------------------------------------------------------------------

int connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // No terminating zero is copied, so the path must fit in sun_path with room for the zero left by
  // value-initialising addr.
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  // On failure the socket is closed and -1 returned, so callers only test the sign.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One client connects and sends nothing, another sends two bytes of an unfinished message. A
// complete launch made after both must still be acknowledged and delivered.
TEST(HandoverServer, SilentAndTricklingClientsDoNotHoldUpALaterLaunch) {
  ScratchFolder dir;
  const std::string path = dir / "s.sock";
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<handover::Message> delivered;
  std::string error;
  auto server = handover::Server::start(path, [&](handover::Message m) {
    std::lock_guard lock(mutex);
    delivered.push_back(std::move(m));
    arrived.notify_all();
  }, error);
  ASSERT_TRUE(server) << error;

  const int silent = connect_to(path);
  const int trickling = connect_to(path);
  ASSERT_GE(silent, 0);
  ASSERT_GE(trickling, 0);
  ASSERT_EQ(::write(trickling, "NV", 2), 2);

  // Far less than a slow client's deadline would be if the server waited for it.
  const int launch = connect_to(path);
  ASSERT_GE(launch, 0);
  // The launch waits at most one second for its acknowledgement.
  const timeval patience{1, 0};
  ::setsockopt(launch, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const std::string message = handover::encode({{"/usr/bin/norvane-markdown", "/tmp/a.md"}, "/home/x"});
  ASSERT_EQ(::write(launch, message.data(), message.size()), static_cast<ssize_t>(message.size()));
  ::shutdown(launch, SHUT_WR);
  char ack = 0;
  EXPECT_EQ(::read(launch, &ack, 1), 1) << "the launch was not acknowledged while others were slow";
  EXPECT_EQ(ack, '1');
  {
    std::unique_lock lock(mutex);
    // Delivery is awaited for up to five seconds under the mutex, since the callback may run on
    // another thread.
    arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !delivered.empty(); });
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].args, (std::vector<std::string>{"/usr/bin/norvane-markdown", "/tmp/a.md"}));
    EXPECT_EQ(delivered[0].cwd, "/home/x");
  }

  // A slow client is dropped at its own deadline, unacknowledged.
  const timeval long_patience{static_cast<time_t>(handover::kClientDeadline.count() / 1000 + 5), 0};
  ::setsockopt(silent, SOL_SOCKET, SO_RCVTIMEO, &long_patience, sizeof long_patience);
  // The read timeout is set to kClientDeadline, converted from milliseconds to seconds, plus five.
  // A return of 0 therefore shows the server itself closed the silent client with no
  // acknowledgement byte.
  EXPECT_EQ(::read(silent, &ack, 1), 0);
  for (int fd : {silent, trickling, launch}) ::close(fd);
}

}  // namespace
}  // namespace norvane::testing
