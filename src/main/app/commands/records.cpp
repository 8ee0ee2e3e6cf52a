#include "app/commands/records.hpp"

#include "framework/utf8.hpp"

namespace norvane {
namespace {

// The text itself when it is valid UTF-8 (moved, not copied), else its valid form.
std::string valid_text(std::string&& text) {
  if (utf8::is_valid(text)) return std::move(text);
  return valid_utf8(text);
}

// Moves `text` into the JSON value; only text that is not valid UTF-8 is copied.
Json text_value(std::string&& text) { return Json(valid_text(std::move(text))); }

// The record's JSON text, its fields added in order, an unset one left out; strings
// are made valid UTF-8 where they are not, and escaped once, straight into the text.
class TextBuilder {
 public:
  explicit TextBuilder(bool ok) { text_ = ok ? "{\"ok\":true" : "{\"ok\":false"; }
  void add(const char* key, const std::optional<bool>& value) {
    if (!value) return;
    open(key);
    text_ += *value ? "true" : "false";
  }
  void add(const char* key, const std::optional<std::string>& value) {
    if (!value) return;
    open(key);
    if (utf8::is_valid(*value)) {
      append_json_string(text_, *value);
    } else {
      append_json_string(text_, valid_utf8(*value));
    }
  }
  // The text goes beside the JSON, which holds its place (see long_texts.hpp).
  void add_beside(const char* key, std::optional<std::string>& value, bool known_valid) {
    if (!value) return;
    open(key);
    long_texts_.push_back(
        LongText{{member_place(key)}, known_valid ? std::move(*value) : valid_text(std::move(*value))});
    text_ += "null";
  }
  Answer take() {
    text_ += '}';
    return Answer::written_value(std::move(text_), std::move(long_texts_));
  }

 private:
  void open(const char* key) {
    text_ += ",\"";
    text_ += key;
    text_ += "\":";
  }
  std::string text_;
  LongTexts long_texts_;
};

// The record's JSON object, its fields added in order, an unset one left out.
class ObjectBuilder {
 public:
  explicit ObjectBuilder(bool ok) { object_["ok"] = ok; }
  void add(const char* key, std::optional<bool>& value) {
    if (value) object_[key] = *value;
  }
  void add(const char* key, std::optional<std::string>& value) {
    if (value) object_[key] = text_value(std::move(*value));
  }
  void add(const char* key, Json value) { object_[key] = std::move(value); }
  Json take() { return std::move(object_); }

 private:
  Json object_ = Json::object();
};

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

FileResult make_file_result(std::string_view path, std::string text, std::string eol, bool bom) {
  FileResult r;
  r.ok = true;
  r.path = valid_utf8(path);
  r.name = valid_utf8(last_path_component(path));
  r.text = std::move(text);
  r.eol = std::move(eol);
  if (bom) r.bom = true;
  return r;
}

Answer file_result_answer(FileResult result) {
  TextBuilder b(result.ok);
  b.add("canceled", result.canceled);
  b.add("path", result.path);
  b.add("name", result.name);
  b.add_beside("text", result.text, result.text_decoded);
  b.add("eol", result.eol);
  b.add("bom", result.bom);
  b.add("lossy", result.lossy);
  b.add("error", result.error);
  return b.take();
}

Json to_json(FolderResult result) {
  ObjectBuilder b(result.ok);
  b.add("canceled", result.canceled);
  b.add("path", result.path);
  b.add("name", result.name);
  if (result.entries) {
    Json entries = Json::array();
    entries.get_ref<Json::array_t&>().reserve(result.entries->size());
    for (FolderEntry& e : *result.entries) {
      Json entry = Json::object();
      entry["name"] = text_value(std::move(e.name));
      entry["path"] = text_value(std::move(e.path));
      entry["isDir"] = e.is_dir;
      entries.push_back(std::move(entry));
    }
    b.add("entries", std::move(entries));
  }
  b.add("error", result.error);
  return b.take();
}

void respond_file_result(Invocation& inv, FileResult result) {
  answer_command(inv, file_result_answer(std::move(result)));
}

void respond_folder_result(Invocation& inv, FolderResult result) {
  answer_command(inv, Answer::value_of(to_json(std::move(result))));
}

}  // namespace norvane
