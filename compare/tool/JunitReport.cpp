#include "JunitReport.h"

#include "Utf8Text.h"

#include <pugixml.hpp>

#include <fstream>
#include <sstream>

namespace anari::velcomp::cli {

namespace {

std::string xmlText(const std::string &value)
{
  return validUtf8(value, true);
}

} // namespace

std::string junitReport(const std::vector<PairOutcome> &outcomes)
{
  size_t failures = 0, errors = 0;
  for (const PairOutcome &o : outcomes) {
    failures += o.result.status == Outcome::Differ;
    errors += o.result.status == Outcome::Error;
  }

  pugi::xml_document doc;
  pugi::xml_node suites = doc.append_child("testsuites");
  pugi::xml_node suite = suites.append_child("testsuite");
  for (pugi::xml_node node : {suites, suite}) {
    if (node == suite)
      node.append_attribute("name") = "velcomp";
    node.append_attribute("tests") = uint64_t(outcomes.size());
    node.append_attribute("failures") = uint64_t(failures);
    node.append_attribute("errors") = uint64_t(errors);
  }

  for (const PairOutcome &o : outcomes) {
    pugi::xml_node test = suite.append_child("testcase");
    test.append_attribute("classname") = "velcomp";
    test.append_attribute("name") = xmlText(o.pair.name).c_str();
    if (o.result.status == Outcome::Match)
      continue;
    const std::string report = xmlText(o.result.report());
    pugi::xml_node problem = test.append_child(
        o.result.status == Outcome::Differ ? "failure" : "error");
    problem.append_attribute("message") = report.c_str();
    problem.append_child(pugi::node_pcdata).set_value(report.c_str());
  }

  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

bool writeJunitReport(const std::string &path,
                      const std::vector<PairOutcome> &outcomes,
                      std::string &error)
{
  const std::string text = junitReport(outcomes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file)
    file << text;
  if (!file || !file.flush()) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

} // namespace anari::velcomp::cli
