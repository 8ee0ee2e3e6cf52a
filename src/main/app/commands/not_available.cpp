/*
 * Forms the rejection text naming a command that is not carried out yet, and rejects an invocation
 * with it.
 */
#include "app/commands/not_available.hpp"

namespace norvane {

std::string not_available_text(std::string_view command) {
  return "命令 " + std::string(command) + " 暂不可用：此版本尚未提供该功能";
}

void reject_not_available(Invocation& inv) {
  answer_command(inv, Answer::rejection(not_available_text(inv.name())));
}

}  // namespace norvane
