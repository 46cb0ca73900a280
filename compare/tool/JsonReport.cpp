/*
 * Builds the JSON form of a run, either as a whole document or as the options alone. jsonReport
 * lets describePair fill one object per pair, which goes into a list for directories or is the
 * document itself for a single pair, and then adds the options. Small helpers turn each
 * difference, deviation and picture comparison into a value, with null standing for what does not
 * apply. Strings taken from captures, paths and patterns go through text() first, because the
 * final dump throws on invalid UTF-8.
 */
#include "JsonReport.h"

#include "TextReport.h"
#include "Utf8Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace anari::velcomp::cli {

namespace {

using nlohmann::json;

json text(const std::string &value)
{
  return validUtf8(value, false);
}

// Shared by jsonReport and optionsText, so both show the same settings. Image settings are added
// by those callers, since they live in a separate struct.
json optionsJson(const DiffOptions &o)
{
  json unordered = json::array();
  for (const std::string &pattern : o.unorderedArrays)
    unordered.push_back(text(pattern));
  json ignored = json::array();
  for (const std::string &pattern : o.ignorePaths)
    ignored.push_back(text(pattern));
  json tolerances = json::array();
  for (const PathTolerance &t : o.pathTolerances) {
    tolerances.push_back({{"pattern", text(t.pattern)},
                          {"absTol", t.absTol},
                          {"relTol", t.relTol},
                          {"ulps", t.ulps}});
  }
  json options{{"absTol", o.absTol},
               {"relTol", o.relTol},
               {"ulps", o.ulps},
               {"unorderedArrays", unordered},
               {"allArraysUnordered", o.allArraysUnordered},
               {"compareCalls", o.compareCalls},
               {"maxDifferences", o.maxDifferences},
               {"maxElementDifferences", o.maxElementDifferences},
               {"ignorePaths", ignored},
               {"pathTolerances", tolerances},
               {"callNamesOnly", o.callNamesOnly}};
  // Present only when switched on, so a reader must take a missing key as false.
  if (o.verifyBlobs)
    options["verifyBlobs"] = true;
  return options;
}

json imageOptionsJson(const ImageOptions &images)
{
  return {{"threshold", images.threshold}, {"fraction", images.fraction}};
}

json differenceJson(const Difference &d)
{
  json entry{{"path", text(d.path)},
             {"expected", text(d.expected)},
             {"actual", text(d.actual)},
             {"note", text(d.note)},
             {"message", text(d.message())}};
  // The key is left out when no component is singled out, so readers must not expect an empty
  // list.
  const std::vector<size_t> which = differingComponents(d.expected, d.actual);
  if (!which.empty())
    entry["differingComponents"] = which;
  return entry;
}

json deviationJson(const FloatDeviation &d)
{
  // Zero components means that no deviation was recorded, which becomes null.
  if (d.components == 0)
    return json();
  return json{{"value", d.value},
              {"path", text(d.path)},
              {"component", d.component},
              {"components", d.components}};
}

// A missing picture has a null path and no size key. The metrics appear only for two pictures of
// one size, as the fields hold no measurements otherwise.
json imageJson(const ImageComparison &c)
{
  json image{{"expectedPath", c.inExpected ? text(c.expectedPath) : json()},
             {"actualPath", c.inActual ? text(c.actualPath) : json()},
             {"differs", c.differs}};
  // A braced list becomes an object only if each element is a pair starting with a string; two
  // numbers therefore give an array such as [640, 480].
  if (c.inExpected)
    image["expectedSize"] = {c.expectedWidth, c.expectedHeight};
  if (c.inActual)
    image["actualSize"] = {c.actualWidth, c.actualHeight};
  if (c.sameSize()) {
    image["pixels"] = c.pixels;
    image["pixelsBeyondThreshold"] = c.beyond;
    image["fractionBeyondThreshold"] = c.fractionBeyond();
    image["largestDifference"] = {{"value", c.largest},
                                  {"x", c.largestX},
                                  {"y", c.largestY},
                                  {"channel", channelName(c.largestChannel)}};
    // Equal pictures have an infinite PSNR, which JSON has no number for.
    image["psnr"] = std::isinf(c.psnr) ? json() : json(c.psnr);
  }
  return image;
}

// The fields of one compared pair.
void describePair(const PairOutcome &o, json &out)
{
  const DiffResult &r = o.result;
  out["name"] = text(o.pair.name);
  out["expectedPath"] = o.pair.inExpected ? text(o.pair.expectedPath) : json();
  out["actualPath"] = o.pair.inActual ? text(o.pair.actualPath) : json();
  out["status"] = exitStatus(r.status);
  // A pair in error reports 0 and an empty list, whatever was counted before it failed. For a
  // differing pair the total can exceed the length of "differences", because the list is capped
  // and the count is not.
  out["total"] = r.status == Outcome::Error ? 0 : r.total;
  json differences = json::array();
  if (r.status == Outcome::Differ) {
    for (const Difference &d : r.differences)
      differences.push_back(differenceJson(d));
  }
  out["differences"] = differences;
  out["error"] = r.status == Outcome::Error ? text(r.error) : json();
  // The text report as velcomp prints it, and its deviation lines.
  out["report"] = text(r.report());
  out["deviationReport"] = text(r.deviationReport());
  const auto texts = [](const std::vector<std::string> &patterns) {
    json list = json::array();
    for (const std::string &pattern : patterns)
      list.push_back(text(pattern));
    return list;
  };
  out["unusedUnorderedPatterns"] = texts(r.unusedUnorderedPatterns);
  out["unusedIgnorePatterns"] = texts(r.unusedIgnorePatterns);
  out["unusedTolerancePatterns"] = texts(r.unusedTolerancePatterns);
  if (o.image.compared)
    out["image"] = imageJson(o.image);
  const bool deviations = r.status == Outcome::Differ;
  // Both keys are present for every pair; they are null unless the pair differs, even if a
  // matching pair recorded deviations within tolerance.
  out["largestDeviation"] = {
      {"absolute", deviations ? deviationJson(r.largestAbsolute) : json()},
      {"relative", deviations ? deviationJson(r.largestRelative) : json()}};
}

} // namespace

std::string jsonReport(const std::vector<PairOutcome> &outcomes,
                       bool directories, const DiffOptions &options,
                       const ImageOptions &images, int status)
{
  json doc = json::object();
  // Only the directory form uses the status argument; a single pair takes its status from its own
  // result. Without directories and without outcomes, the document holds just the options.
  if (directories) {
    uint64_t total = 0;
    json captures = json::array();
    for (const PairOutcome &o : outcomes) {
      json pair = json::object();
      describePair(o, pair);
      captures.push_back(pair);
      // Pairs in error add nothing: results of 3 differences, an error and 2 differences give a
      // total of 5.
      if (o.result.status == Outcome::Differ)
        total += o.result.total;
    }
    doc["status"] = status;
    doc["total"] = total;
    doc["captures"] = captures;
  } else if (!outcomes.empty()) {
    describePair(outcomes.front(), doc);
  }
  // Added last for both forms. The library's default object sorts its keys, so the order of
  // assignment does not show in the output.
  doc["options"] = optionsJson(options);
  if (images.compare)
    doc["options"]["images"] = imageOptionsJson(images);
  return doc.dump(2) + "\n";
}

// Unlike jsonReport, the text does not end in a line feed.
std::string optionsText(const DiffOptions &options, const ImageOptions &images)
{
  json o = optionsJson(options);
  if (images.compare)
    o["images"] = imageOptionsJson(images);
  return o.dump(2);
}

} // namespace anari::velcomp::cli
