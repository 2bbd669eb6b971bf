// How a test tells the ADO stand-in what to answer and where to log, through
// environment variables that Lorvanta.exe inherits from the test. Shared by
// the stand-in and its tests; nothing of the program's is included.
#pragma once

namespace ado_standin {

// The Windows path of the log file, one line per call; no log without it.
inline constexpr wchar_t kLogVariable[] = L"LORVANTA_ADO_STANDIN_LOG";
// One of the answers below; without it the row is missing.
inline constexpr wchar_t kAnswerVariable[] = L"LORVANTA_ADO_STANDIN_ANSWER";
// The Description of the Error that a failing call leaves in the Errors collection.
inline constexpr wchar_t kDescriptionVariable[] = L"LORVANTA_ADO_STANDIN_DESCRIPTION";

inline constexpr wchar_t kRowMissing[] = L"row missing";
inline constexpr wchar_t kRowThere[] = L"row there";
inline constexpr wchar_t kConnectionOpenFails[] = L"Connection.Open fails";
inline constexpr wchar_t kRecordsetOpenFails[] = L"Recordset.Open fails";
inline constexpr wchar_t kUpdateFails[] = L"Update fails";

}  // namespace ado_standin
