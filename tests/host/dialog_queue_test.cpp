// The dialog service's queue: one dialog at a time, in request order, whether an
// implementation answers later or at once, and whatever an answer asks for next.
#include "framework/dialogs.hpp"

#include <gtest/gtest.h>

namespace norvane {
namespace {

// Answers every dialog at once, from inside the call that shows it, and may answer
// twice to show that the second answer is ignored.
class InstantDialogs : public DialogService {
 public:
  std::vector<std::string> log;
  int on_screen = 0;
  bool answer_twice = false;

  std::optional<std::string> documents_dir() const override { return std::nullopt; }

 protected:
  void show_file_dialog(DialogKind, const FileDialog& dialog, PathAnswer finished) override {
    EXPECT_EQ(on_screen, 0) << "two dialogs on screen";
    ++on_screen;
    log.push_back("show " + dialog.title);
    --on_screen;
    finished("/picked/" + dialog.title);
    if (answer_twice) finished("/again");
  }
  void show_message_box(const MessageBoxSpec& box, std::function<void()> finished) override {
    log.push_back("box " + box.title);
    finished();
  }
};

FileDialog titled(const std::string& title) {
  FileDialog d = new_file_dialog();
  dialog_set_title(d, title);
  return d;
}

TEST(DialogQueue, AnswersGivenAtOnceStillComeOneAfterAnotherInOrder) {
  InstantDialogs dialogs;
  dialogs.answer_twice = true;
  std::vector<std::string> answers;
  dialogs.pick_file(titled("a"), [&](std::optional<std::string> p) {
    answers.push_back(p.value_or("-"));
    // A request made from inside an answer waits for this answer to finish.
    dialogs.pick_save_path(titled("c"), [&](std::optional<std::string> q) { answers.push_back(q.value_or("-")); });
    answers.push_back("end of a");
  });
  dialogs.message_box({"b", "text"}, [&] { answers.push_back("box"); });
  EXPECT_EQ(answers, (std::vector<std::string>{"/picked/a", "end of a", "/picked/c", "box"}));
  EXPECT_EQ(dialogs.log, (std::vector<std::string>{"show a", "show c", "box b"}));
  EXPECT_FALSE(dialogs.showing());
  EXPECT_EQ(dialogs.waiting(), 0u);
}

TEST(DialogQueue, ARequestNoLongerWantedIsAnsweredAsDismissedWithoutShowing) {
  InstantDialogs dialogs;
  std::optional<std::string> answer = "unset";
  bool box_done = false;
  dialogs.pick_folder(titled("gone"), [&](std::optional<std::string> p) { answer = p; }, [] { return false; });
  dialogs.message_box({"gone", ""}, [&] { box_done = true; }, [] { return false; });
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(box_done);
  EXPECT_TRUE(dialogs.log.empty());
}

}  // namespace
}  // namespace norvane
