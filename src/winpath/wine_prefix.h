// The Wine prefix that Windows paths resolve through on Linux, and what to
// tell the user when it, or the drive a path names, is not there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lorvanta {

// $WINEPREFIX when set and not empty, else ~/.wine.
std::filesystem::path winePrefix();

// The host folder of the prefix's drive C: (the target of dosdevices/c:),
// when that is a folder.
std::optional<std::filesystem::path> driveCFolder();

// For a Windows path whose prefix or drive is missing: one sentence naming the
// prefix and the host folder that was searched. Empty when both are there and
// for a host path.
std::u16string missingDriveExplanation(const std::u16string& windowsPath);

}  // namespace lorvanta
