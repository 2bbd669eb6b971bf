#include "unattended/command_line.h"

namespace lorvanta {

namespace {

bool isOption(const std::u16string& argument) {
  return argument.size() > 1 && (argument[0] == u'/' || argument[0] == u'-');
}

std::u16string lowered(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
  return text;
}

}  // namespace

CommandLine parseWindowsCommandLine(const std::vector<std::u16string>& arguments) {
  CommandLine line;
  // Known before any refusal, so that a script's typo never opens a box.
  for (const std::u16string& argument : arguments)
    if (isOption(argument) && lowered(argument.substr(1)) == u"quiet") line.quiet = true;
  const auto refuse = [&line](std::u16string problem) {
    line.action = Action::Refuse;
    line.problem = std::move(problem);
    return line;
  };

  bool folderGiven = false, check = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    // A file dropped on the program is no option: ignored, the window opens.
    if (!isOption(argument)) continue;
    const std::size_t colon = argument.find(u':');
    const std::u16string name = lowered(argument.substr(1, colon == std::u16string::npos ? colon : colon - 1));
    const bool hasValue = colon != std::u16string::npos;
    if (name == u"folder" || name == u"log") {
      std::u16string value;
      if (hasValue) {
        value = argument.substr(colon + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return refuse(argument + u" needs a value.");
      }
      if (name == u"folder") {
        line.folder = value;
        folderGiven = true;
      } else {
        line.logFile = value;
      }
    } else if (name == u"?" || name == u"help" || name == u"check" || name == u"quiet") {
      if (hasValue) return refuse(argument.substr(0, colon) + u" takes no value.");
      if (name == u"check") check = true;
      if (name == u"?" || name == u"help") {
        line.action = Action::Help;
        return line;
      }
    } else {
      // The name alone: what follows ':' may be a secret typed by mistake.
      return refuse(u"Unknown option: " + argument.substr(0, colon));
    }
  }
  if (!folderGiven && !line.quiet && !check && line.logFile.empty()) return line;
  if (!folderGiven) return refuse(u"/quiet, /check and /log need /folder PATH.");
  if (line.quiet && check) return refuse(u"/quiet and /check exclude each other.");
  if (!line.quiet && !check) return refuse(u"/folder needs /quiet or /check.");
  line.action = check ? Action::Check : Action::Register;
  return line;
}

}  // namespace lorvanta
