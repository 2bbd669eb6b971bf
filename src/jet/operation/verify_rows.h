// What the table pass of the whole-file check learns of the rows as it
// scans them, so that the index entries can be checked afterwards in key
// order without holding the rows or reading them again: where the live rows
// are, and per index a digest of the rows' keys.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/value.h"
#include "jet/operation/verify_page.h"
#include "jet/structure/index_key.h"
#include "jet/structure/table_def.h"

namespace lorvanta::jet {

// The locations of a table's live rows, one bit per slot of its owned pages:
// what every index entry is checked against, without holding the rows (a
// table of millions of rows would not fit in memory).
class RowSlots {
 public:
  explicit RowSlots(std::vector<std::uint32_t> ownedPages) : pages_(std::move(ownedPages)) {
    firstBit_.reserve(pages_.size() + 1);
    placeOf_.assign(pages_.empty() ? 0 : pages_.back() + 1, kNotOwned);
    for (std::size_t k = 0; k < pages_.size(); ++k) placeOf_[pages_[k]] = static_cast<std::uint32_t>(k);
  }

  // Rows come page by page, ascending, as the scan finds them. The row's bit,
  // or nothing when the location was already taken (more than 256 slots on a page).
  std::optional<std::size_t> add(RowLocation at) {
    while (firstBit_.size() < pages_.size() && (firstBit_.empty() || pages_[firstBit_.size() - 1] != at.page)) {
      firstBit_.push_back(static_cast<std::uint32_t>(bitCount_));
    }
    const std::size_t bit = firstBit_.back() + at.row;
    if (bit >= bits_.size()) bits_.resize(std::max(bit + 1, 2 * bits_.size()), false);
    bitCount_ = std::max(bitCount_, bit + 1);
    if (bits_[bit]) return std::nullopt;
    bits_[bit] = true;
    return bit;
  }

  // After the scan: every owned page gets its (possibly empty) range.
  void finish() {
    while (firstBit_.size() <= pages_.size()) firstBit_.push_back(static_cast<std::uint32_t>(bitCount_));
  }

  // The bit of a live row, or nothing when no live row is there.
  std::optional<std::size_t> bitOf(RowLocation at) const {
    if (at.page >= placeOf_.size() || placeOf_[at.page] == kNotOwned) return std::nullopt;
    const std::size_t k = placeOf_[at.page];
    const std::size_t bit = firstBit_[k] + at.row;
    if (bit >= firstBit_[k + 1] || !bits_[bit]) return std::nullopt;
    return bit;
  }

  std::size_t bitCount() const { return bitCount_; }

 private:
  static constexpr std::uint32_t kNotOwned = 0xFFFFFFFF;
  std::vector<std::uint32_t> pages_;     // the table's owned pages, ascending
  std::vector<std::uint32_t> placeOf_;   // per page of the file up to the last owned: its place in pages_
  std::vector<std::uint32_t> firstBit_;  // per owned page, then the end
  std::vector<bool> bits_;               // grown by doubling; bitCount_ of them used
  std::size_t bitCount_ = 0;
};

// An order-free digest of (row, key) pairs: the same pairs, in any order,
// give the same digest; a pair missing, added or changed gives another (but
// for a chance of 2^-128).
class PairDigest {
 public:
  void add(RowLocation at, std::span<const std::uint8_t> key) {
    a_ += mixed(at, key, 0x9E3779B97F4A7C15u);
    b_ += mixed(at, key, 0xC2B2AE3D27D4EB4Fu);
  }
  bool operator==(const PairDigest&) const = default;

 private:
  // Eight bytes at a time, each word mixed in whole.
  static std::uint64_t mixed(RowLocation at, std::span<const std::uint8_t> key, std::uint64_t seed) {
    std::uint64_t h = mix(seed ^ (static_cast<std::uint64_t>(at.page) << 8 | at.row));
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) h = mix(h ^ getU64(&key[i]));
    std::uint64_t last = 0;
    for (std::size_t k = 0; i + k < key.size(); ++k) last |= static_cast<std::uint64_t>(key[i + k]) << (8 * k);
    return mix(h ^ last ^ (static_cast<std::uint64_t>(key.size()) << 56) ^ seed);
  }
  static std::uint64_t mix(std::uint64_t h) {
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    return h ^ (h >> 31);
  }
  std::uint64_t a_ = 0, b_ = 0;
};

// What the scan learns of an index from the rows, so that its entries can
// be checked in key order without reading every row again (the key's order
// is seldom the rows' order in the file): the digest of each row's key, and
// the rows whose key cannot be compared or depends on how an expanding letter
// counts (whose entries are checked against the row read again).
class IndexKeys {
 public:
  IndexKeys(const TableDef& t, const RealIndex& index) : table_(&t), index_(&index) {
    for (const IndexColumn& ic : index.columns) {
      const Column* c = t.columnByNumber(ic.columnNumber);
      if (c) columns_.push_back(static_cast<std::size_t>(c - t.columns.data()));
    }
  }

  PairDigest rows;
  std::vector<bool> uncompared;
  std::vector<bool> readAgain;

  // Every row the scan meets, whether its place was taken before or not.
  void count(const Row& row) {
    if (!allNull(row)) ++rowsWithKey_;
  }
  std::size_t rowsWithKey() const { return rowsWithKey_; }

  void add(const Row& row, RowLocation at, std::size_t bit) {
    // Without an expanding letter both ways of counting give one key.
    const bool expanding =
        std::any_of(columns_.begin(), columns_.end(), [&](std::size_t c) { return hasExpandingLetter(row[c].text); });
    const bool two = rowKeyInto(two_, *table_, *index_, row, Expansions::TwoPositions);
    const bool one = expanding ? rowKeyInto(one_, *table_, *index_, row, Expansions::OnePosition) : two;
    if (!two || !one) {
      mark(uncompared, bit);
    } else if (expanding && two_ != one_) {
      mark(readAgain, bit);
    } else if (!(index_->ignoreNulls() && allNull(row))) {
      rows.add(at, two_);
    }
  }
  static bool marked(const std::vector<bool>& bits, std::size_t bit) { return bit < bits.size() && bits[bit]; }

 private:
  bool allNull(const Row& row) const {
    return std::all_of(columns_.begin(), columns_.end(), [&](std::size_t c) { return row[c].null; });
  }
  static void mark(std::vector<bool>& bits, std::size_t bit) {
    if (bit >= bits.size()) bits.resize(bit + 1, false);
    bits[bit] = true;
  }

  const TableDef* table_;
  const RealIndex* index_;
  std::vector<std::size_t> columns_;  // the index's columns' places in a row
  KeyBytes two_, one_;                // this row's keys, counted both ways
  std::size_t rowsWithKey_ = 0;
};

}  // namespace lorvanta::jet
