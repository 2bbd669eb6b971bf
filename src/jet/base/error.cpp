/*
 * Builds and throws the engine's exception, putting the page and offset into the text since
 * JetError itself stores just the kind and the description.
 */
#include "jet/base/error.h"

namespace lorvanta::jet {

void throwCorrupt(const std::string& what, std::uint32_t page, std::size_t offset) {
  throw JetError(ErrorKind::Corrupt, "The database file is damaged: " + what + " (page " +
                                         std::to_string(page) + ", offset " +
                                         std::to_string(offset) + ").");
}

void throwError(ErrorKind kind, const std::string& description) {
  throw JetError(kind, description);
}

}  // namespace lorvanta::jet
