#pragma once

// The bash completion script of a command-line program, made from the
// program's own option table so that the two cannot drift apart.

#include <string>
#include <vector>

namespace capture_cli {

struct CompletedOption
{
  enum class Value
  {
    None,      // a flag
    Text,      // a value nothing can be offered for
    File,      // a file name
    Directory, // a directory name
    Words      // one of `words`
  };
  std::string name; // "--format", "-h"
  Value value{Value::None};
  std::string words; // for Words: the choices, separated by blanks
};

// The script for `program` (a name of letters, digits, '-' and '_'):
// options complete after '-', each option's value as its kind says, and
// anything else as a file name.
std::string bashCompletion(const std::string &program,
                           const std::vector<CompletedOption> &options);

} // namespace capture_cli
