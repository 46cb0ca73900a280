/*
 * Emits a plan twice, once as given and once with its texts overwritten by plainTwin, and compares
 * the tokens of both programs. The twin keeps text lengths, counts and the parts of IDs that name
 * variables, so that a difference in code points to the content of a text. Both programs must scan
 * without fault before their tokens are compared.
 */
#include "EmitCheck.h"

#include "CSourceScan.h"
#include "capture_replay/EmitC.h"

#include <fstream>
#include <sstream>

namespace capture_fuzz {

namespace {

namespace fs = std::filesystem;
using capture_replay::Plan;

// The same number of bytes, all letters.
void plain(std::string &text)
{
  text.assign(text.size(), 'a');
}

// Object IDs keep '@' and digits, which decide the names of C variables.
void plainId(std::string &id)
{
  // For example, mesh@12 becomes aaaa@12.
  for (char &c : id) {
    if (c != '@' && (c < '0' || c > '9'))
      c = 'a';
  }
}

Plan plainTwin(Plan plan)
{
  plain(plan.captureName);
  for (std::string &e : plan.extensions)
    plain(e);
  for (capture_replay::Skipped &s : plan.skipped) {
    plain(s.kind);
    plain(s.where);
  }
  for (capture_replay::PlanObject &o : plan.objects) {
    plainId(o.id);
    plain(o.subtype);
    for (capture_replay::Parameter &p : o.parameters) {
      plain(p.name);
      plain(p.value.text);
      for (std::string &s : p.value.strings)
        plain(s);
    }
  }
  return plan;
}

// Emits and scans; false when the emitter refused.
bool emitAndScan(const Plan &plan, const fs::path &dir, CSourceScan &scan)
{
  std::string error;
  if (!capture_replay::emitCProgram(plan, dir.string(), error))
    return false;
  // Binary mode lets the scan see each byte as it was written.
  std::ifstream in(dir / capture_replay::kEmittedSourceName, std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  scan = scanCSource(source.str());
  return true;
}

} // namespace

std::string emittedProgramFault(const Plan &plan, const fs::path &dir)
{
  CSourceScan program, twin;
  if (!emitAndScan(plan, dir / "program", program))
    return std::string();
  if (!program.fault.empty())
    return "the emitted program: " + program.fault;
  // The twin differs only in its texts, so a refusal here means that the emitter's choice hung on
  // their content.
  if (!emitAndScan(plainTwin(plan), dir / "plain", twin))
    return "the emitter refused the plain twin of a plan it took";
  if (!twin.fault.empty())
    return "the plain twin: " + twin.fault;
  const std::string difference = codeDifference(program, twin);
  return difference.empty()
             ? std::string()
             : "the code differs from the plain twin's: " + difference;
}

} // namespace capture_fuzz
