#include "control.h"

#include <windows.h>

#include "call_log.h"
#include "standin_control.h"

namespace ado_standin {

namespace {

std::wstring environmentText(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

}  // namespace

std::wstring logPath() { return environmentText(kLogVariable); }

Answer requestedAnswer() {
  const std::wstring answer = environmentText(kAnswerVariable);
  if (answer.empty() || answer == kRowMissing) return Answer::kRowMissing;
  if (answer == kRowThere) return Answer::kRowThere;
  if (answer == kConnectionOpenFails) return Answer::kConnectionOpenFails;
  if (answer == kRecordsetOpenFails) return Answer::kRecordsetOpenFails;
  if (answer == kUpdateFails) return Answer::kUpdateFails;
  if (answer == kSingkatMissing) return Answer::kSingkatMissing;
  if (answer == kDuplicateKey) return Answer::kDuplicateKey;
  logLine("unknown answer \"" + utf8(answer) + "\"");
  return Answer::kRowMissing;
}

std::wstring failureDescription() { return environmentText(kDescriptionVariable); }

bool errorObjectWanted() { return environmentText(kErrorObjectVariable) != kErrorsOnly; }

}  // namespace ado_standin
