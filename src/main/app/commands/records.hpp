// The records that the file and folder commands answer with. A record says in
// itself whether the command succeeded, was dismissed or failed, so these commands
// never reject for an input or output failure.
#pragma once

#include "framework/fs.hpp"
#include "framework/invocation.hpp"
#include "framework/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// Fields in the order of their JSON keys; unset ones are left out of the JSON.
struct FileResult {
  bool ok = false;
  std::optional<bool> canceled;
  std::optional<std::string> path;
  std::optional<std::string> name;
  std::optional<std::string> text;
  // Set when `text` comes from decode_document, valid UTF-8 by construction: the answer
  // then takes it as it is instead of checking a whole document a second time.
  bool text_decoded = false;
  std::optional<std::string> eol;
  std::optional<bool> bom;  // set only when true: the file has a byte-order mark
  std::optional<bool> lossy;  // true when reading replaced bytes that were not UTF-8
  std::optional<std::string> error;

  static FileResult dismissed();
  static FileResult failure(std::string error);
};

struct FolderEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
};

struct FolderResult {
  bool ok = false;
  std::optional<bool> canceled;
  std::optional<std::string> path;
  std::optional<std::string> name;
  std::optional<std::vector<FolderEntry>> entries;
  std::optional<std::string> error;

  static FolderResult dismissed();
  static FolderResult failure(std::string error);
  static FolderResult listing(std::string_view folder, std::vector<FolderEntry> entries);
};

// The path's last component: trailing separators and a final "." do not count;
// a root, an empty path or one ending in ".." has none (the empty text). Unlike
// basename(3), "/" gives "" and "a/." gives "a"; on Windows "C:\\" gives "".
using fs::last_path_component;

// A success record: the path and its last component as text, `text` and `eol` as given,
// `bom` written only when true.
FileResult make_file_result(std::string_view path, std::string text, std::string eol, bool bom = false);

// The records as the JSON the page receives: keys in field order, unset fields left
// out, every string valid UTF-8; compact, with non-ASCII characters written as they
// are. A file record, which may carry a whole document, is written as text directly,
// its `text` moved beside the JSON as the answer's long text.
Answer file_result_answer(FileResult result);
Json to_json(FolderResult result);

void respond_file_result(Invocation& inv, FileResult result);
void respond_folder_result(Invocation& inv, FolderResult result);

}  // namespace norvane
