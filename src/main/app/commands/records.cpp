#include "app/commands/records.hpp"

#include "framework/json.hpp"
#include "framework/utf8.hpp"

#include <cstdio>

namespace norvane {
namespace {

void append_escaped(std::string& out, std::string_view valid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto c = static_cast<unsigned char>(valid[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(valid, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(valid, plain_from, valid.size() - plain_from);
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  if (utf8::is_valid(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, valid_utf8(text));
  }
  out += '"';
}

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out, bool ok) : out_(out) {
    out_ += "{\"ok\":";
    out_ += ok ? "true" : "false";
  }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  void field(const char* key, const std::optional<bool>& value) {
    if (value) key_then(key) += *value ? "true" : "false";
  }
  void field(const char* key, const std::optional<std::string>& value) {
    if (value) append_string(key_then(key), *value);
  }
  std::string& key_then(const char* key) {
    out_ += ",\"";
    out_ += key;
    out_ += "\":";
    return out_;
  }

 private:
  std::string& out_;
};

std::size_t text_size(const std::optional<std::string>& s) { return s ? s->size() + 16 : 0; }

// Until answers can carry JSON text as it is, the record travels as a JSON value;
// the text is the record's one authoritative form, so it is read back here.
void answer_with_json_text(Invocation& inv, const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) {
    std::fprintf(stderr, "norvane: a result record did not parse\n");
    value = Json::object({{"ok", false}, {"error", "内部错误：结果无法编码"}});
  }
  answer_command(inv, Answer::value_of(std::move(value)));
}

}  // namespace

FileResult FileResult::dismissed() {
  FileResult r;
  r.canceled = true;
  return r;
}

FileResult FileResult::failure(std::string error) {
  FileResult r;
  r.error = std::move(error);
  return r;
}

FolderResult FolderResult::dismissed() {
  FolderResult r;
  r.canceled = true;
  return r;
}

FolderResult FolderResult::failure(std::string error) {
  FolderResult r;
  r.error = std::move(error);
  return r;
}

FolderResult FolderResult::listing(std::string_view folder, std::vector<FolderEntry> entries) {
  FolderResult r;
  r.ok = true;
  r.path = valid_utf8(folder);
  r.name = valid_utf8(last_path_component(folder));
  r.entries = std::move(entries);
  return r;
}

std::string last_path_component(std::string_view path) {
  // Walk the components from the end: empty ones (separators) and "." are skipped.
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view component = path.substr(begin, end - begin);
    if (!component.empty() && component != ".") {
      return component == ".." ? std::string() : std::string(component);
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return {};
}

FileResult make_file_result(std::string_view path, std::string text, std::string eol) {
  FileResult r;
  r.ok = true;
  r.path = valid_utf8(path);
  r.name = valid_utf8(last_path_component(path));
  r.text = std::move(text);
  r.eol = std::move(eol);
  return r;
}

std::string file_result_json(const FileResult& result) {
  std::string out;
  out.reserve(64 + text_size(result.path) + text_size(result.name) + text_size(result.text) +
              text_size(result.error));
  {
    ObjectWriter w(out, result.ok);
    w.field("canceled", result.canceled);
    w.field("path", result.path);
    w.field("name", result.name);
    w.field("text", result.text);
    w.field("eol", result.eol);
    w.field("error", result.error);
  }
  return out;
}

std::string folder_result_json(const FolderResult& result) {
  std::string out;
  {
    ObjectWriter w(out, result.ok);
    w.field("canceled", result.canceled);
    w.field("path", result.path);
    w.field("name", result.name);
    if (result.entries) {
      std::string& o = w.key_then("entries");
      o += '[';
      bool first = true;
      for (const FolderEntry& e : *result.entries) {
        if (!first) o += ',';
        first = false;
        o += "{\"name\":";
        append_string(o, e.name);
        o += ",\"path\":";
        append_string(o, e.path);
        o += ",\"isDir\":";
        o += e.is_dir ? "true}" : "false}";
      }
      o += ']';
    }
    w.field("error", result.error);
  }
  return out;
}

void respond_file_result(Invocation& inv, const FileResult& result) {
  answer_with_json_text(inv, file_result_json(result));
}

void respond_folder_result(Invocation& inv, const FolderResult& result) {
  answer_with_json_text(inv, folder_result_json(result));
}

}  // namespace norvane
