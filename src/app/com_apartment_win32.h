// COM for the program's one thread, for as long as the object lives.
#pragma once

#include <objbase.h>

#include <stdexcept>

namespace lorvanta {

class ComApartment {
 public:
  ComApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(hr)) throw std::runtime_error("COM could not be initialised.");
  }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace lorvanta
