#include "common/shown_text.h"

#include <cstdio>

#include "common/utf16.h"

namespace lorvanta {

std::u16string escapeControls(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (!control) {
      out += c;
      continue;
    }
    switch (c) {
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
        out += fromUtf8(hex);
      }
    }
  }
  return out;
}

std::string escapeControls(std::string_view utf8) { return toUtf8(escapeControls(fromUtf8(utf8))); }

}  // namespace lorvanta
