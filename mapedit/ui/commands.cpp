#include "mapedit/ui/commands.h"

#include "mapedit/ui/dialog.h"

namespace qor5 {

std::string NotAvailableText(EditorCommand command) {
  return std::string(CommandMenuText(command)) + "\nSorry, this command is\nnot available yet.";
}

void CommandRegistry::Register(EditorCommand command, Handler handler) {
  handlers_[static_cast<std::size_t>(command)] = std::move(handler);
}

bool CommandRegistry::Registered(EditorCommand command) const {
  return static_cast<bool>(handlers_[static_cast<std::size_t>(command)]);
}

void CommandRegistry::Run(EditorCommand command) {
  // A copy, so a handler that registers the command again stays alive while it runs.
  if (Handler handler = handlers_[static_cast<std::size_t>(command)])
    handler();
  else
    ErrDialog(ui_, NotAvailableText(command), " OK ");
}

}  // namespace qor5
