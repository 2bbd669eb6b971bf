// The engine's one exception. Descriptions say what is wrong and where (page,
// offset) and never contain the password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lorvanta::jet {

enum class ErrorKind {
  NotJet4,        // not a Jet 4 database (other version, other format, empty)
  Corrupt,        // a structure fails a check
  WrongPassword,
  NotFound,       // table or column
  Unsupported,    // valid file, but something this engine does not do
  Query,          // the query text
  Io,
  Busy,           // another program holds the file
};

class JetError : public std::runtime_error {
 public:
  JetError(ErrorKind kind, const std::string& description)
      : std::runtime_error(description), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// A structure that fails a check, reported with where it was found.
[[noreturn]] void throwCorrupt(const std::string& what, std::uint32_t page, std::size_t offset);
[[noreturn]] void throwError(ErrorKind kind, const std::string& description);

}  // namespace lorvanta::jet
