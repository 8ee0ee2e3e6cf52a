/*
 * Carries one page command through its handler. The Invocation holds the command's name, its JSON
 * arguments, their long texts and the answer sink. The readers below pull typed arguments from it
 * and throw CommandArgError when a key is missing or has the wrong type. answer settles the call
 * at most once. answer_envelope writes the settled answer as the text the page takes apart.
 */
#include "framework/invocation.hpp"

#include <atomic>
#include <cassert>
#include <cstdio>

namespace norvane {

// Shared so that a defaulted move hands the channel over and leaves the moved-from Invocation with
// a null pointer. That object's destructor and answer then see no channel.
struct Invocation::Channel {
  AnswerSink sink;
  std::atomic<bool> answered{false};
};

Invocation::Invocation(std::string name, Json args, WindowRef window, App& app, AnswerSink sink,
                       bool bytes_payload, LongTexts arg_texts)
    : name_(std::move(name)),
      args_(std::move(args)),
      arg_texts_(std::move(arg_texts)),
      window_(std::move(window)),
      app_(&app),
      bytes_payload_(bytes_payload),
      channel_(std::make_shared<Channel>()) {
  channel_->sink = std::move(sink);
}

Invocation::~Invocation() {
  // Only the object that still owns the channel sends this rejection, and only when no answer was
  // given.
  if (channel_ && !channel_->answered.load()) {
    // Every path must answer; a forgotten answer would leave the page waiting forever.
    std::fprintf(stderr, "norvane: command %s was never answered\n", name_.c_str());
    answer(Answer::rejection("command " + name_ + " ended without an answer"));
  }
}

bool Invocation::answered() const { return channel_ && channel_->answered.load(); }

void Invocation::answer(Answer answer) {
  // exchange tests and sets the flag in one step. The first call sees false and delivers; every
  // later call sees true and is reported instead.
  if (!channel_ || channel_->answered.exchange(true)) {
    std::fprintf(stderr, "norvane: command %s answered twice\n", name_.c_str());
    assert(false && "a command was answered twice");
    return;
  }
  // With an empty sink the answer goes nowhere, but the call still counts as answered.
  if (channel_->sink) channel_->sink(std::move(answer));
}

namespace {

[[noreturn]] void reject_arg(const Invocation& inv, std::string_view key, const std::string& reason) {
  throw CommandArgError("invalid args `" + std::string(key) + "` for command `" + inv.name() +
                        "`: " + reason);
}

// Describes a JSON value the way a typed reader reports a mismatch.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + to_json_text(v);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// The value under `key`, or the missing-key / bytes-payload rejection.
const Json* value_for(const Invocation& inv, std::string_view key, bool required) {
  // A bytes-payload call carries no keyed arguments, so every reader rejects it, even for an
  // optional key.
  if (inv.bytes_payload()) {
    reject_arg(inv, key, "command " + inv.name() + " expected a value for key " + std::string(key) +
                             " but the IPC call used a bytes payload");
  }
  const Json& args = inv.args();
  // Arguments that are not an object, null included, read as if every key were absent.
  if (args.is_object()) {
    const auto it = args.find(std::string(key));
    if (it != args.end()) return &*it;
  }
  if (required) {
    reject_arg(inv, key, "command " + inv.name() + " missing required key " + std::string(key));
  }
  return nullptr;
}

// The long text that fills the argument `key` (among other places, maybe).
const LongText* beside_text(const Invocation& inv, std::string_view key) {
  if (inv.arg_texts().empty()) return nullptr;
  // Example: key "a/b" gives the place "/a~1b", which is matched exactly against each text's
  // places. A text at a nested place such as "/doc/text" is not found for key "doc".
  const std::string place = member_place(key);
  for (const LongText& t : inv.arg_texts()) {
    for (const std::string& p : t.places) {
      if (p == place) return &t;
    }
  }
  return nullptr;
}

[[noreturn]] void mismatch(const Invocation& inv, std::string_view key, const Json& v,
                           const char* expected) {
  reject_arg(inv, key, "invalid type: " + describe(v) + ", expected " + expected);
}

}  // namespace

std::string command_arg_string(const Invocation& inv, std::string_view key) {
  const Json& v = *value_for(inv, key, true);
  // The value under a key that a long text fills is null, so the text is checked before the type.
  // The lookup above still runs first, so a missing key still rejects.
  if (const LongText* beside = beside_text(inv, key)) return beside->text;
  if (!v.is_string()) mismatch(inv, key, v, "a string");
  return v.get<std::string>();
}

std::string take_command_arg_string(Invocation& inv, std::string_view key) {
  const Json& v = *value_for(inv, key, true);
  // Moving out through take_command_arg_payload removes the key together with its texts. The key
  // is then put back as the empty string, so a second read gives that.
  if (beside_text(inv, key) != nullptr) {
    Payload taken = take_command_arg_payload(inv, key);
    inv.args()[std::string(key)] = "";
    return std::move(taken.texts.front().text);
  }
  if (!v.is_string()) mismatch(inv, key, v, "a string");
  // Moves the string out of the arguments in place, so a large document is not copied.
  return std::move(inv.args().find(std::string(key))->get_ref<std::string&>());
}

std::optional<std::string> command_arg_optional_string(const Invocation& inv, std::string_view key) {
  const Json* v = value_for(inv, key, false);
  if (v == nullptr) return std::nullopt;
  if (const LongText* beside = beside_text(inv, key)) return beside->text;
  // A long text wins over null; only a null with no text beside it reads as absent.
  if (v->is_null()) return std::nullopt;
  if (!v->is_string()) mismatch(inv, key, *v, "a string");
  return v->get<std::string>();
}

bool command_arg_bool(const Invocation& inv, std::string_view key) {
  const Json& v = *value_for(inv, key, true);
  if (!v.is_boolean()) mismatch(inv, key, v, "a boolean");
  return v.get<bool>();
}

bool command_arg_optional_bool(const Invocation& inv, std::string_view key) {
  const Json* v = value_for(inv, key, false);
  if (v == nullptr || v->is_null()) return false;
  if (!v->is_boolean()) mismatch(inv, key, *v, "a boolean");
  return v->get<bool>();
}

Payload take_command_arg_list(Invocation& inv, std::string_view key) {
  const Json& v = *value_for(inv, key, true);
  // The type is checked before anything moves, so a rejected call leaves the arguments intact.
  if (!v.is_array()) mismatch(inv, key, v, "a sequence");
  return take_command_arg_payload(inv, key);
}

Payload take_command_arg_payload(Invocation& inv, std::string_view key) {
  // take_member works on a Payload, so the arguments and their texts are moved into one, split,
  // then moved back. This holds even when the key is missing.
  Payload args{std::move(inv.args()), std::move(inv.arg_texts())};
  Payload taken = take_member(args, key);
  inv.args() = std::move(args.json);
  inv.arg_texts() = std::move(args.texts);
  return taken;
}

WindowRef command_arg_window(const Invocation& inv) { return inv.window(); }

App& command_arg_app(const Invocation& inv) { return inv.app(); }

std::string answer_value_text(Answer&& answer) {
  // An empty value_text means the value is still a Json. Otherwise the written text is parsed
  // again only when long texts must be joined into it.
  if (answer.value_text.empty()) return joined_json_text(answer.value, answer.long_texts);
  return json_text_with_texts(std::move(answer.value_text), answer.long_texts);
}

std::string answer_envelope(Answer&& answer, LongTexts& beside) {
  // The texts move to beside and the answer's list is emptied, so the value is written with nulls
  // in their places. Example: {"content":null} with a text at "/content" gives
  // {"ok":true,"value":{"content":null},"longTexts":[["/content"]]}.
  beside = std::move(answer.long_texts);
  answer.long_texts.clear();
  std::string envelope = answer.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
  envelope += answer_value_text(std::move(answer));
  if (!beside.empty()) {
    envelope += ",\"longTexts\":";
    envelope += places_json(beside);
  }
  envelope += '}';
  return envelope;
}

void answer_command(Invocation& inv, Answer answer) { inv.answer(std::move(answer)); }

void answer_unit_or_error(Invocation& inv, const Result<Unit>& result) {
  // A successful Unit result answers null; a failure answers its error text as a rejection.
  inv.answer(result.ok() ? Answer::value_of(nullptr) : Answer::rejection(result.error()));
}

void answer_text_or_error(Invocation& inv, const Result<std::string>& result) {
  inv.answer(result.ok() ? Answer::value_of(result.value()) : Answer::rejection(result.error()));
}

}  // namespace norvane
