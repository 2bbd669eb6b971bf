// The global usage map as another widespread writer keeps it: an inline row
// that never grows, whose window of pages slides forward as the file grows
// past it. Pages before the window are then not known to be free; the file
// stays valid for every reader. For test and benchmark files of that kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lorvanta::jet::create {

// Moves the inline window of page 1's row 0 to start at `start` (a multiple
// of 8, at most the file's page count): pages of the file the old window
// knew keep their bits, other pages of the file are in use, pages past the
// end are free. Throws JetError(Unsupported) when row 0 is not inline.
void slideGlobalMapWindow(const std::filesystem::path& path, const std::u16string& password, std::uint32_t start);

// Slides the window, if less than a quarter of it is left, so that half of
// it lies past the end. Returns the pages a step of growth may add before
// the window must slide again.
std::uint32_t keepGlobalMapWindowAhead(const std::filesystem::path& path, const std::u16string& password);

}  // namespace lorvanta::jet::create
