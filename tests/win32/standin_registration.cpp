#include "standin_registration.h"

#include <stdexcept>

namespace lorvanta::test {

namespace {

std::wstring classKey(const wchar_t* objectClass) {
  return std::wstring(L"Software\\Classes\\CLSID\\") + objectClass;
}

std::wstring serverKey(const wchar_t* objectClass) {
  return classKey(objectClass) + L"\\InprocServer32";
}

bool keyExists(const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  return true;
}

bool setText(HKEY key, const wchar_t* name, const std::wstring& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool registerServer(const wchar_t* objectClass, const std::wstring& dllPath) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, serverKey(objectClass).c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const bool written =
      setText(key, nullptr, dllPath) && setText(key, L"ThreadingModel", L"Apartment");
  RegCloseKey(key);
  return written;
}

void putBack(HKEY key, const wchar_t* name,
             const std::optional<StandinRegistration::Value>& value) {
  if (value)
    RegSetValueExW(key, name, 0, value->type, value->data.data(),
                   static_cast<DWORD>(value->data.size()));
  else
    RegDeleteValueW(key, name);
}

}  // namespace

std::optional<StandinRegistration::Value> StandinRegistration::serverValue(
    const wchar_t* objectClass, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, serverKey(objectClass).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  Value value{};
  DWORD size = 0;
  std::optional<Value> found;
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    if (RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) ==
        ERROR_SUCCESS) {
      value.data.resize(size);
      found = value;
    }
  }
  RegCloseKey(key);
  return found;
}

StandinRegistration::StandinRegistration(const std::wstring& dllPath) {
  for (const wchar_t* objectClass : kStandinClasses) {
    saved_.push_back({objectClass, keyExists(classKey(objectClass)),
                      keyExists(serverKey(objectClass)), serverValue(objectClass, nullptr),
                      serverValue(objectClass, L"ThreadingModel")});
    if (!registerServer(objectClass, dllPath)) {
      restoreAll();
      throw std::runtime_error("the ADO stand-in could not be registered in HKLM");
    }
  }
}

StandinRegistration::~StandinRegistration() { restoreAll(); }

void StandinRegistration::restoreAll() {
  for (const SavedClass& saved : saved_) restore(saved);
  saved_.clear();
}

void StandinRegistration::restore(const SavedClass& saved) {
  if (!saved.classExisted) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, classKey(saved.objectClass).c_str());
    return;
  }
  if (!saved.serverExisted) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, serverKey(saved.objectClass).c_str());
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, serverKey(saved.objectClass).c_str(), 0, KEY_WRITE, &key) !=
      ERROR_SUCCESS)
    return;
  putBack(key, nullptr, saved.server);
  putBack(key, L"ThreadingModel", saved.threadingModel);
  RegCloseKey(key);
}

}  // namespace lorvanta::test
