// Growing a copy of a database through the engine's own insert, the way a
// user's file grew over the years: rows generated for any table's columns,
// added until the file reaches a size; and the reference table's primary-key
// leaf and last data page filled up so that the registration's row needs a
// new page of each. For test and benchmark files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lorvanta::jet::create {

// How the global usage map follows the growth: its inline row lengthened in
// place (as Access does), or its window slid forward (as another widespread
// writer does; create_global_window.h).
enum class GlobalMapGrowth { Lengthen, Slide };

// Adds generated rows to `table` until the file holds at least `bytes`.
// Returns the rows added.
std::uint64_t growToSize(const std::filesystem::path& path, const std::u16string& password,
                         const std::u16string& table, std::uint64_t bytes,
                         GlobalMapGrowth growth = GlobalMapGrowth::Lengthen);

// Adds `rows` generated rows to `table`.
std::uint64_t growRows(const std::filesystem::path& path, const std::u16string& password,
                       const std::u16string& table, std::uint64_t rows);

// Adds rows of kind 06 next to code 455 to a tblTabel-shaped table until the
// registration's row (06/455) would need both a new data page and a new
// primary-key page. Returns the rows added; throws JetError(Unsupported)
// when the two cannot be made to fill together.
std::uint64_t fillForRegistration(const std::filesystem::path& path, const std::u16string& password,
                                  const std::u16string& table);

}  // namespace lorvanta::jet::create
