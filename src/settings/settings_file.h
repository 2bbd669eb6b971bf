// The settings file: an INI text, read and never written. DbPassword is the
// key of that name in section [Database]; section and key names are compared
// without regard to case, the first entry counts, blanks around the key and
// the value are dropped, and a value enclosed in matching double or single
// quotes loses them and keeps everything between. Lines starting with ';' or
// '#' are comments. The text is UTF-16 with its BOM in either byte order,
// UTF-8 with or without a BOM, or, when it is no valid UTF-8 and has no BOM,
// Windows-1252. Where no file or no key is found, the default applies.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lorvanta {

// The DbPassword entry of an INI text, when there is one.
std::optional<std::u16string> dbPasswordFromIniText(std::string_view bytes);

// Larger than this, the file is refused unread: a settings file is a few lines.
inline constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

// DbPassword from the file at path; the default when the file cannot be read
// or has no such entry. Never throws for a missing or unreadable file; throws
// std::runtime_error naming the file when it is larger than kMaxSettingsFileSize.
std::u16string dbPasswordFromIniFile(const std::filesystem::path& path);

}  // namespace lorvanta
