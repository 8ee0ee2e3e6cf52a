// What the framework's file helpers count as a file.
#include "framework/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace norvane {
namespace {

TEST(PathIsFile, OnlyRegularFilesCount) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent test runs from sharing one folder.
  const fs::path dir = fs::temp_directory_path() / ("norvane-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.md") << "x";
  ::mkfifo((dir / "pipe").c_str(), 0600);
  fs::create_symlink(dir / "a.md", dir / "link.md");
  fs::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_TRUE(path_is_file((dir / "a.md").string()));
  // A link to a regular file counts, so links are followed; folders, FIFOs, dangling links and the
  // empty path do not count.
  EXPECT_TRUE(path_is_file((dir / "link.md").string()));
  EXPECT_FALSE(path_is_file(dir.string()));
  EXPECT_FALSE(path_is_file((dir / "pipe").string()));
  EXPECT_FALSE(path_is_file((dir / "dangling").string()));
  // /dev/null is a character device, not a regular file.
  EXPECT_FALSE(path_is_file("/dev/null"));
  EXPECT_FALSE(path_is_file(""));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace norvane
