/*
 * Writes a bash function as text and registers it for the program with complete -F. The function
 * first looks at the word before the cursor: if that is an option taking a value, it offers values
 * of that kind and returns. Otherwise it falls through to the option names after a dash, or to
 * file names.
 */
#include "capture_cli/BashCompletion.h"

namespace capture_cli {

namespace {

// A shell function name for the program: "_capture_replay".
std::string functionName(const std::string &program)
{
  std::string name = "_";
  for (const char c : program) {
    // Explicit ASCII ranges keep the result independent of the locale.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  return name;
}

// The options whose value is of this kind, as one case pattern "a|b", or
// empty when there are none.
std::string caseOf(const std::vector<CompletedOption> &options,
                   CompletedOption::Value value)
{
  std::string pattern;
  for (const CompletedOption &o : options) {
    if (o.value != value)
      continue;
    if (!pattern.empty())
      pattern += '|';
    pattern += o.name;
  }
  return pattern;
}

} // namespace

std::string bashCompletion(const std::string &program,
                           const std::vector<CompletedOption> &options)
{
  using Value = CompletedOption::Value;
  const std::string function = functionName(program);
  std::string names;
  for (const CompletedOption &o : options)
    names += (names.empty() ? "" : " ") + o.name;

  std::string script = "# bash completion for " + program +
                       ", made from its option table\n" + function +
                       "()\n{\n"
                       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                       "  [ \"$COMP_CWORD\" -gt 0 ] && "
                       "prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                       "  case \"$prev\" in\n";
  // Each Words option needs an arm of its own because its choices differ; the other kinds share
  // one arm per kind below.
  for (const CompletedOption &o : options) {
    if (o.value == Value::Words) {
      script += "  " + o.name + ") COMPREPLY=($(compgen -W '" + o.words +
                "' -- \"$cur\")); return ;;\n";
    }
  }
  const struct
  {
    Value value;
    const char *reply;
  } kinds[] = {
      {Value::File, "COMPREPLY=($(compgen -f -- \"$cur\"))"},
      {Value::Directory, "COMPREPLY=($(compgen -d -- \"$cur\"))"},
      {Value::Text, "COMPREPLY=()"},
  };
  for (const auto &kind : kinds) {
    const std::string pattern = caseOf(options, kind.value);
    // An empty pattern would leave an arm with nothing before its parenthesis, which bash rejects.
    // Flags (Value::None) get no arm, so the word after a flag completes like a free one.
    if (!pattern.empty())
      script += "  " + pattern + ") " + kind.reply + "; return ;;\n";
  }
  script += "  esac\n"
            "  case \"$cur\" in\n"
            "  -*) COMPREPLY=($(compgen -W '" +
            names +
            "' -- \"$cur\")); return ;;\n"
            "  esac\n"
            "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
            "}\n"
            "complete -o filenames -F " +
            function + " " + program + "\n";
  return script;
}

} // namespace capture_cli
