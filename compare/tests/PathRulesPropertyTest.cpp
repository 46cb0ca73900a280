// Path rules on random scenes: the verdict, the differences listed and the
// patterns reported as matching nothing, checked against a reference that
// matches each rule against the whole path text, and every path a report
// prints used again as a rule.

#include "CaptureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using anari::velcomp::PathTolerance;

// A scene as a tree: objects hold parameters; a parameter is a float tuple,
// an integer, an object, a value array (inline or in a blob, of floats or
// float pairs), or an ordered array of objects or of value arrays.
struct Node;
using NodePtr = std::shared_ptr<Node>;
// Params are filled only for Object nodes and items only for Objects nodes. Both stay empty for
// the other kinds, which is why clone, mutate and pathsOf can loop over them without looking at
// the kind first.
struct Node
{
  enum Kind
  {
    Float,
    Int,
    Object,
    Values,
    Objects
  } kind{Float};
  std::vector<double> numbers; // Float, Int (one), Values (flattened)
  size_t components{1};        // of a Float tuple or a Values element
  // Chooses how Writer::values writes the array and nothing else. The reference doesn't read it,
  // so the verdict must be the same for inline and blob data.
  bool blob{false};
  std::vector<std::pair<std::string, NodePtr>> params; // Object
  std::vector<NodePtr> items;                          // Objects
};

// Copying the Node copies only the pointers to its children, so both loops must replace each child
// with a clone of its own. Without that, mutate on the copy would change the original scene too.
NodePtr clone(const NodePtr &node)
{
  auto copy = std::make_shared<Node>(*node);
  for (auto &param : copy->params)
    param.second = clone(param.second);
  for (auto &item : copy->items)
    item = clone(item);
  return copy;
}

// One name contains a dot, so a single parameter can take up two segments of a path. A rule then
// sees "vertex.position" as the segments "vertex" and "position".
const char *const kNames[] = {"a", "b", "color", "vertex.position", "next"};
const double kBases[] = {0.5, 1, 2.5, -1.25};

struct Generator
{
  std::mt19937 &random;

  size_t pick(size_t n)
  {
    // n must be at least 1, because n - 1 wraps around for 0. Callers pass constants or the sizes
    // of lists that can't be empty at that point.
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random); }

  std::vector<double> numbers(size_t n)
  {
    std::vector<double> values;
    for (size_t i = 0; i < n; ++i)
      values.push_back(kBases[pick(4)]);
    return values;
  }

  NodePtr values(size_t depth)
  {
    auto node = std::make_shared<Node>();
    node->kind = Node::Values;
    node->components = 1 + pick(2);
    node->blob = chance(0.5);
    // The length is a multiple of components, with one to four elements and so never empty. Three
    // elements of pairs, for example, make six numbers.
    node->numbers = numbers(node->components * (1 + pick(4)));
    (void)depth;
    return node;
  }

  NodePtr object(size_t depth)
  {
    auto node = std::make_shared<Node>();
    node->kind = Node::Object;
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    // Shuffling all the names and keeping the first one to three gives distinct names, so no
    // object starts out with the same parameter twice.
    std::shuffle(names.begin(), names.end(), random);
    names.resize(1 + pick(3));
    for (const std::string &name : names)
      node->params.emplace_back(name, value(depth + 1));
    return node;
  }

  NodePtr value(size_t depth)
  {
    // The first three kinds are leaves. From depth 3 on only these can be drawn, which ends the
    // recursion between value and object. Above that, draws 4 and 5 both fall to the default case,
    // so arrays of objects or arrays come up twice as often as any other kind.
    const size_t kinds = depth < 3 ? 6 : 3;
    auto node = std::make_shared<Node>();
    switch (pick(kinds)) {
    case 0:
      node->kind = Node::Float;
      node->components = chance(0.5) ? 1 : 3;
      node->numbers = numbers(node->components);
      return node;
    case 1:
      node->kind = Node::Int;
      node->numbers = {double(pick(3))};
      return node;
    case 2:
      return values(depth);
    case 3:
      return object(depth);
    default: {
      node->kind = Node::Objects;
      // Drawn once for the whole array, so its items are all of one kind. Writer::entry and its
      // element type rely on this, as they look at the first item only.
      const bool arrays = chance(0.3);
      const size_t n = 1 + pick(3);
      for (size_t i = 0; i < n; ++i)
        node->items.push_back(arrays ? values(depth) : object(depth));
      return node;
    }
    }
  }

  // Floats moved by 0.01 or 0.5, integers by 1, parameters dropped or
  // added.
  void mutate(const NodePtr &node)
  {
    if (node->kind == Node::Float || node->kind == Node::Values) {
      for (double &v : node->numbers) {
        // Each number moves at most once, so two sides differ by 0, about 0.01 or about 0.5. The
        // tolerances used are 0, 0.1 and 1, so no difference lies near a limit where rounding to
        // float or to text could change the verdict.
        if (chance(0.3))
          v += chance(0.5) ? 0.01 : 0.5;
      }
    } else if (node->kind == Node::Int && chance(0.2)) {
      node->numbers[0] += 1;
    }
    for (auto &item : node->items)
      mutate(item);
    for (auto &param : node->params)
      mutate(param.second);
    // Comes after the children are mutated, so an added parameter keeps its generated value. An
    // object loses or gains at most one parameter and never loses its last one.
    if (node->kind == Node::Object) {
      // A name dropped is not added again, which could change its kind.
      if (node->params.size() > 1 && chance(0.1))
        node->params.erase(node->params.begin() +
                           long(pick(node->params.size())));
      else if (chance(0.1)) {
        // The added value is generated at depth 3 and is therefore a leaf. A name already present
        // is skipped, since a second entry would give the object two parameters with one path.
        const std::string name = kNames[pick(5)];
        const bool taken =
            std::any_of(node->params.begin(), node->params.end(),
                        [&](const auto &p) { return p.first == name; });
        if (!taken)
          node->params.emplace_back(name, value(3));
      }
    }
  }
};

std::string number(double v)
{
  char text[32];
  // Six significant digits are enough for the generated values, such as 2.51 or -1.24.
  std::snprintf(text, sizeof(text), "%g", v);
  return text;
}

std::string tuple(const std::vector<double> &v, size_t begin, size_t n)
{
  // A single number is written bare and several in parentheses: 2.5 alone, but (1, 2.5) for a
  // pair. Begin counts numbers in the flattened list, not elements.
  if (n == 1)
    return number(v[begin]);
  std::string text = "(";
  for (size_t k = 0; k < n; ++k)
    text += (k ? ", " : "") + number(v[begin + k]);
  return text + ")";
}

// Writes a tree as capture blocks, its blobs into the capture.
struct Writer
{
  Capture capture;
  std::string blocks;
  // The counters make ids unique within one capture. They count what has been written so far, so
  // after a dropped or added parameter the same object can have different ids in the two captures.
  size_t objects{0}, arrays{0};

  std::string floatType(size_t components)
  {
    return components == 1 ? "ANARI_FLOAT32"
                           : "ANARI_FLOAT32_VEC" + std::to_string(components);
  }

  std::string values(const Node &node)
  {
    const std::string id = "array1d@" + std::to_string(arrays++);
    const size_t n = node.numbers.size() / node.components;
    std::string text = id + " {\n  elementType " + floatType(node.components) +
                       "\n  dimensions (" + std::to_string(n) + ")\n";
    if (node.blob) {
      std::vector<uint8_t> bytes(node.numbers.size() * 4);
      // The blob's name is computed from its bytes and the component count. Arrays with equal
      // content therefore share one entry in the capture, and writing it again stores the same
      // bytes.
      uint64_t hash = 1469598103934665603ull;
      for (size_t i = 0; i < node.numbers.size(); ++i) {
        const float f = float(node.numbers[i]);
        std::memcpy(&bytes[4 * i], &f, 4);
      }
      for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
      hash ^= node.components;
      // Sixteen hexadecimal digits and the terminating null.
      char name[17];
      std::snprintf(name, sizeof(name), "%016llx", (unsigned long long)hash);
      capture.blobs[name] = bytes;
      text += "  count " + std::to_string(n) + "\n  blob " + std::string(name) +
              "\n}\n";
    } else {
      text += "  data [\n";
      for (size_t i = 0; i < n; ++i)
        text += "    " +
                tuple(node.numbers, i * node.components, node.components) +
                "\n";
      text += "  ]\n}\n";
    }
    blocks += text;
    return id;
  }

  // The entry line of a parameter; the blocks it refers to are written.
  std::string entry(const std::string &name, const Node &node)
  {
    switch (node.kind) {
    case Node::Float:
      return name + " " + floatType(node.components) + " " +
             tuple(node.numbers, 0, node.components);
    case Node::Int:
      return name + " ANARI_UINT32 " + number(node.numbers[0]);
    case Node::Object:
      return name + " ANARI_GEOMETRY " + object(node);
    case Node::Values:
      return name + " ANARI_ARRAY1D " + values(node);
    case Node::Objects: {
      const bool arraysOf = node.items.front()->kind == Node::Values;
      std::vector<std::string> ids;
      // The items are written before the outer array takes its id. Two value arrays in a fresh
      // capture become array1d@0 and array1d@1, and the array holding them array1d@2. The ids stay
      // in item order because the paths number the items by position.
      for (const NodePtr &item : node.items)
        ids.push_back(arraysOf ? values(*item) : object(*item));
      const std::string id = "array1d@" + std::to_string(arrays++);
      std::string text = id + " {\n  elementType " +
                         (arraysOf ? "ANARI_ARRAY1D" : "ANARI_GEOMETRY") +
                         "\n  dimensions (" + std::to_string(ids.size()) +
                         ")\n  data [\n";
      for (const std::string &item : ids)
        text += "    " + item + "\n";
      blocks += text + "  ]\n}\n";
      return name + " ANARI_ARRAY1D " + id;
    }
    }
    return {};
  }

  std::string object(const Node &node)
  {
    const std::string id = "geometry@" + std::to_string(objects++);
    std::vector<std::string> lines;
    // Each call to entry may append whole blocks for the values it refers to. This object's own
    // lines are collected apart and appended afterwards, so that no nested block lands inside this
    // one.
    for (const auto &[name, value] : node.params)
      lines.push_back(entry(name, *value));
    // Sorting takes the shuffled order of the parameters out of the text. The ids inside the lines
    // were already given out in the unsorted order.
    std::sort(lines.begin(), lines.end());
    std::string text = id + " {\n";
    for (const std::string &line : lines)
      text += "  " + line + "\n";
    blocks += text + "}\n";
    return id;
  }

  // Good for one capture per Writer, since blocks, counters and blobs are not reset. The root
  // object becomes frame@0 and comes first, followed by the blocks collected while its entries
  // were written.
  Capture write(const Node &frame)
  {
    std::vector<std::string> lines;
    for (const auto &[name, value] : frame.params)
      lines.push_back(entry(name, *value));
    std::sort(lines.begin(), lines.end());
    std::string text = "frame@0 {\n";
    for (const std::string &line : lines)
      text += "  " + line + "\n";
    capture.text = captureText(text + "}\n" + blocks);
    return capture;
  }
};

// A rule as the reference reads it: the pattern turned into an expression
// over the whole path text.
struct ReferenceRule
{
  // Ignore rules use exact: ignoring a place already keeps the recursion from going below it.
  // Tolerances use atOrBelow, because they must hold for values deeper in the tree.
  std::regex exact, atOrBelow;
  // Together these rank tolerances in toleranceAt: the number of names in the pattern, then the
  // number of indexes given as numbers.
  size_t segments{0}, numbered{0};
  double absTol{0};
};

std::string escaped(const std::string &name)
{
  std::string out;
  for (char c : name) {
    if (std::strchr(".[]()*+?^$\\|{}", c))
      out += '\\';
    out += c;
  }
  return out;
}

// Each segment: its name, its indexes up to the last numbered one ("*" any
// index), then any further indexes.
ReferenceRule referenceRule(const std::string &pattern, double absTol = 0)
{
  ReferenceRule rule;
  rule.absTol = absTol;
  // For example, "a[*][2].color[*]" becomes a\[[0-9]+\]\[2\](\[[0-9]+\])*\.color(\[[0-9]+\])* with
  // two segments and one numbered index.
  std::string re;
  size_t begin = 0;
  for (;;) {
    const size_t dot = pattern.find('.', begin);
    const std::string part = pattern.substr(begin, dot - begin);
    const size_t open = part.find('[');
    re += (rule.segments++ ? "\\." : "") + escaped(part.substr(0, open));
    std::vector<std::string> slots;
    for (size_t at = open; at != std::string::npos; at = part.find('[', at + 1))
      slots.push_back(part.substr(at + 1, part.find(']', at) - at - 1));
    // Trailing "*" indexes add nothing to the open tail appended below, so "a[*]" means the same
    // as "a" and also matches the array itself. A "*" before a numbered index stays, because it
    // holds that index in its position.
    while (!slots.empty() && slots.back() == "*")
      slots.pop_back();
    for (const std::string &slot : slots) {
      re += slot == "*" ? "\\[[0-9]+\\]" : "\\[" + slot + "\\]";
      rule.numbered += slot != "*";
    }
    re += "(\\[[0-9]+\\])*";
    if (dot == std::string::npos)
      break;
    begin = dot + 1;
  }
  rule.exact = std::regex(re);
  // Anything further must start with a dot, so "a" covers "a.b" and "a[1].b" but not a parameter
  // called "ab".
  rule.atOrBelow = std::regex(re + "(\\..*)?");
  return rule;
}

// The plain recursion over both trees that the engine's verdict must equal.
struct Reference
{
  std::vector<ReferenceRule> ignored, tolerances;
  double absTol{0};
  std::set<std::string> differences;
  // Every path handed to ignores, in order, including those then ignored. Places below an ignored
  // one are not visited and so are missing here, which makes a rule that fits only such places
  // count as unused.
  std::vector<std::string> reached;

  bool ignores(const std::string &path)
  {
    reached.push_back(path);
    for (const ReferenceRule &rule : ignored) {
      if (std::regex_match(path, rule.exact))
        return true;
    }
    return false;
  }

  double toleranceAt(const std::string &path) const
  {
    const ReferenceRule *best = nullptr;
    for (const ReferenceRule &rule : tolerances) {
      if (!std::regex_match(path, rule.atOrBelow))
        continue;
      // More segments win, then more numbered indexes, and >= lets the later of two equal rules
      // win. At "a.b[1]" the rule "a.b[1]" beats "a.b", which beats "a".
      if (!best || rule.segments > best->segments ||
          (rule.segments == best->segments && rule.numbered >= best->numbered))
        best = &rule;
    }
    // The best rule replaces the general tolerance even when it is stricter: a rule of 0 under a
    // general 0.1 demands equal values.
    return best ? best->absTol : absTol;
  }

  bool floatsMatch(const std::string &path, const std::vector<double> &x,
                   const std::vector<double> &y, size_t begin, size_t n) const
  {
    // One tolerance holds for the whole tuple, and a single component beyond it makes the tuple
    // differ. A difference equal to the tolerance still matches.
    const double tol = toleranceAt(path);
    for (size_t k = begin; k < begin + n; ++k) {
      if (x[k] != y[k] && std::fabs(x[k] - y[k]) > tol)
        return false;
    }
    return true;
  }

  void values(const std::string &path, const Node &e, const Node &a)
  {
    // The count comes from the expected side and is used to index both, so the sizes must agree.
    // The object method checks this for a parameter; for arrays within an array it holds because
    // mutate never resizes one.
    const size_t n = e.numbers.size() / e.components;
    for (size_t i = 0; i < n; ++i) {
      const std::string at = path + "[" + std::to_string(i) + "]";
      // The ignore test comes first so that every element is recorded as reached, whether or not
      // its values match.
      if (!ignores(at) && !floatsMatch(at, e.numbers, a.numbers,
                                       i * e.components, e.components))
        differences.insert(at);
    }
  }

  void object(const std::string &path, const Node &e, const Node &a)
  {
    // Joins the names of both sides. A parameter found on one side only leaves the other pointer
    // null, and the null test below must come before anything is read through the pointers.
    std::map<std::string, std::pair<const Node *, const Node *>> names;
    for (const auto &[name, value] : e.params)
      names[name].first = value.get();
    for (const auto &[name, value] : a.params)
      names[name].second = value.get();
    for (const auto &[name, sides] : names) {
      const std::string at = path.empty() ? name : path + "." + name;
      if (ignores(at))
        continue;
      const Node *x = sides.first, *y = sides.second;
      if (!x || !y || x->kind != y->kind ||
          (x->kind == Node::Values &&
           (x->components != y->components ||
            x->numbers.size() != y->numbers.size())) ||
          (x->kind == Node::Float && x->components != y->components) ||
          (x->kind == Node::Objects && x->items.size() != y->items.size())) {
        // The generator changes no kinds or sizes; only presence differs.
        differences.insert(at);
        // Only the parameter itself is listed. Nothing below it is visited or recorded as reached.
        continue;
      }
      switch (x->kind) {
      case Node::Float:
        if (!floatsMatch(at, x->numbers, y->numbers, 0, x->components))
          differences.insert(at);
        break;
      case Node::Int:
        // Integers must be equal; no tolerance applies to them.
        if (x->numbers != y->numbers)
          differences.insert(at);
        break;
      case Node::Object:
        object(at, *x, *y);
        break;
      case Node::Values:
        values(at, *x, *y);
        break;
      case Node::Objects:
        for (size_t i = 0; i < x->items.size(); ++i) {
          // The array's own path was tested above and each item is tested here. A value array
          // inside it then adds a second index, as in "a[1][0]".
          const std::string element = at + "[" + std::to_string(i) + "]";
          if (ignores(element))
            continue;
          if (x->items[i]->kind == Node::Values)
            values(element, *x->items[i], *y->items[i]);
          else
            object(element, *x->items[i], *y->items[i]);
        }
        break;
      }
    }
  }
};

// Every path of the tree, the arrays' elements included.
void pathsOf(const std::string &path, const Node &node,
             std::vector<std::string> &out)
{
  // The array's own path was added by the caller, so only the elements are added here.
  if (node.kind == Node::Values) {
    for (size_t i = 0; i < node.numbers.size() / node.components; ++i)
      out.push_back(path + "[" + std::to_string(i) + "]");
  }
  for (size_t i = 0; i < node.items.size(); ++i) {
    const std::string element = path + "[" + std::to_string(i) + "]";
    out.push_back(element);
    pathsOf(element, *node.items[i], out);
  }
  for (const auto &[name, value] : node.params) {
    const std::string at = path.empty() ? name : path + "." + name;
    out.push_back(at);
    pathsOf(at, *value, out);
  }
}

// A pattern made from a path of the scene: indexes left out, made "*" or
// changed, the path cut short, or a name misspelled.
std::string patternFrom(std::string path, Generator &g)
{
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '[') {
      out += path[i];
      continue;
    }
    const size_t close = path.find(']', i);
    // Draws 0 and 4 keep the index, 1 makes it "*", 2 puts in a number from 0 to 2 and 3 leaves it
    // out. "a[1].b[0]" with draws 1 and 3 becomes "a[*].b".
    const size_t choice = g.pick(5);
    if (choice == 1)
      out += "[*]";
    else if (choice == 2)
      out += "[" + std::to_string(g.pick(3)) + "]";
    else if (choice != 3)
      out += path.substr(i, close - i + 1);
    i = close;
  }
  // Cutting at the last dot can split "vertex.position" and leave "vertex", which no parameter is
  // called. As a tolerance it still covers "vertex.position"; as an ignore rule it matches
  // nothing.
  if (g.chance(0.2)) {
    const size_t dot = out.rfind('.');
    if (dot != std::string::npos)
      out.resize(dot);
  }
  // The letter goes at the end of the first name, so "color[1]" becomes "colorx[1]", a name the
  // generator never uses. This produces patterns that must be reported as unused.
  if (g.chance(0.1))
    out.insert(out.find_first_of(".[") == std::string::npos
                   ? out.size()
                   : out.find_first_of(".["),
               "x");
  return out;
}

std::set<std::string> differencePaths(const DiffResult &result)
{
  std::set<std::string> paths;
  for (const auto &d : result.differences)
    paths.insert(d.path);
  return paths;
}

DiffOptions listingAll()
{
  DiffOptions options;
  // The limits lie far above the number of differences such a scene can have, so the listed paths
  // can be compared with the reference as a complete set.
  options.maxDifferences = 100000;
  options.maxElementDifferences = 100000;
  options.compareCalls = false;
  return options;
}

struct Pair
{
  NodePtr expected, actual;
  Capture e, a;
};

Pair randomPair(Generator &g)
{
  Pair pair;
  pair.expected = g.object(0);
  pair.actual = clone(pair.expected);
  // About one pair in ten stays identical, so that the matching verdict is tested as well.
  if (!g.chance(0.1))
    g.mutate(pair.actual);
  // Each side gets a new Writer, so ids start from 0 in both captures.
  pair.e = Writer().write(*pair.expected);
  pair.a = Writer().write(*pair.actual);
  return pair;
}

TEST(PathRulesProperty, AgreeWithMatchingTheWholePathText)
{
  const unsigned seed = std::random_device()();
  for (unsigned run = 0; run < 600; ++run) {
    // The first 500 runs use fixed seeds and repeat exactly. The last 100 change with each
    // execution, and the seed printed on failure allows them to be repeated: run 550 uses seed +
    // 550.
    std::mt19937 random(run < 500 ? run : seed + run);
    Generator g{random};
    const Pair pair = randomPair(g);
    std::vector<std::string> paths;
    // Paths from both trees are offered, so rules can also name parameters present on one side
    // only. A path found in both is listed twice and drawn more often.
    pathsOf("", *pair.expected, paths);
    pathsOf("", *pair.actual, paths);

    DiffOptions options = listingAll();
    Reference reference;
    options.absTol = reference.absTol = g.chance(0.5) ? 0.1 : 0;
    const double tolerances[] = {0, 0.1, 1};
    for (size_t n = g.pick(4); n > 0; --n) {
      const std::string pattern = patternFrom(paths[g.pick(paths.size())], g);
      // The engine's options and the reference receive each rule in the same order. The checks for
      // unused patterns pair the two lists by index, and the order of the tolerances also settles
      // ties.
      if (g.chance(0.5)) {
        options.ignorePaths.push_back(pattern);
        reference.ignored.push_back(referenceRule(pattern));
      } else {
        const double tol = tolerances[g.pick(3)];
        options.pathTolerances.push_back({pattern, tol, 0, 0});
        reference.tolerances.push_back(referenceRule(pattern, tol));
      }
    }
    // Fills both differences and reached, so it must run before the checks below.
    reference.object("", *pair.expected, *pair.actual);

    std::string rules;
    for (const auto &p : options.ignorePaths)
      rules += " --ignore " + p;
    for (const auto &t : options.pathTolerances)
      rules += " --tol " + t.pattern + "=" + number(t.absTol);
    const std::string where = "run " + std::to_string(run) + " (seed " +
                              std::to_string(seed) + "), abs " +
                              number(options.absTol) + rules + "\n" +
                              pair.e.text + "---\n" + pair.a.text;

    const DiffResult result =
        anari::velcomp::diffCaptures(pair.e, pair.a, options);
    ASSERT_EQ(exitStatus(result.status), reference.differences.empty() ? 0 : 1)
        << where << result.report();
    ASSERT_EQ(differencePaths(result), reference.differences)
        << where << result.report();

    // A pattern is used when it holds for a place the comparison reached.
    std::vector<std::string> unusedIgnored, unusedTolerances;
    // The expected lists keep the order in which the rules were given, and a pattern given twice
    // appears twice if unused. An ignore rule needs an exact match, while a tolerance counts as
    // used for any reached place at or below it.
    for (size_t i = 0; i < options.ignorePaths.size(); ++i) {
      if (std::none_of(reference.reached.begin(), reference.reached.end(),
                       [&](const std::string &p) {
                         return std::regex_match(p, reference.ignored[i].exact);
                       }))
        unusedIgnored.push_back(options.ignorePaths[i]);
    }
    for (size_t i = 0; i < options.pathTolerances.size(); ++i) {
      if (std::none_of(reference.reached.begin(), reference.reached.end(),
                       [&](const std::string &p) {
                         return std::regex_match(
                             p, reference.tolerances[i].atOrBelow);
                       }))
        unusedTolerances.push_back(options.pathTolerances[i].pattern);
    }
    ASSERT_EQ(result.unusedIgnorePatterns, unusedIgnored) << where;
    ASSERT_EQ(result.unusedTolerancePatterns, unusedTolerances) << where;
  }
}

// A difference of two float values (not of presence or of integers).
bool isFloatDifference(const anari::velcomp::Difference &d)
{
  const auto isValue = [](const std::string &text) {
    return !text.empty() && text[0] != '<' && text[0] != 'A';
  };
  // Generated floats differ by 0.01 or 0.5, so at least one side has a fraction. The joined text
  // of 1 and 1.5 is "11.5" and has a point; that of the integers 1 and 2 is "12" and has none.
  return d.note.empty() && isValue(d.expected) && isValue(d.actual) &&
         (d.expected + d.actual).find('.') != std::string::npos;
}

TEST(PathRulesProperty, EveryPrintedPathWorksAsARule)
{
  for (unsigned run = 0; run < 150; ++run) {
    std::mt19937 random(run);
    Generator g{random};
    const Pair pair = randomPair(g);
    const DiffOptions plain = listingAll();
    const DiffResult before =
        anari::velcomp::diffCaptures(pair.e, pair.a, plain);
    // Each listed path is tried alone in a new comparison, so the effect of one rule can't hide
    // that of another.
    for (const auto &d : before.differences) {
      const std::string where =
          "run " + std::to_string(run) + ": " + d.path + "\n" + before.report();
      DiffOptions ignoring = plain;
      ignoring.ignorePaths = {d.path};
      const DiffResult ignored =
          anari::velcomp::diffCaptures(pair.e, pair.a, ignoring);
      EXPECT_EQ(differencePaths(ignored).count(d.path), 0u) << where;
      // Exactly one fewer: the rule must remove its own difference and leave every other in place.
      EXPECT_EQ(ignored.total, before.total - 1) << where;
      EXPECT_TRUE(ignored.unusedIgnorePatterns.empty()) << where;
      if (isFloatDifference(d)) {
        DiffOptions tolerating = plain;
        // The tolerance is far larger than any difference the generator makes, so the value must
        // match wherever the rule applies.
        tolerating.pathTolerances = {{d.path, 1e9, 0, 0}};
        const DiffResult tolerated =
            anari::velcomp::diffCaptures(pair.e, pair.a, tolerating);
        EXPECT_EQ(differencePaths(tolerated).count(d.path), 0u) << where;
        EXPECT_EQ(tolerated.total, before.total - 1) << where;
      }
    }
  }
}

} // namespace
