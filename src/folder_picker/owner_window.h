#pragma once

#include <cstdint>

namespace lorvanta {

// A window that can own a modal dialog: only its native handle is used.
class OwnerWindow {
 public:
  virtual ~OwnerWindow() = default;
  virtual std::uintptr_t nativeHandle() const = 0;
};

}  // namespace lorvanta
