// The ADO Recordset class: logs Open, EOF, AddNew, each field assigned and
// Update, and answers as Jet would for the registration's query: the row is
// there or missing, or Open or Update fails, as the test asks.
#pragma once

#include "connection.h"
#include "counted_object.h"
#include "published_ado.h"

namespace ado_standin {

class StandinRecordset final : public CountedObject<_ADORecordset> {
 public:
  StandinRecordset();

  HRESULT STDMETHODCALLTYPE Open(VARIANT source, VARIANT activeConnection, CursorTypeEnum cursorType,
                                 LockTypeEnum lockType, LONG options) override;
  HRESULT STDMETHODCALLTYPE get_EOF(VARIANT_BOOL* atEnd) override;
  HRESULT STDMETHODCALLTYPE AddNew(VARIANT fieldList, VARIANT values) override;
  HRESULT STDMETHODCALLTYPE put_Collect(VARIANT index, VARIANT value) override;
  HRESULT STDMETHODCALLTYPE Update(VARIANT fields, VARIANT values) override;
  HRESULT STDMETHODCALLTYPE Close() override;

  HRESULT STDMETHODCALLTYPE get_Properties(ADOProperties**) override { return unexpected("get_Properties"); }
  HRESULT STDMETHODCALLTYPE get_AbsolutePosition(PositionEnum_Param*) override { return unexpected("get_AbsolutePosition"); }
  HRESULT STDMETHODCALLTYPE put_AbsolutePosition(PositionEnum_Param) override { return unexpected("put_AbsolutePosition"); }
  HRESULT STDMETHODCALLTYPE putref_ActiveConnection(IDispatch*) override { return unexpected("putref_ActiveConnection"); }
  HRESULT STDMETHODCALLTYPE put_ActiveConnection(VARIANT) override { return unexpected("put_ActiveConnection"); }
  HRESULT STDMETHODCALLTYPE get_ActiveConnection(VARIANT*) override { return unexpected("get_ActiveConnection"); }
  HRESULT STDMETHODCALLTYPE get_BOF(VARIANT_BOOL*) override { return unexpected("get_BOF"); }
  HRESULT STDMETHODCALLTYPE get_Bookmark(VARIANT*) override { return unexpected("get_Bookmark"); }
  HRESULT STDMETHODCALLTYPE put_Bookmark(VARIANT) override { return unexpected("put_Bookmark"); }
  HRESULT STDMETHODCALLTYPE get_CacheSize(long*) override { return unexpected("get_CacheSize"); }
  HRESULT STDMETHODCALLTYPE put_CacheSize(long) override { return unexpected("put_CacheSize"); }
  HRESULT STDMETHODCALLTYPE get_CursorType(CursorTypeEnum*) override { return unexpected("get_CursorType"); }
  HRESULT STDMETHODCALLTYPE put_CursorType(CursorTypeEnum) override { return unexpected("put_CursorType"); }
  HRESULT STDMETHODCALLTYPE get_Fields(ADOFields**) override { return unexpected("get_Fields"); }
  HRESULT STDMETHODCALLTYPE get_LockType(LockTypeEnum*) override { return unexpected("get_LockType"); }
  HRESULT STDMETHODCALLTYPE put_LockType(LockTypeEnum) override { return unexpected("put_LockType"); }
  HRESULT STDMETHODCALLTYPE get_MaxRecords(ADO_LONGPTR*) override { return unexpected("get_MaxRecords"); }
  HRESULT STDMETHODCALLTYPE put_MaxRecords(ADO_LONGPTR) override { return unexpected("put_MaxRecords"); }
  HRESULT STDMETHODCALLTYPE get_RecordCount(ADO_LONGPTR*) override { return unexpected("get_RecordCount"); }
  HRESULT STDMETHODCALLTYPE putref_Source(IDispatch*) override { return unexpected("putref_Source"); }
  HRESULT STDMETHODCALLTYPE put_Source(BSTR) override { return unexpected("put_Source"); }
  HRESULT STDMETHODCALLTYPE get_Source(VARIANT*) override { return unexpected("get_Source"); }
  HRESULT STDMETHODCALLTYPE CancelUpdate() override { return unexpected("CancelUpdate"); }
  HRESULT STDMETHODCALLTYPE Delete(AffectEnum) override { return unexpected("Delete"); }
  HRESULT STDMETHODCALLTYPE GetRows(long, VARIANT, VARIANT, VARIANT*) override { return unexpected("GetRows"); }
  HRESULT STDMETHODCALLTYPE Move(ADO_LONGPTR, VARIANT) override { return unexpected("Move"); }
  HRESULT STDMETHODCALLTYPE MoveNext() override { return unexpected("MoveNext"); }
  HRESULT STDMETHODCALLTYPE MovePrevious() override { return unexpected("MovePrevious"); }
  HRESULT STDMETHODCALLTYPE MoveFirst() override { return unexpected("MoveFirst"); }
  HRESULT STDMETHODCALLTYPE MoveLast() override { return unexpected("MoveLast"); }
  HRESULT STDMETHODCALLTYPE Requery(LONG) override { return unexpected("Requery"); }
  HRESULT STDMETHODCALLTYPE _xResync(AffectEnum) override { return unexpected("_xResync"); }
  HRESULT STDMETHODCALLTYPE get_AbsolutePage(PositionEnum_Param*) override { return unexpected("get_AbsolutePage"); }
  HRESULT STDMETHODCALLTYPE put_AbsolutePage(PositionEnum_Param) override { return unexpected("put_AbsolutePage"); }
  HRESULT STDMETHODCALLTYPE get_EditMode(EditModeEnum*) override { return unexpected("get_EditMode"); }
  HRESULT STDMETHODCALLTYPE get_Filter(VARIANT*) override { return unexpected("get_Filter"); }
  HRESULT STDMETHODCALLTYPE put_Filter(VARIANT) override { return unexpected("put_Filter"); }
  HRESULT STDMETHODCALLTYPE get_PageCount(ADO_LONGPTR*) override { return unexpected("get_PageCount"); }
  HRESULT STDMETHODCALLTYPE get_PageSize(long*) override { return unexpected("get_PageSize"); }
  HRESULT STDMETHODCALLTYPE put_PageSize(long) override { return unexpected("put_PageSize"); }
  HRESULT STDMETHODCALLTYPE get_Sort(BSTR*) override { return unexpected("get_Sort"); }
  HRESULT STDMETHODCALLTYPE put_Sort(BSTR) override { return unexpected("put_Sort"); }
  HRESULT STDMETHODCALLTYPE get_Status(long*) override { return unexpected("get_Status"); }
  HRESULT STDMETHODCALLTYPE get_State(LONG*) override { return unexpected("get_State"); }
  HRESULT STDMETHODCALLTYPE _xClone(_ADORecordset**) override { return unexpected("_xClone"); }
  HRESULT STDMETHODCALLTYPE UpdateBatch(AffectEnum) override { return unexpected("UpdateBatch"); }
  HRESULT STDMETHODCALLTYPE CancelBatch(AffectEnum) override { return unexpected("CancelBatch"); }
  HRESULT STDMETHODCALLTYPE get_CursorLocation(CursorLocationEnum*) override { return unexpected("get_CursorLocation"); }
  HRESULT STDMETHODCALLTYPE put_CursorLocation(CursorLocationEnum) override { return unexpected("put_CursorLocation"); }
  HRESULT STDMETHODCALLTYPE NextRecordset(VARIANT*, _ADORecordset**) override { return unexpected("NextRecordset"); }
  HRESULT STDMETHODCALLTYPE Supports(CursorOptionEnum, VARIANT_BOOL*) override { return unexpected("Supports"); }
  HRESULT STDMETHODCALLTYPE get_Collect(VARIANT, VARIANT*) override { return unexpected("get_Collect"); }
  HRESULT STDMETHODCALLTYPE get_MarshalOptions(MarshalOptionsEnum*) override { return unexpected("get_MarshalOptions"); }
  HRESULT STDMETHODCALLTYPE put_MarshalOptions(MarshalOptionsEnum) override { return unexpected("put_MarshalOptions"); }
  HRESULT STDMETHODCALLTYPE Find(BSTR, ADO_LONGPTR, SearchDirectionEnum, VARIANT) override { return unexpected("Find"); }
  HRESULT STDMETHODCALLTYPE Cancel() override { return unexpected("Cancel"); }
  HRESULT STDMETHODCALLTYPE get_DataSource(IUnknown**) override { return unexpected("get_DataSource"); }
  HRESULT STDMETHODCALLTYPE putref_DataSource(IUnknown*) override { return unexpected("putref_DataSource"); }
  HRESULT STDMETHODCALLTYPE _xSave(BSTR, PersistFormatEnum) override { return unexpected("_xSave"); }
  HRESULT STDMETHODCALLTYPE get_ActiveCommand(IDispatch**) override { return unexpected("get_ActiveCommand"); }
  HRESULT STDMETHODCALLTYPE put_StayInSync(VARIANT_BOOL) override { return unexpected("put_StayInSync"); }
  HRESULT STDMETHODCALLTYPE get_StayInSync(VARIANT_BOOL*) override { return unexpected("get_StayInSync"); }
  HRESULT STDMETHODCALLTYPE GetString(StringFormatEnum, long, BSTR, BSTR, BSTR, BSTR*) override { return unexpected("GetString"); }
  HRESULT STDMETHODCALLTYPE get_DataMember(BSTR*) override { return unexpected("get_DataMember"); }
  HRESULT STDMETHODCALLTYPE put_DataMember(BSTR) override { return unexpected("put_DataMember"); }
  HRESULT STDMETHODCALLTYPE CompareBookmarks(VARIANT, VARIANT, CompareEnum*) override { return unexpected("CompareBookmarks"); }
  HRESULT STDMETHODCALLTYPE Clone(LockTypeEnum, _ADORecordset**) override { return unexpected("Clone"); }
  HRESULT STDMETHODCALLTYPE Resync(AffectEnum, ResyncEnum) override { return unexpected("Resync"); }
  HRESULT STDMETHODCALLTYPE Seek(VARIANT, SeekEnum) override { return unexpected("Seek"); }
  HRESULT STDMETHODCALLTYPE put_Index(BSTR) override { return unexpected("put_Index"); }
  HRESULT STDMETHODCALLTYPE get_Index(BSTR*) override { return unexpected("get_Index"); }
  HRESULT STDMETHODCALLTYPE Save(VARIANT, PersistFormatEnum) override { return unexpected("Save"); }

 private:
  // A failure as ADO reports it: the line ends in the code, and the
  // connection's Errors collection holds the description.
  HRESULT failed(const std::string& line, HRESULT number);

  StandinConnection* connection_ = nullptr;  // once opened; the program holds its own reference
  bool open_ = false;
  bool adding_ = false;  // between AddNew and Update
};

}  // namespace ado_standin
