#pragma once

#include "velcomp/DiffResult.h"

#include <stdexcept>
#include <string>

namespace anari::velcomp {

// The messages of errors that are limits of this tool begin with this text.
extern const char *const kToolLimitPrefix;

// A capture that parsed but cannot be compared: a reference to an undefined
// object, a missing or wrongly sized blob, or one that exceeds a limit of
// this tool, such as a graph nested too deeply. Raised inside the engine and
// turned into an error result by diffCaptures; it never leaves the library.
class InvalidCapture : public std::runtime_error
{
public:
  explicit InvalidCapture(const std::string &message,
                          ErrorKind kind = ErrorKind::BadCapture)
      : std::runtime_error(message), m_message(message), m_kind(kind)
  {
  }

  ErrorKind kind() const { return m_kind; }

  // The whole message, which may quote capture text with zero bytes:
  // what() ends at the first.
  const std::string &message() const { return m_message; }

private:
  std::string m_message;
  ErrorKind m_kind;
};

// Throws the error of a comparison that exceeds a limit of this tool, which
// is no fault of the captures.
[[noreturn]] inline void exceedLimit(const std::string &what)
{
  throw InvalidCapture(kToolLimitPrefix + what, ErrorKind::ToolLimit);
}

} // namespace anari::velcomp
