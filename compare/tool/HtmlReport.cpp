/*
 * Builds the whole HTML report as one string that needs no other file: style, script and pictures
 * are embedded. htmlReport counts the outcomes, writes the head, adds a table of captures for a
 * directory run, and then has writeCapture append one section per outcome, with its tree of
 * differences and its pictures. The writers all append to the same output string, so the order of
 * the calls is the order of the page. Text from captures, paths and commands goes through quoted
 * or shown before it is appended. The pictures are read from disk again here, so their files must
 * still exist.
 */
#include "HtmlReport.h"

#include "HtmlPage.h"
#include "JsonReport.h"
#include "ReportFormats.h"
#include "TextReport.h"
#include "Utf8Text.h"

#include "capture_text/PrintableText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace anari::velcomp::cli {

// Both kinds of quotes are replaced too, so the result fits inside attribute values as well as
// between tags. Apply it once only: a second pass would turn "&lt;" into "&amp;lt;".
std::string htmlEscaped(const std::string &text)
{
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

namespace {

// A capture text as the page shows it: its message quote, escaped.
std::string quoted(const std::string &text)
{
  // Escaping comes last, so that characters the quoting itself adds are escaped as well.
  return htmlEscaped(capture_text::printableText(text));
}

// A text of velcomp's own that may hold capture bytes (an error, a path).
std::string shown(const std::string &text)
{
  return htmlEscaped(validUtf8(text, true));
}

std::string base64(const std::string &bytes)
{
  // Four characters for every three bytes begun, plus one for the terminating zero that
  // EVP_EncodeBlock writes. Four bytes need 4 * 2 + 1 = 9.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(
      reinterpret_cast<unsigned char *>(out.data()),
      reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
  // The returned length leaves out the terminating zero, so this cuts it off: 8 characters remain
  // for four bytes, and none for empty input.
  out.resize(size_t(n));
  return out;
}

// "'sha256-...'" of a text, as a security policy names an inline script or
// style sheet it allows.
std::string policyHash(const std::string &text)
{
  // The browser hashes exactly what stands between the tags, so the text given here must be the
  // embedded one byte for byte; one extra line feed would block the script or the style. The 32
  // bytes of a SHA-256 digest become 44 base64 characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return "'sha256-" +
         base64(std::string(reinterpret_cast<char *>(digest), length)) + "'";
}

// These words serve as visible text, as CSS classes and as the data-status values that the page's
// filter compares, so they cannot be changed here alone.
const char *statusName(const PairOutcome &o)
{
  switch (o.result.status) {
  case Outcome::Match:
    return "match";
  case Outcome::Differ:
    return "differ";
  default:
    return "error";
  }
}

// The worst first: errors, then differences, then matches; by name within.
std::vector<size_t> worstFirst(const std::vector<PairOutcome> &outcomes)
{
  // Sorts positions rather than outcomes, so that each capture keeps its index as its anchor on
  // the page.
  std::vector<size_t> order(outcomes.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // A higher exit status is worse and goes first. The sort is stable and looks at nothing but the
  // status, so the order by name within a status is the one the outcomes came in.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const auto rank = [&](size_t i) {
      return exitStatus(outcomes[i].result.status);
    };
    return rank(a) > rank(b);
  });
  return order;
}

// The groups of the tree: object paths split at their dots (not at a dot
// within brackets). Paths deeper than this are grouped by their first
// segments, so that a hostile depth costs no stack.
constexpr size_t kTreeDepth = 24;

// "world.instance[a.b].id" gives "world", "instance[a.b]" and "id". There are at most kTreeDepth
// parts, the last of which keeps its remaining dots. An empty path gives one empty part, so the
// result is not empty.
std::vector<std::string> segments(const std::string &path)
{
  std::vector<std::string> parts;
  std::string part;
  int brackets = 0;
  for (const char c : path) {
    if (c == '.' && brackets == 0 && parts.size() + 1 < kTreeDepth) {
      parts.push_back(part);
      part.clear();
      continue;
    }
    // A closing bracket without an opening one is not counted, which keeps the depth from going
    // below zero and later dots splitting as usual.
    brackets += c == '[' ? 1 : c == ']' && brackets > 0 ? -1 : 0;
    part += c;
  }
  parts.push_back(part);
  return parts;
}

// The map finds a child by its segment, while order remembers the sequence for display; writeTree
// fills both together. Each node owns its children, and differences holds indexes into the list
// being shown.
struct TreeNode
{
  std::string path; // joined from the frame down to here
  std::vector<size_t> differences;
  std::vector<std::string> order; // children in the order first met
  std::map<std::string, std::unique_ptr<TreeNode>> children;
  size_t count{0}; // differences here and below
};

// One difference as a line whose text is the report's line.
void writeDifference(const Difference &d, std::string &out)
{
  out += "<li class=\"difference\" data-path=\"" + quoted(d.path) +
         "\"><code class=\"path\">" + quoted(d.path) + "</code>: ";
  // A note stands in for the two values, so such a difference has no expected and got part.
  if (!d.note.empty()) {
    out += "<span class=\"note\">" + quoted(d.note) + "</span></li>\n";
    return;
  }
  const std::vector<size_t> which = differingComponents(d.expected, d.actual);
  const auto side = [&](const std::string &text, const char *cls) {
    std::string marked;
    const std::vector<std::string> parts =
        which.empty() ? std::vector<std::string>() : tupleComponents(text);
    // The tuple is put together again alongside the marked version. For "(1, 2, 3)" with component
    // 1 differing, marked becomes "1, <mark>2</mark>, 3" and rebuilt ends up equal to the text. A
    // text spaced as "(1,2)" does not compare equal and is shown whole, without marks.
    std::string rebuilt = "(";
    size_t next = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
      rebuilt += k ? ", " : "";
      marked += k ? ", " : "";
      rebuilt += parts[k];
      // One forward pass is enough as long as the indexes in which are ascending.
      if (next < which.size() && which[next] == k) {
        marked += "<mark>" + quoted(parts[k]) + "</mark>";
        ++next;
      } else {
        marked += quoted(parts[k]);
      }
    }
    // Components are marked only where the tuple reads back as written.
    const bool tuple = !parts.empty() && rebuilt + ")" == text;
    return std::string("<span class=\"") + cls + "\">" +
           (tuple ? "(" + marked + ")" : quoted(text)) + "</span>";
  };
  out += "expected " + side(d.expected, "expected") + ", got " +
         side(d.actual, "actual") + "</li>\n";
}

// Writes the differences of the node itself before its children. It recurses once per level, which
// the limit in segments keeps to kTreeDepth.
void writeNode(const TreeNode &node, const std::vector<Difference> &all,
               bool open, std::string &out)
{
  if (!node.differences.empty()) {
    out += "<ul>\n";
    for (size_t i : node.differences)
      writeDifference(all[i], out);
    out += "</ul>\n";
  }
  for (const std::string &name : node.order) {
    const TreeNode &child = *node.children.at(name);
    out += std::string("<details") + (open ? " open" : "") + " data-node=\"" +
           quoted(child.path) + "\"><summary>" + quoted(name) +
           " <span class=\"count\">(" + std::to_string(child.count) +
           ")</span></summary>\n";
    // A child with more than 200 differences may be open itself, but everything below it starts
    // closed, because false is passed on down. With 600 in all, a child of 450 shows its groups
    // closed, while one of 150 is open throughout.
    writeNode(child, all, open && child.count <= 200, out);
    out += "</details>\n";
  }
}

// flat: every difference at the root (the note of a capture on one side,
// whose path is the capture's name).
void writeTree(const std::vector<Difference> &differences, bool flat,
               std::string &out)
{
  TreeNode root;
  for (size_t i = 0; i < differences.size(); ++i) {
    TreeNode *node = &root;
    // Each node on the way down is counted, the root included. "world.a" and "world.b" give 2 at
    // the root and at world, and 1 at each leaf.
    ++node->count;
    // With flat set there are no segments, so the difference stays at the root; a capture name
    // such as "scene.txt" would otherwise be split at its dot.
    for (const std::string &part :
         flat ? std::vector<std::string>() : segments(differences[i].path)) {
      auto &child = node->children[part];
      if (!child) {
        child = std::make_unique<TreeNode>();
        child->path = node->path.empty() ? part : node->path + "." + part;
        node->order.push_back(part);
      }
      node = child.get();
      ++node->count;
    }
    node->differences.push_back(i);
  }
  out += "<div class=\"tree\">\n";
  // Large trees start closed below their first level, so that a page of
  // many differences opens quickly; each level opens on a click.
  writeNode(root, differences, differences.size() <= 1000, out);
  out += "</div>\n";
}

// Binary mode keeps the picture bytes as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The heat map at the run's threshold, for a page read without scripts:
// pixels beyond it red by their difference, the others the expected
// picture dimmed to grey.
std::string heatMap(const RgbaImage &e, const RgbaImage &a, uint32_t threshold)
{
  // Both pictures must have the same size, because a is read at the positions of e; writePictures
  // calls this only after its size check.
  RgbaImage heat;
  heat.width = e.width;
  heat.height = e.height;
  heat.pixels.resize(e.pixels.size());
  for (size_t p = 0; p + 3 < e.pixels.size(); p += 4) {
    int d = 0;
    // The largest difference of the four channels decides, alpha included, so a pixel that differs
    // only in its opacity can turn red.
    for (int k = 0; k < 4; ++k)
      d = std::max(d, std::abs(int(e.pixels[p + k]) - int(a.pixels[p + k])));
    uint8_t *o = &heat.pixels[p];
    // A difference equal to the threshold still passes. Beyond it, red runs from 128 up to 128 +
    // 127 = 255, which just fits a byte.
    if (uint32_t(d) > threshold) {
      o[0] = uint8_t(128 + (d >> 1));
      o[1] = o[2] = 0;
    } else {
      // Dividing the sum by 12 is a quarter of the mean of the three colours, so grey stays at 63
      // or below and the red pixels stand out.
      o[0] = o[1] = o[2] =
          uint8_t((e.pixels[p] + e.pixels[p + 1] + e.pixels[p + 2]) / 12);
    }
    o[3] = 255;
  }
  return encodePng(heat);
}

std::string pngUri(const std::string &bytes)
{
  // The page's policy allows images from data URIs alone, so a picture linked by its file name
  // would not be displayed.
  return "data:image/png;base64," + base64(bytes);
}

void writePictures(const ImageComparison &c, std::string &out)
{
  out += "<h3>pictures</h3>\n";
  // Caption and class go in unescaped, so callers must pass fixed words. The base64 text of the
  // URI holds no character that needs escaping.
  const auto figure = [&](const char *caption, const std::string &uri,
                          const char *cls) {
    out += std::string("<figure><img class=\"") + cls + "\" alt=\"" + caption +
           "\" src=\"" + uri + "\"><figcaption>" + caption +
           "</figcaption></figure>\n";
  };
  if (!c.inExpected && !c.inActual) {
    out += "<p>there is no picture beside either capture</p>\n";
    return;
  }
  // With one picture there is nothing to compare, so it is shown alone, without numbers or a heat
  // map.
  if (!c.inExpected || !c.inActual) {
    out += "<p>the picture is only beside the " +
           std::string(c.inExpected ? "expected" : "actual") +
           " capture: " + "<code>" +
           shown(c.inExpected ? c.expectedPath : c.actualPath) +
           "</code></p>\n<div class=\"pictures\">\n";
    figure(c.inExpected ? "expected" : "actual",
           pngUri(readFile(c.inExpected ? c.expectedPath : c.actualPath)),
           c.inExpected ? "expected" : "actual");
    out += "</div>\n";
    return;
  }
  const std::string expectedPng = readFile(c.expectedPath);
  const std::string actualPng = readFile(c.actualPath);
  const std::string expectedUri = pngUri(expectedPng);
  const std::string actualUri = pngUri(actualPng);
  // Pictures of different sizes have no matching pixels, so they are shown side by side, and the
  // script's threshold controls are left out.
  if (!c.sameSize()) {
    out += "<p>the pictures differ in size: expected " +
           std::to_string(c.expectedWidth) + "x" +
           std::to_string(c.expectedHeight) + ", actual " +
           std::to_string(c.actualWidth) + "x" +
           std::to_string(c.actualHeight) + "</p>\n<div class=\"pictures\">\n";
    figure("expected", expectedUri, "expected");
    figure("actual", actualUri, "actual");
    out += "</div>\n";
    return;
  }
  // The formatted value is used only when some channel differs; for equal pictures the text says
  // "infinite" instead.
  char psnr[32];
  std::snprintf(psnr, sizeof(psnr), "%.1f dB", c.psnr);
  char fraction[32];
  std::snprintf(fraction, sizeof(fraction), "%.3g", c.fractionBeyond());
  out += "<p>" + std::string(fraction) + " of the pixels beyond threshold " +
         std::to_string(c.threshold) + " (" + std::to_string(c.beyond) +
         " of " + std::to_string(c.pixels) + "); largest channel difference " +
         std::to_string(c.largest) + " at (" + std::to_string(c.largestX) +
         ", " + std::to_string(c.largestY) + ") in " +
         channelName(c.largestChannel) + "; PSNR " +
         (c.largest == 0 ? std::string("infinite") : std::string(psnr)) +
         "</p>\n";
  RgbaImage e, a;
  std::string unused;
  std::string heat;
  // The files are decoded only for the heat map, since the figures embed the bytes as read. If
  // either cannot be decoded, heat stays empty and the rest of the block is still written.
  if (readPng(c.expectedPath, e, unused) && readPng(c.actualPath, a, unused))
    heat = heatMap(e, a, c.threshold);
  // The script looks for the slider, the flip button, the canvas and the counter inside this block
  // by class. The flipped picture starts on the expected side, and data-side records which one it
  // shows.
  out += "<div class=\"picture-block\" data-threshold=\"" +
         std::to_string(c.threshold) + "\">\n<div class=\"pictures\">\n";
  figure("expected", expectedUri, "expected");
  figure("actual", actualUri, "actual");
  out += "<figure><img class=\"heat-fixed\" alt=\"difference\" src=\"" +
         pngUri(heat) +
         "\"><canvas class=\"heat js-only\"></canvas><figcaption>difference "
         "beyond the threshold (red)</figcaption></figure>\n"
         "<figure class=\"js-only\"><img class=\"flipped\" alt=\"A/B\" "
         "data-side=\"expected\" src=\"" +
         expectedUri +
         "\"><figcaption><button type=\"button\" class=\"flip\">showing "
         "expected (A)</button></figcaption></figure>\n"
         "</div>\n<p class=\"js-only\"><label>threshold <input "
         "class=\"threshold\" type=\"range\" min=\"0\" max=\"255\" value=\"" +
         std::to_string(c.threshold) +
         "\"></label> <span "
         "class=\"threshold-value\">" +
         std::to_string(c.threshold) +
         "</span>; <span class=\"beyond\"></span></p>\n</div>\n";
}

// index is the capture's place in run.outcomes, not its position on the page, so that the links of
// the table reach the right section.
void writeCapture(const PairOutcome &o, size_t index, const RunOutcome &run,
                  std::string &out)
{
  const DiffResult &r = o.result;
  const std::string status = statusName(o);
  out += "<section class=\"capture\" id=\"capture-" + std::to_string(index) +
         "\" data-capture=\"" + shown(o.pair.name) + "\" data-status=\"" +
         status + "\">\n<h2><span class=\"badge " + status + "\">" + status +
         "</span> " + shown(o.pair.name) + "</h2>\n<p>expected <code>" +
         (o.pair.inExpected ? shown(o.pair.expectedPath) : "(none)") +
         "</code><br>actual <code>" +
         (o.pair.inActual ? shown(o.pair.actualPath) : "(none)") +
         "</code></p>\n";
  if (r.status == Outcome::Match) {
    out += "<p class=\"summary\">the captures match</p>\n";
  } else if (r.status == Outcome::Error) {
    out += "<p class=\"summary error\">error: " + shown(r.error) + "</p>\n";
  } else {
    out += "<p class=\"summary\">" + shown(r.countLine()) +
           " <span class=\"js-only\"><button type=\"button\" "
           "data-tree=\"open\">expand all</button> <button type=\"button\" "
           "data-tree=\"close\">collapse all</button></span></p>\n";
    // A capture found on one side only has its name as the path of its note, hence the flat tree.
    writeTree(r.differences, !o.pair.inExpected || !o.pair.inActual, out);
    const std::string deviations = r.deviationReport();
    if (!deviations.empty())
      out += "<pre class=\"deviations\">" + shown(deviations) + "</pre>\n";
  }
  // Independent of the status above: pictures that were compared are also shown for a capture that
  // matches.
  if (o.image.compared)
    writePictures(o.image, out);
  // Offered for errors as well as differences, but not for a match, where there is no reason to
  // replace the baseline.
  if (!run.recordCommand.empty() && r.status != Outcome::Match) {
    out += "<p>to record the baseline again: <code class=\"record\">" +
           shown(run.recordCommand) + "</code></p>\n";
  }
  out += "</section>\n";
}

} // namespace

std::string htmlReport(const RunOutcome &run)
{
  size_t matching = 0, differing = 0, failed = 0;
  uint64_t total = 0;
  // Each comparison adds 0 or 1 to its counter. Differences are summed over differing captures
  // only, so a failed one adds nothing to the total.
  for (const PairOutcome &o : run.outcomes) {
    matching += o.result.status == Outcome::Match;
    differing += o.result.status == Outcome::Differ;
    failed += o.result.status == Outcome::Error;
    total += o.result.status == Outcome::Differ ? o.result.total : 0;
  }
  const char *verdict = run.status == 0   ? "match"
                        : run.status == 1 ? "differ"
                                          : "error";
  // The same two strings are hashed for the policy and written into the page, which keeps the
  // hashes true to the content.
  const std::string style = html_page::kStyle;
  const std::string script = html_page::kScript;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
      "charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; img-src data:; style-src " +
      policyHash(style) + "; script-src " + policyHash(script) +
      "\">\n<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<title>velcomp: " +
      std::string(verdict) + "</title>\n<style>" + style +
      "</style>\n</head>\n<body>\n<header>\n<h1 class=\"verdict " + verdict +
      "\">" +
      (run.status == 0   ? "the captures match"
       : run.status == 1 ? "the captures differ"
                         : "the comparison failed") +
      "</h1>\n<p class=\"counts\">" + std::to_string(run.outcomes.size()) +
      (run.outcomes.size() == 1 ? " capture" : " captures") +
      " compared: " + std::to_string(matching) + " match, " +
      std::to_string(differing) + " differ, " + std::to_string(failed) +
      " could not be compared; " + std::to_string(total) +
      (total == 1 ? " difference" : " differences") + "</p>\n</header>\n";

  const std::vector<size_t> order = worstFirst(run.outcomes);
  // A run on two single files has one section and needs no table. The script copes with the
  // missing filter and search fields.
  if (run.directories) {
    out += "<section id=\"captures\">\n<p class=\"js-only\"><label>status "
           "<select id=\"status-filter\"><option value=\"all\">all</option>"
           "<option value=\"error\">error</option><option "
           "value=\"differ\">differ</option><option "
           "value=\"match\">match</option></select></label> <label>search "
           "<input id=\"name-search\" type=\"search\"></label></p>\n"
           "<table>\n<thead><tr><th>capture</th><th>status</th>"
           "<th>differences</th></tr></thead>\n<tbody>\n";
    for (size_t i : order) {
      const PairOutcome &o = run.outcomes[i];
      out +=
          "<tr data-capture=\"" + shown(o.pair.name) + "\" data-status=\"" +
          statusName(o) + "\"><td><a href=\"#capture-" + std::to_string(i) +
          "\">" + shown(o.pair.name) + "</a></td><td><span class=\"badge " +
          statusName(o) + "\">" + statusName(o) + "</span></td><td>" +
          (o.result.status == Outcome::Differ ? std::to_string(o.result.total)
                                              : "") +
          "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</section>\n";
  }
  // The same order as in the table, so the worst captures also come first when reading down the
  // page.
  for (size_t i : order)
    writeCapture(run.outcomes[i], i, run, out);
  // The script stands at the end of the body because it looks up its elements as soon as it runs;
  // in the head it would find none of them.
  out += "<details class=\"options\"><summary>options in "
         "force</summary>\n<pre>" +
         shown(optionsText(run.options, run.images)) +
         "</pre>\n</details>\n<script>" + script +
         "</script>\n</body>\n</html>\n";
  return out;
}

} // namespace anari::velcomp::cli
