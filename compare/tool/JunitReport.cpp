/*
 * Turns the outcomes of a run into a JUnit XML document built as a pugixml tree and saved to a
 * string. junitReport counts failures and errors first, then appends one test case per pair, with
 * picture metrics as properties and the text report for each pair that does not match.
 */
#include "JunitReport.h"

#include "Utf8Text.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

namespace anari::velcomp::cli {

namespace {

// Used for names, paths and reports. pugixml copies the strings it is given, so passing c_str() of
// a temporary result is fine.
std::string xmlText(const std::string &value)
{
  return validUtf8(value, true);
}

// The metrics of the pictures, as properties of the test case.
void addImageProperties(const ImageComparison &c, pugi::xml_node test)
{
  pugi::xml_node properties = test.append_child("properties");
  const auto add = [&](const char *name, const std::string &value) {
    pugi::xml_node p = properties.append_child("property");
    p.append_attribute("name") = name;
    p.append_attribute("value") = xmlText(value).c_str();
  };
  add("image.differs", c.differs ? "true" : "false");
  add("image.expected", c.inExpected ? c.expectedPath : "");
  add("image.actual", c.inActual ? c.actualPath : "");
  // Without two pictures of one size there are no measurements, so only the verdict and the paths
  // are written.
  if (!c.sameSize())
    return;
  char text[32];
  // Seventeen significant digits let a reader recover the exact double. Equal pictures have an
  // infinite PSNR, which the same format prints as "inf" below.
  std::snprintf(text, sizeof(text), "%.17g", c.fractionBeyond());
  add("image.fractionBeyondThreshold", text);
  add("image.largestDifference", std::to_string(c.largest));
  add("image.largestDifferenceAt", std::to_string(c.largestX) + "," +
                                       std::to_string(c.largestY) + "," +
                                       channelName(c.largestChannel));
  std::snprintf(text, sizeof(text), "%.17g", c.psnr);
  add("image.psnr", text);
}

} // namespace

std::string junitReport(const std::vector<PairOutcome> &outcomes)
{
  size_t failures = 0, errors = 0;
  // Counted before the tree is built, because the totals are attributes of the enclosing elements.
  for (const PairOutcome &o : outcomes) {
    failures += o.result.status == Outcome::Differ;
    errors += o.result.status == Outcome::Error;
  }

  pugi::xml_document doc;
  pugi::xml_node suites = doc.append_child("testsuites");
  pugi::xml_node suite = suites.append_child("testsuite");
  // Node handles are cheap copies that refer to the same element, so the loop changes the tree
  // itself. Both levels carry equal counts, as there is a single suite.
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
    if (o.image.compared)
      addImageProperties(o.image, test);
    // A test case without a failure or error child counts as passed.
    if (o.result.status == Outcome::Match)
      continue;
    const std::string report = xmlText(o.result.report());
    pugi::xml_node problem = test.append_child(
        o.result.status == Outcome::Differ ? "failure" : "error");
    // The report is given twice, as attribute and as element text; pugixml escapes markup
    // characters in both when saving.
    problem.append_attribute("message") = report.c_str();
    problem.append_child(pugi::node_pcdata).set_value(report.c_str());
  }

  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

} // namespace anari::velcomp::cli
