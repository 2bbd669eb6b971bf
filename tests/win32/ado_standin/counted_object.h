// What every stand-in object shares: IUnknown, counting the references the
// program holds and logging the last release, and IDispatch, which the
// program never calls. Objects are never freed, so that a call after the last
// release is logged instead of crashing the program.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "call_log.h"

// A method of the published interface that the registration has no reason
// to call: logged, and refused.
#define STANDIN_UNEXPECTED(method, ...) \
  HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { return unexpected(#method); }

namespace ado_standin {

template <class Interface>
class CountedObject : public Interface {
 public:
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    bool known = iid == IID_IUnknown || iid == IID_IDispatch;
    for (const IID* answered : interfaces_) known = known || iid == *answered;
    if (!known) {
      logLine(call("QueryInterface") + " " + textOf(iid) + " -> E_NOINTERFACE");
      return E_NOINTERFACE;
    }
    // Every interface answered is a base of Interface, at the same address.
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    if (released_) logLine(call("AddRef"));
    return ++references_;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    if (references_ == 0) {
      logLine(call("Release"));
      return 0;
    }
    if (--references_ == 0) {
      released_ = true;
      logLine("release " + name_);
    }
    return references_;
  }

  STANDIN_UNEXPECTED(GetTypeInfoCount, UINT*)
  STANDIN_UNEXPECTED(GetTypeInfo, UINT, LCID, ITypeInfo**)
  STANDIN_UNEXPECTED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
  STANDIN_UNEXPECTED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)

  const std::string& name() const { return name_; }

 protected:
  // Made with no reference: the first QueryInterface gives the program its own.
  CountedObject(const char* kind, std::initializer_list<const IID*> interfaces)
      : name_(nextName(kind)), interfaces_(interfaces) {
    nameObject(static_cast<Interface*>(this), name_);
    logLine("create " + name_);
  }
  ~CountedObject() = default;

  // The start of a log line for a call: "Recordset#1.get_EOF", marked when
  // the program has already released the object.
  std::string call(const char* method) const {
    return name_ + (released_ ? " (released)." : ".") + method;
  }

  HRESULT unexpected(const char* method) const {
    logLine(call(method) + " (not expected)");
    return E_NOTIMPL;
  }

 private:
  const std::string name_;
  const std::vector<const IID*> interfaces_;
  ULONG references_ = 0;
  bool released_ = false;
};

}  // namespace ado_standin
