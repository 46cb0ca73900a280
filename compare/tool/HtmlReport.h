#pragma once

// The report as one self-contained HTML5 page (--html <file>): the verdict
// and counts, for directories a row per capture (worst first, filtered by
// status and searched by name), and per capture its differences in a tree
// by object path, its largest deviations, the options in force, the command
// that records the baseline again and, with --images, the pictures.
//
// Every text of a capture reaches the page as its message quote (the
// capture's own escapes), then escaped for HTML; the page's script reads
// only the page, never a capture text, and the page's security policy lets
// no other script run and nothing be fetched.

#include <string>

namespace anari::velcomp::cli {

struct RunOutcome;

std::string htmlReport(const RunOutcome &run);

// Text escaped for HTML element content and quoted attribute values.
std::string htmlEscaped(const std::string &text);

} // namespace anari::velcomp::cli
