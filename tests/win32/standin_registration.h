// Registers the ADO stand-in as ADO's Connection and Recordset classes for as
// long as it lives, and then puts back the entries that were there (Wine's
// own ADO), also when the test fails. Written in this process's view of the
// registry, which is that of Lorvanta.exe: both are built alike.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace lorvanta::test {

class StandinRegistration {
 public:
  explicit StandinRegistration(const std::wstring& dllPath);  // throws when it cannot
  ~StandinRegistration();
  StandinRegistration(const StandinRegistration&) = delete;
  StandinRegistration& operator=(const StandinRegistration&) = delete;

  struct Value {
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const Value&) const = default;
  };
  // One value of HKLM\Software\Classes\CLSID\<objectClass>\InprocServer32; none when absent.
  static std::optional<Value> serverValue(const wchar_t* objectClass, const wchar_t* name);

 private:
  struct SavedClass {
    const wchar_t* objectClass;
    bool classExisted;
    bool serverExisted;
    std::optional<Value> server;
    std::optional<Value> threadingModel;
  };
  void restore(const SavedClass& saved);
  void restoreAll();

  std::vector<SavedClass> saved_;
};

// The classes it stands in for.
inline constexpr const wchar_t* kStandinClasses[] = {
    L"{00000514-0000-0010-8000-00AA006D2EA4}",  // Connection
    L"{00000535-0000-0010-8000-00AA006D2EA4}",  // Recordset
};

}  // namespace lorvanta::test
