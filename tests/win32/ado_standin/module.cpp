// A stand-in for ADO's Connection and Recordset classes, for the tests only.
// It stands in for the Jet 4.0 provider, which this machine cannot run (Wine
// has none, and the real one is Windows' own): without it the registration's
// path to "Selesai" would never run in a test. The tests that use it register
// it in the test prefix for their duration (tests/win32/standin_registration.cpp).
//
// It logs every call the program makes, with each argument's VARIANT type and
// value, and every last release, to the file the test names, and answers as
// Jet would for the registration's query as the test asks (standin_control.h).
#include <windows.h>
#include <objbase.h>

#include "connection.h"
#include "published_ado.h"
#include "recordset.h"

namespace ado_standin {

namespace {

template <class Object>
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // One factory for the whole process, never freed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Not freed when the interface is refused either: the log shows it unreleased.
    return (new Object)->QueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory<StandinConnection> connectionFactory;
Factory<StandinRecordset> recordsetFactory;

}  // namespace

}  // namespace ado_standin

STDAPI DllGetClassObject(REFCLSID objectClass, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (objectClass == CLSID_CADOConnection)
    return ado_standin::connectionFactory.QueryInterface(iid, object);
  if (objectClass == CLSID_CADORecordset)
    return ado_standin::recordsetFactory.QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Never unloaded: the objects, and what they logged, live as long as the process.
STDAPI DllCanUnloadNow() { return S_FALSE; }
