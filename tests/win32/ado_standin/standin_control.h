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
// kErrorsOnly: a failure leaves no error object for the thread, only the
// Errors collection, so that the program's way there is taken.
inline constexpr wchar_t kErrorObjectVariable[] = L"LORVANTA_ADO_STANDIN_ERROR_OBJECT";
inline constexpr wchar_t kErrorsOnly[] = L"none";

inline constexpr wchar_t kRowMissing[] = L"row missing";
inline constexpr wchar_t kRowThere[] = L"row there";
inline constexpr wchar_t kConnectionOpenFails[] = L"Connection.Open fails";
inline constexpr wchar_t kRecordsetOpenFails[] = L"Recordset.Open fails";
inline constexpr wchar_t kUpdateFails[] = L"Update fails";
// tblTabel has no column Singkat: its assignment fails as ADO's does.
inline constexpr wchar_t kSingkatMissing[] = L"Singkat missing";
// The new row's key is there already: Update fails as Jet's does.
inline constexpr wchar_t kDuplicateKey[] = L"Update fails on a duplicate key";

// Jet's description of a new row whose key is there already.
inline constexpr wchar_t kDuplicateKeyDescription[] =
    L"The changes you requested to the table were not successful because they would create "
    L"duplicate values in the index, primary key, or relationship. Change the data in the field "
    L"or fields that contain duplicate data, remove the index, or redefine the index to permit "
    L"duplicate entries and try again.";

}  // namespace ado_standin
