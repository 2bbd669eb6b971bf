// Text from outside (a typed folder, a file name) as messages echo it: a
// control character cannot end a line or drive the terminal, it shows as an
// escape ("\n", "\t", "\x1b").
#pragma once

#include <string>
#include <string_view>

namespace lorvanta {

// UTF-8 in and out; C0 controls, DEL and the C1 controls escaped, the rest kept.
std::string escapeControls(std::string_view utf8);
std::u16string escapeControls(std::u16string_view text);

}  // namespace lorvanta
