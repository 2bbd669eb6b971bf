// A database file being built in memory, page by page, before it is written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "jet/page/pager.h"

namespace lorvanta::jet::create {

class PageImage {
 public:
  PageImage();  // holds page 0

  std::uint32_t append();  // a new zeroed page; refuses past Jet's largest file
  PageData& operator[](std::uint32_t page) { return *pages_.at(page); }
  const PageData& operator[](std::uint32_t page) const { return *pages_.at(page); }
  std::uint32_t count() const { return static_cast<std::uint32_t>(pages_.size()); }

  std::vector<std::uint8_t> bytes() const;

 private:
  std::vector<std::unique_ptr<PageData>> pages_;
};

}  // namespace lorvanta::jet::create
