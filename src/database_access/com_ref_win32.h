// Owning references to COM objects, BSTRs and VARIANTs: released when dropped.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

namespace lorvanta {

template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComRef() {
    if (p_) p_->Release();
  }

  // Another reference to an object held elsewhere.
  static ComRef share(Interface* object) {
    ComRef ref;
    ref.p_ = object;
    if (object) object->AddRef();
    return ref;
  }

  Interface* get() const { return p_; }
  Interface* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: drops what is held first.
  Interface** put() {
    *this = ComRef();
    return &p_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

 private:
  Interface* p_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::u16string& text)
      : b_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }

  BSTR get() const { return b_; }
  BSTR* put() {
    SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  std::u16string text() const {
    return b_ ? std::u16string(reinterpret_cast<const char16_t*>(b_), SysStringLen(b_))
              : std::u16string();
  }

 private:
  BSTR b_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&v_); }

  static Variant text(const std::u16string& value) {
    Variant v;
    v.v_.vt = VT_BSTR;
    v.v_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.data()),
                                     static_cast<UINT>(value.size()));
    return v;
  }
  static Variant dispatch(IDispatch* object) {
    Variant v;
    v.v_.vt = VT_DISPATCH;
    v.v_.pdispVal = object;
    if (object) object->AddRef();
    return v;
  }
  static Variant integer(long value) {
    Variant v;
    v.v_.vt = VT_I4;
    v.v_.lVal = value;
    return v;
  }
  // An optional argument left out, as a caller that gives none passes it.
  static Variant missing() {
    Variant v;
    v.v_.vt = VT_ERROR;
    v.v_.scode = DISP_E_PARAMNOTFOUND;
    return v;
  }

  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }

  // By value, as the interfaces take it; the callee does not own it.
  const VARIANT& get() const { return v_; }

 private:
  VARIANT v_;
};

}  // namespace lorvanta
