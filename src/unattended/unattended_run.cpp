#include "unattended/unattended_run.h"

#include <exception>
#include <memory>

#include "common/utf16.h"
#include "registration/registration.h"
#include "registration/registration_check.h"
#include "unattended/answer_view.h"

namespace lorvanta {

namespace {

// The message box's lines, split at its line breaks.
std::vector<std::u16string> linesOf(const std::u16string& message) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find(u'\n', start);
    if (end == std::u16string::npos) end = message.size();
    std::u16string line = message.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

Answer registerWithoutWindow(DatabaseAccess& database, const std::u16string& folder,
                             const std::u16string& dbPassword) {
  AnswerView view(folder);
  std::shared_ptr<Connection> cnDb;
  runRegistration(view, database, cnDb, dbPassword);
  // Only "Selesai" closes the window.
  return Answer{linesOf(view.message()), view.closed() ? kExitDone : kExitFailed};
}

Answer checkWithoutWindow(DatabaseAccess& database, const std::u16string& folder,
                          const std::u16string& dbPassword) {
  std::u16string description;
  try {
    if (code455Registered(database, folder, dbPassword))
      return Answer{{std::u16string(kCheckPresent)}, kExitDone};
    return Answer{{std::u16string(kCheckMissing)}, kExitMissing};
  } catch (const DatabaseError& error) {
    description = error.description();
  } catch (const std::exception& error) {
    description = fromUtf8(error.what());
  }
  Answer answer{{std::u16string(kCheckFailed)}, kExitFailed};
  for (std::u16string& line : linesOf(description)) answer.lines.push_back(std::move(line));
  return answer;
}

}  // namespace lorvanta
