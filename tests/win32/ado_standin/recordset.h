// The ADO Recordset class: logs Open, EOF, AddNew, each field assigned and
// Update, and answers as Jet would for the registration's query: the row is
// there or missing, or Open or Update fails, as the test asks. It answers
// only to ADO 2.1's Recordset15, the interface that holds every call the
// registration makes, and knows tblTabel's columns: a field of another name
// fails as in ADO.
#pragma once

#include "connection.h"
#include "counted_object.h"
#include "published_ado.h"

namespace ado_standin {

class StandinRecordset final : public CountedObject<_ADORecordset> {
 public:
  StandinRecordset();

  HRESULT STDMETHODCALLTYPE Open(VARIANT source, VARIANT activeConnection,
                                 CursorTypeEnum cursorType, LockTypeEnum lockType,
                                 LONG options) override;
  HRESULT STDMETHODCALLTYPE get_EOF(VARIANT_BOOL* atEnd) override;
  HRESULT STDMETHODCALLTYPE AddNew(VARIANT fieldList, VARIANT values) override;
  HRESULT STDMETHODCALLTYPE put_Collect(VARIANT index, VARIANT value) override;
  HRESULT STDMETHODCALLTYPE Update(VARIANT fields, VARIANT values) override;
  HRESULT STDMETHODCALLTYPE Close() override;

  // The rest of _Recordset, in its order.
  STANDIN_UNEXPECTED(get_Properties, ADOProperties**)
  STANDIN_UNEXPECTED(get_AbsolutePosition, PositionEnum_Param*)
  STANDIN_UNEXPECTED(put_AbsolutePosition, PositionEnum_Param)
  STANDIN_UNEXPECTED(putref_ActiveConnection, IDispatch*)
  STANDIN_UNEXPECTED(put_ActiveConnection, VARIANT)
  STANDIN_UNEXPECTED(get_ActiveConnection, VARIANT*)
  STANDIN_UNEXPECTED(get_BOF, VARIANT_BOOL*)
  STANDIN_UNEXPECTED(get_Bookmark, VARIANT*)
  STANDIN_UNEXPECTED(put_Bookmark, VARIANT)
  STANDIN_UNEXPECTED(get_CacheSize, long*)
  STANDIN_UNEXPECTED(put_CacheSize, long)
  STANDIN_UNEXPECTED(get_CursorType, CursorTypeEnum*)
  STANDIN_UNEXPECTED(put_CursorType, CursorTypeEnum)
  STANDIN_UNEXPECTED(get_Fields, ADOFields**)
  STANDIN_UNEXPECTED(get_LockType, LockTypeEnum*)
  STANDIN_UNEXPECTED(put_LockType, LockTypeEnum)
  STANDIN_UNEXPECTED(get_MaxRecords, ADO_LONGPTR*)
  STANDIN_UNEXPECTED(put_MaxRecords, ADO_LONGPTR)
  STANDIN_UNEXPECTED(get_RecordCount, ADO_LONGPTR*)
  STANDIN_UNEXPECTED(putref_Source, IDispatch*)
  STANDIN_UNEXPECTED(put_Source, BSTR)
  STANDIN_UNEXPECTED(get_Source, VARIANT*)
  STANDIN_UNEXPECTED(CancelUpdate)
  STANDIN_UNEXPECTED(Delete, AffectEnum)
  STANDIN_UNEXPECTED(GetRows, long, VARIANT, VARIANT, VARIANT*)
  STANDIN_UNEXPECTED(Move, ADO_LONGPTR, VARIANT)
  STANDIN_UNEXPECTED(MoveNext)
  STANDIN_UNEXPECTED(MovePrevious)
  STANDIN_UNEXPECTED(MoveFirst)
  STANDIN_UNEXPECTED(MoveLast)
  STANDIN_UNEXPECTED(Requery, LONG)
  STANDIN_UNEXPECTED(_xResync, AffectEnum)
  STANDIN_UNEXPECTED(get_AbsolutePage, PositionEnum_Param*)
  STANDIN_UNEXPECTED(put_AbsolutePage, PositionEnum_Param)
  STANDIN_UNEXPECTED(get_EditMode, EditModeEnum*)
  STANDIN_UNEXPECTED(get_Filter, VARIANT*)
  STANDIN_UNEXPECTED(put_Filter, VARIANT)
  STANDIN_UNEXPECTED(get_PageCount, ADO_LONGPTR*)
  STANDIN_UNEXPECTED(get_PageSize, long*)
  STANDIN_UNEXPECTED(put_PageSize, long)
  STANDIN_UNEXPECTED(get_Sort, BSTR*)
  STANDIN_UNEXPECTED(put_Sort, BSTR)
  STANDIN_UNEXPECTED(get_Status, long*)
  STANDIN_UNEXPECTED(get_State, LONG*)
  STANDIN_UNEXPECTED(_xClone, _ADORecordset**)
  STANDIN_UNEXPECTED(UpdateBatch, AffectEnum)
  STANDIN_UNEXPECTED(CancelBatch, AffectEnum)
  STANDIN_UNEXPECTED(get_CursorLocation, CursorLocationEnum*)
  STANDIN_UNEXPECTED(put_CursorLocation, CursorLocationEnum)
  STANDIN_UNEXPECTED(NextRecordset, VARIANT*, _ADORecordset**)
  STANDIN_UNEXPECTED(Supports, CursorOptionEnum, VARIANT_BOOL*)
  STANDIN_UNEXPECTED(get_Collect, VARIANT, VARIANT*)
  STANDIN_UNEXPECTED(get_MarshalOptions, MarshalOptionsEnum*)
  STANDIN_UNEXPECTED(put_MarshalOptions, MarshalOptionsEnum)
  STANDIN_UNEXPECTED(Find, BSTR, ADO_LONGPTR, SearchDirectionEnum, VARIANT)
  STANDIN_UNEXPECTED(Cancel)
  STANDIN_UNEXPECTED(get_DataSource, IUnknown**)
  STANDIN_UNEXPECTED(putref_DataSource, IUnknown*)
  STANDIN_UNEXPECTED(_xSave, BSTR, PersistFormatEnum)
  STANDIN_UNEXPECTED(get_ActiveCommand, IDispatch**)
  STANDIN_UNEXPECTED(put_StayInSync, VARIANT_BOOL)
  STANDIN_UNEXPECTED(get_StayInSync, VARIANT_BOOL*)
  STANDIN_UNEXPECTED(GetString, StringFormatEnum, long, BSTR, BSTR, BSTR, BSTR*)
  STANDIN_UNEXPECTED(get_DataMember, BSTR*)
  STANDIN_UNEXPECTED(put_DataMember, BSTR)
  STANDIN_UNEXPECTED(CompareBookmarks, VARIANT, VARIANT, CompareEnum*)
  STANDIN_UNEXPECTED(Clone, LockTypeEnum, _ADORecordset**)
  STANDIN_UNEXPECTED(Resync, AffectEnum, ResyncEnum)
  STANDIN_UNEXPECTED(Seek, VARIANT, SeekEnum)
  STANDIN_UNEXPECTED(put_Index, BSTR)
  STANDIN_UNEXPECTED(get_Index, BSTR*)
  STANDIN_UNEXPECTED(Save, VARIANT, PersistFormatEnum)

 private:
  // A failure of the provider, as ADO reports it: the line ends in the code,
  // and the connection's Errors collection and the thread's error object hold
  // the description (the test's unless given).
  HRESULT failed(const std::string& line, HRESULT number, const wchar_t* description = nullptr);
  // ADO's own refusal: the thread's error object alone, with ADO's text.
  HRESULT refused(const std::string& line, HRESULT number);
  bool hasColumn(const VARIANT& index) const;

  StandinConnection* connection_ = nullptr;  // once opened; the program holds its own reference
  bool open_ = false;
  bool adding_ = false;  // between AddNew and Update
};

}  // namespace ado_standin
