// Times read_text_file, save_file and read_dir through the command path (the page's
// message read, the command run, its answer turned into what the page gets; a document's
// text travels beside the JSON both ways, as between the program's page and host)
// next to the plain cost of the same bytes: `cat FILE > /dev/null`, `cat FILE > OTHER`
// and `ls -f FOLDER`. Usage: bench_files [scratch folder]   (default: $TMPDIR or /tmp)
#include "app/commands/dispatcher.hpp"
#include "fake_platform.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using norvane::App;
using norvane::Answer;
using norvane::Json;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `sh -c script` and answers how long it took.
double time_shell(const std::string& script) {
  const auto start = Clock::now();
  pid_t pid = 0;
  const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds_since(start);
}

// A document of about `bytes` bytes: lines of prose, some of it Chinese, with `eol`.
std::string make_document(std::size_t bytes, const std::string& eol) {
  static const char* lines[] = {
      "# A heading for this part of the document",
      "Plain prose that goes on for a while, with *emphasis* and `code` in it.",
      "中文段落：编辑器把每个文档保存为磁盘上的纯文本。",
      "- a list item with a [link](https://example.org/page?x=1)",
      "",
      "| a | b | c |",
  };
  std::string text;
  text.reserve(bytes + 128);
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += lines[i % 6];
    text += eol;
  }
  return text;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Bench {
  std::shared_ptr<norvane::testing::FakePlatform::Log> log = std::make_shared<norvane::testing::FakePlatform::Log>();
  std::unique_ptr<App> app;

  Bench() {
    log->windows = {"main"};
    // Timed as one call: the background part runs at once, on this thread.
    log->background = norvane::testing::FakePlatform::Log::Background::AtOnce;
    app = norvane::testing::make_test_app(log, norvane::command_dispatcher);
  }

  struct Timing {
    double total = 0;    // the whole command path
    double command = 0;  // of it: the command itself (arguments read, body, record built)
    double answer = 0;   // of it: the answer turned into JSON text for the page
  };

  // One call as the page makes it: the argument `long_arg` (a document's text) travels
  // beside the message's JSON. The message is made beforehand (that is the page's work);
  // the path reads it, runs the command and writes the answer as the page takes it apart.
  Timing time_call(const std::string& command, const Json& args, const char* long_arg = nullptr) {
    Timing t;
    // The token first, as the page's own API writes it: only such a message is trusted.
    Json head = {{"token", app->page_token()}, {"cmd", command}, {"args", args}};
    std::vector<std::string> long_texts;
    if (long_arg != nullptr) {
      long_texts.push_back(args.at(long_arg).get<std::string>());
      head["args"][long_arg] = nullptr;
      head["longTexts"] = Json::array({Json::array({norvane::member_place(long_arg)})});
    }
    const std::string message = norvane::to_json_text(head);
    std::string envelope;
    norvane::LongTexts beside;
    auto start = Clock::now();
    app->page_message(
        norvane::WindowRef{"main"}, true, message,
        [&](Answer a) { envelope = norvane::answer_envelope(std::move(a), beside); }, std::move(long_texts));
    t.total = seconds_since(start);
    if (envelope.rfind("{\"ok\":true,\"value\":{\"ok\":true", 0) != 0) {
      std::fprintf(stderr, "%s failed: %.200s\n", command.c_str(), envelope.c_str());
      std::exit(1);
    }

    // The same call in parts: the command on its own, then the answer's text.
    Answer answer = Answer::value_of(nullptr);
    norvane::Invocation inv(command, args, norvane::WindowRef{"main"}, *app,
                            [&](Answer a) { answer = std::move(a); });
    start = Clock::now();
    norvane::command_dispatcher(inv);
    t.command = seconds_since(start);
    start = Clock::now();
    envelope = norvane::answer_envelope(std::move(answer), beside);
    t.answer = seconds_since(start);
    return t;
  }
};

Bench::Timing median(const std::vector<Bench::Timing>& runs) {
  std::vector<double> total, command, answer;
  for (const auto& r : runs) {
    total.push_back(r.total);
    command.push_back(r.command);
    answer.push_back(r.answer);
  }
  return {median(total), median(command), median(answer)};
}

void report(const std::string& what, const Bench::Timing& t, double plain, const char* plain_what) {
  std::printf("  %-26s %8.1f ms (command %7.1f, answer text %7.1f)   %-20s %7.1f ms   x%.1f\n", what.c_str(),
              t.total * 1e3, t.command * 1e3, t.answer * 1e3, plain_what, plain * 1e3, t.total / plain);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = argc > 1 ? argv[1] : (tmp ? tmp : "/tmp");
  std::string folder = base + "/norvane-bench-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  Bench bench;

  std::printf("Median of several runs, page cache warm. The command path: the page's message read,\n"
              "the command run, its answer written for the page. save_file flushes the file to disk.\n");
  // 16 MB: just under the largest file the host reads (16 MiB).
  for (const std::size_t mb : {1, 10, 16}) {
    for (const std::string eol : {"\n", "\r\n"}) {
      const std::string path = folder + "/doc.md", copy = folder + "/copy.md";
      const std::string doc = make_document(mb * 1000 * 1000, eol);
      write_file(path, doc);
      const int runs = mb > 10 ? 7 : 11;
      const std::string label = std::to_string(mb) + " MB " + (eol == "\n" ? "LF" : "CRLF");

      std::vector<double> plain_read, plain_write, plain_sync;
      std::vector<Bench::Timing> read, save;
      bench.time_call("read_text_file", {{"path", path}});  // warm-up
      for (int i = 0; i < runs; ++i) {
        plain_read.push_back(time_shell("cat '" + path + "' > /dev/null"));
        read.push_back(bench.time_call("read_text_file", {{"path", path}}));
      }
      report("read_text_file " + label, median(read), median(plain_read), "cat > /dev/null");

      const Json args = {{"content", make_document(mb * 1000 * 1000, "\n")}, {"saveAs", false}, {"eol", eol},
                         {"currentPath", path}};
      for (int i = 0; i < runs; ++i) {
        plain_write.push_back(time_shell("cat '" + path + "' > '" + copy + "'"));
        plain_sync.push_back(time_shell("cat '" + path + "' > '" + copy + "' && sync '" + copy + "'"));
        save.push_back(bench.time_call("save_file", args, "content"));
      }
      report("save_file " + label, median(save), median(plain_write), "cat > file");
      report("", median(save), median(plain_sync), "cat > file; sync");
    }
  }

  std::printf("Folder of 10,000 entries (9,000 documents, 500 other files, 500 sub-folders)\n");
  const std::string many = folder + "/many";
  std::filesystem::create_directory(many);
  for (int i = 0; i < 10000; ++i) {
    const std::string name = many + "/" + (i % 20 == 0 ? "Folder " : i % 20 == 1 ? "other " : "Note ") +
                             std::to_string(i * 7919 % 10007);
    if (i % 20 == 0) {
      std::filesystem::create_directory(name);
    } else {
      write_file(name + (i % 20 == 1 ? ".png" : i % 3 ? ".md" : ".TXT"), "");
    }
  }
  std::vector<double> plain_list;
  std::vector<Bench::Timing> list;
  bench.time_call("read_dir", {{"path", many}});
  for (int i = 0; i < 21; ++i) {
    plain_list.push_back(time_shell("ls -f '" + many + "' > /dev/null"));
    list.push_back(bench.time_call("read_dir", {{"path", many}}));
  }
  report("read_dir 10,000 entries", median(list), median(plain_list), "ls -f > /dev/null");

  std::filesystem::remove_all(folder);
  return 0;
}
