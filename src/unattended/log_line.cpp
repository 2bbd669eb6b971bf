#include "unattended/log_line.h"

#include <cstdio>
#include <cstdlib>

#include "common/utf16.h"

namespace lorvanta {

namespace {

constexpr std::u16string_view kSeparator = u" | ";

// One line whatever the value holds: a folder typed with a line break would
// otherwise start a line of its own that looks like another run's.
std::u16string oneLine(std::u16string text) {
  for (char16_t& c : text)
    if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) c = u' ';
  return text;
}

}  // namespace

std::u16string isoLocalTime(const LocalTime& t) {
  const int offset = std::abs(t.offsetMinutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return fromUtf8(text);
}

std::u16string logLine(const RunContext& context, const Answer& answer) {
  std::u16string line = isoLocalTime(context.time);
  line += std::u16string(kSeparator) + u"computer=" + oneLine(context.computer);
  line += std::u16string(kSeparator) + u"user=" + oneLine(context.user);
  line += std::u16string(kSeparator) + u"version=" + oneLine(context.version);
  line += std::u16string(kSeparator) + u"folder=" + oneLine(context.folder);
  for (const std::u16string& part : answer.lines) line += std::u16string(kSeparator) + oneLine(part);
  return line;
}

}  // namespace lorvanta
