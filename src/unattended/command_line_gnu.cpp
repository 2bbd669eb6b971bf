#include <string_view>

#include "common/shown_text.h"
#include "common/utf16.h"
#include "unattended/command_line.h"

namespace lorvanta {

namespace {

CommandLine only(Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

CommandLine refused(std::string_view problem) {
  CommandLine line;
  line.action = Action::Refuse;
  // It may quote an argument: shown, not obeyed, by the terminal.
  line.problem = fromUtf8(escapeControls(problem));
  return line;
}

}  // namespace

CommandLine parseGnuCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool folderGiven = false, noWindow = false, check = false, logGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool hasValue = argument.starts_with("--") && equals != std::string::npos;
    if (name == "--help" || name == "--version" || name == "--no-window" || name == "--check") {
      if (hasValue) return refused("option '" + name + "' doesn't allow an argument");
      if (name == "--help") return only(Action::Help);
      if (name == "--version") return only(Action::Version);
      (name == "--check" ? check : noWindow) = true;
    } else if (name == "--folder" || name == "--log") {
      std::string value;
      if (hasValue) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return refused("option '" + name + "' requires an argument");
      }
      (name == "--folder" ? line.folder : line.logFile) = fromUtf8(value);
      (name == "--folder" ? folderGiven : logGiven) = true;
    } else if (argument.starts_with("-") && argument != "-") {
      // The name alone: what follows '=' may be a secret typed by mistake.
      return refused("unrecognized option '" + (hasValue ? name : argument) + "'");
    }
    // Anything else, such as a file a desktop hands over, is no option: ignored.
  }
  if (!folderGiven && !noWindow && !check && !logGiven) return line;
  if (!folderGiven) return refused("--no-window, --check and --log need --folder PATH");
  if (noWindow && check) return refused("--no-window and --check exclude each other");
  if (!noWindow && !check) return refused("--folder needs --no-window or --check");
  line.action = check ? Action::Check : Action::Register;
  return line;
}

}  // namespace lorvanta
