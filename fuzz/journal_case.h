// The commit the journal target judges journals of: a small file of eight
// pages, and a commit that rewrites three of them (page 0 among them) and
// appends two. An input is one byte saying how many of the commit's five page
// writes reached the file (0 to 5, modulo 6), then the journal's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jet/page/pager.h"

namespace lorvanta::jet::journal_case {

using Bytes = std::vector<std::uint8_t>;

inline const std::filesystem::path kDatabase = "/data/dbQOR.mdb";
inline constexpr std::size_t kCommitPages = 5;

Bytes originalDatabase();
// The commit's pages, ascending: the order the pager writes them in.
std::map<std::uint32_t, PageData> commitPages();
// The file once the first `written` of the commit's pages reached it.
Bytes databaseWith(std::size_t written);

// The journals real commits leave when cut off at each of their operations
// (the machine stopped there), each as a fuzz input, named by where it stopped.
std::vector<std::pair<std::string, Bytes>> realJournals();

}  // namespace lorvanta::jet::journal_case
