// The Errors collection and its Error objects, as a connection hands them out
// after a failed call. Each get_Errors and get_Item makes a new object, so
// that each of the program's references is counted on its own.
#pragma once

#include <string>
#include <vector>

#include "counted_object.h"
#include "published_ado.h"

namespace ado_standin {

struct Failure {
  HRESULT number;
  std::wstring description;
};

class StandinError final : public CountedObject<ADOError> {
 public:
  explicit StandinError(Failure failure);

  HRESULT STDMETHODCALLTYPE get_Number(long* number) override;
  HRESULT STDMETHODCALLTYPE get_Source(BSTR* source) override;
  HRESULT STDMETHODCALLTYPE get_Description(BSTR* description) override;
  STANDIN_UNEXPECTED(get_HelpFile, BSTR*)
  STANDIN_UNEXPECTED(get_HelpContext, long*)
  STANDIN_UNEXPECTED(get_SQLState, BSTR*)
  STANDIN_UNEXPECTED(get_NativeError, long*)

 private:
  const Failure failure_;
};

class StandinErrors final : public CountedObject<ADOErrors> {
 public:
  explicit StandinErrors(std::vector<Failure> failures);

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override;
  STANDIN_UNEXPECTED(_NewEnum, IUnknown**)
  STANDIN_UNEXPECTED(Refresh)
  HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, ADOError** error) override;
  STANDIN_UNEXPECTED(Clear)

 private:
  const std::vector<Failure> failures_;
};

}  // namespace ado_standin
