/*
 * Tests PageFiles, which maps request addresses to files embedded by path, stored
 * brotli-compressed or as plain bytes. Table compresses each content and keeps the compressed
 * buffers alive for the EmbeddedFile entries that point into them, and sample_files builds a
 * shared set. resolve is checked to return a key, a content type and the embedded bytes as stored.
 * serve returns decompressed bytes, and addresses that match no file fall back to "/index.html".
 */
#include "framework/page_files.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace norvane {
namespace {

// Keeps compressed copies alive for the table that points into them.
struct Table {
  std::vector<std::unique_ptr<std::string>> blobs;
  std::map<std::string, EmbeddedFile> files;

  void add(const std::string& key, const std::string& content) {
    // The buffer is sized to brotli's worst case plus 16 bytes of slack. size goes in as the
    // capacity and comes back as the compressed length, which resize then keeps.
    auto packed = std::make_unique<std::string>(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    std::size_t size = packed->size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, content.size(),
                          reinterpret_cast<const uint8_t*>(content.data()), &size,
                          reinterpret_cast<uint8_t*>(packed->data()));
    packed->resize(size);
    // The entry holds a pointer into the buffer, the compressed length and the original length. An
    // entry whose fourth member is false, as in the plain table below, is returned as stored.
    files[key] = {reinterpret_cast<const uint8_t*>(packed->data()), packed->size(), content.size()};
    // Holding each string through a unique_ptr keeps its data at a fixed address when the vector
    // grows, so the pointers held in files stay valid.
    blobs.push_back(std::move(packed));
  }
};

PageFiles sample_files(Table& t) {
  t.add("/index.html", "<!doctype html>markup");
  t.add("/style.css", "body{}");
  t.add("/app.js", "// app");
  t.add("/docs.html", "docs");
  t.add("/guide/index.html", "guide");
  t.add("/中文.js", "// chinese");
  return PageFiles(t.files);
}

// A web view that decodes brotli itself is handed the embedded bytes as they are.
TEST(PageFiles, ResolvesToTheEmbeddedBytesWithoutDecoding) {
  Table t;
  const PageFiles files = sample_files(t);
  const auto found = files.resolve("/guide/?x");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->key, "/guide/index.html");
  EXPECT_EQ(found->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(found->file->data, t.files.at("/guide/index.html").data);
  // An unknown address resolves to "/index.html" rather than to nothing. Only an empty table
  // yields no result.
  EXPECT_EQ(files.resolve("/nope")->key, "/index.html");
  EXPECT_FALSE(PageFiles().resolve("/index.html"));

  const std::string stored = "kept as it is";
  const PageFiles plain({{"/a.js", {reinterpret_cast<const uint8_t*>(stored.data()), stored.size(), stored.size(), false}}});
  EXPECT_EQ(plain.get("/a.js"), stored);
}

TEST(PageFiles, ResolvesRequestAddressesToFiles) {
  Table t;
  const PageFiles files = sample_files(t);
  const struct {
    const char* request;
    const char* key;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index", "/index.html"},
      {"/style.css", "/style.css"},
      {"/style.css?v=2#top", "/style.css"},
      {"/app.js/", "/app.js"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/nope/x?y#z", "/index.html"},
      {"/%E4%B8%AD%E6%96%87.js", "/中文.js"},
      {"/%ZZ", "/index.html"},
      {"/%FF", "/index.html"},
  };
  // A query and a fragment are cut off and a trailing slash is dropped. A bare name tries ".html"
  // and then "/index.html". Percent escapes are decoded as UTF-8, and an escape such as "%ZZ", or
  // one that decodes to a path matching no file such as "%FF", falls back to the index.
  for (const auto& c : cases) {
    EXPECT_EQ(files.serve(c.request).key, c.key) << c.request;
  }
}

TEST(PageFiles, ServesDecompressedBytesWithTheirKindsContentType) {
  Table t;
  const PageFiles files = sample_files(t);
  const ServedFile css = files.serve("/style.css");
  EXPECT_EQ(css.bytes, "body{}");
  EXPECT_EQ(css.content_type, "text/css; charset=utf-8");
  EXPECT_EQ(files.serve("/x").content_type, "text/html; charset=utf-8");
  EXPECT_EQ(files.serve("/app.js").content_type, "text/javascript; charset=utf-8");
}

TEST(PageFiles, PercentDecodingReplacesInvalidUtf8) {
  // The invalid byte 0xFF becomes U+FFFD, whose UTF-8 bytes are EF BF BD, and the rest of the path
  // is kept.
  EXPECT_EQ(PageFiles::key_for("/a%FFb"), "/a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace norvane
