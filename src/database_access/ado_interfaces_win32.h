// The parts of ADO's published interfaces that the registration calls, declared
// here because mingw-w64's adoint.h needs -fpermissive. Each interface lists its
// methods in the published order up to the last one used; the ones never
// called keep their place with no parameters.
//
// The interface identifiers are those of ADO 2.0's _Connection and of
// Recordset15, the record set's interface in ADO 2.1 and every later ADO
// (Wine's too), which holds every call made here.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace lorvanta::ado {

inline constexpr CLSID kConnectionClass{
    0x00000514, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
inline constexpr CLSID kRecordsetClass{
    0x00000535, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
inline constexpr IID kConnectionInterface{
    0x00000550, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
inline constexpr IID kRecordsetInterface{
    0x0000050E, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

// ADOError, 00000500-0000-0010-8000-00AA006D2EA4.
struct Error : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Number() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Description(BSTR* description) = 0;
};

// ADOErrors, 00000501-0000-0010-8000-00AA006D2EA4, a _Collection.
struct Errors : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Count(long* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE _NewEnum() = 0;
  virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, Error** error) = 0;
};

// _Connection: _ADO, then Connection15.
struct Connection : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Properties() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ConnectionString() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ConnectionString(BSTR connectionString) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CommandTimeout() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CommandTimeout() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ConnectionTimeout() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ConnectionTimeout() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Version() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE Execute() = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginTrans() = 0;
  virtual HRESULT STDMETHODCALLTYPE CommitTrans() = 0;
  virtual HRESULT STDMETHODCALLTYPE RollbackTrans() = 0;
  virtual HRESULT STDMETHODCALLTYPE Open(BSTR connectionString, BSTR userId, BSTR password,
                                        long options) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Errors(Errors** errors) = 0;
};

// Recordset15: _ADO, then its own methods.
struct Recordset : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_Properties() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AbsolutePosition() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AbsolutePosition() = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_ActiveConnection() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ActiveConnection() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ActiveConnection() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BOF() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Bookmark() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Bookmark() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CacheSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CacheSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CursorType() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CursorType() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EOF(VARIANT_BOOL* atEnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Fields() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LockType() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_LockType() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MaxRecords() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MaxRecords() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RecordCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_Source() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Source() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddNew(VARIANT fieldList, VARIANT values) = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelUpdate() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE Delete() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRows() = 0;
  virtual HRESULT STDMETHODCALLTYPE Move() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
  virtual HRESULT STDMETHODCALLTYPE MovePrevious() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveFirst() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveLast() = 0;
  virtual HRESULT STDMETHODCALLTYPE Open(VARIANT source, VARIANT activeConnection, long cursorType,
                                        long lockType, long options) = 0;
  virtual HRESULT STDMETHODCALLTYPE Requery() = 0;
  virtual HRESULT STDMETHODCALLTYPE _xResync() = 0;
  virtual HRESULT STDMETHODCALLTYPE Update(VARIANT fields, VARIANT values) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AbsolutePage() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AbsolutePage() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_EditMode() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Filter() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Filter() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PageCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PageSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PageSize() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Sort() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Sort() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_State() = 0;
  virtual HRESULT STDMETHODCALLTYPE _xClone() = 0;
  virtual HRESULT STDMETHODCALLTYPE UpdateBatch() = 0;
  virtual HRESULT STDMETHODCALLTYPE CancelBatch() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CursorLocation() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_CursorLocation() = 0;
  virtual HRESULT STDMETHODCALLTYPE NextRecordset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Supports() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Collect() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Collect(VARIANT index, VARIANT value) = 0;
};

}  // namespace lorvanta::ado
