/*
 * Builds the texts of five kinds of warning and reads such a text back into its kind, object ID
 * and subject. Writers and reader share the phrase constants, so rewording a phrase changes both
 * sides together. readWarning tries the two kinds that end in a fixed phrase first, then the two
 * with a quoted subject, and last the wrong-type form, whose subject stands mid-text.
 */
#include "capture_text/Warnings.h"

namespace capture_text {

namespace {

constexpr std::string_view kMapped = ": array is still mapped at render time";
constexpr std::string_view kLost =
    ": the elements of the active range are no longer available";
constexpr std::string_view kUnknownSubtype = ": unknown subtype \"";
constexpr std::string_view kUnknownParameter = ": unknown parameter \"";
constexpr std::string_view kParameter = ": parameter \"";
constexpr std::string_view kHasType = "\" has type ";

std::string joined(std::string_view a, std::string_view b,
                   std::string_view c = {}, std::string_view d = {})
{
  std::string text;
  text.reserve(a.size() + b.size() + c.size() + d.size());
  text.append(a).append(b).append(c).append(d);
  return text;
}

bool endsWith(std::string_view text, std::string_view tail)
{
  return text.size() >= tail.size() &&
         text.substr(text.size() - tail.size()) == tail;
}

// A warning of the form objectId, phrase, quoted subject: the subject runs
// to the closing quote at the end.
std::optional<Warning> quotedSubject(WarningKind kind, std::string_view text,
                                     std::string_view phrase)
{
  const size_t at = text.find(phrase);
  // The ID must not be empty, and the closing quote must be a character beyond the phrase's own
  // opening quote. Without that length test a text ending right after the phrase would pass, and
  // the length below would wrap around.
  if (at == std::string_view::npos || at == 0 ||
      text.size() < at + phrase.size() + 1 || text.back() != '"')
    return std::nullopt;
  const size_t first = at + phrase.size();
  // For g1: unknown subtype "sphere", at is 2 and the phrase has 19 characters, so first is 21;
  // the text has 28, which leaves 28 - 1 - 21 = 6 characters for the subject.
  return Warning{kind, text.substr(0, at),
                 text.substr(first, text.size() - 1 - first)};
}

} // namespace

std::string mappedArrayWarning(std::string_view arrayId)
{
  return joined(arrayId, kMapped);
}

std::string lostElementsWarning(std::string_view arrayId)
{
  return joined(arrayId, kLost);
}

std::string unknownSubtypeWarning(std::string_view objectId,
                                  std::string_view subtype)
{
  return joined(objectId, kUnknownSubtype, subtype, "\"");
}

std::string unknownParameterWarning(std::string_view objectId,
                                    std::string_view name)
{
  return joined(objectId, kUnknownParameter, name, "\"");
}

std::string wrongTypeWarning(std::string_view objectId, std::string_view name,
                             std::string_view typeName,
                             const std::vector<std::string_view> &expected)
{
  std::string text = joined(objectId, kParameter, name, kHasType);
  text.append(typeName).append(", expected ");
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i > 0)
      text += " or ";
    text.append(expected[i]);
  }
  return text;
}

std::optional<Warning> readWarning(std::string_view text)
{
  // The array kinds end in their phrase: the ID is all before it.
  for (const auto &[kind, tail] :
       {std::pair{WarningKind::MappedArray, kMapped},
        std::pair{WarningKind::LostElements, kLost}}) {
    // Strictly longer, so that a bare phrase with no ID before it is no warning.
    if (text.size() > tail.size() && endsWith(text, tail))
      return Warning{kind, text.substr(0, text.size() - tail.size()), {}};
  }
  if (auto w =
          quotedSubject(WarningKind::UnknownSubtype, text, kUnknownSubtype))
    return w;
  if (auto w =
          quotedSubject(WarningKind::UnknownParameter, text, kUnknownParameter))
    return w;
  const size_t at = text.find(kParameter);
  if (at == std::string_view::npos || at == 0)
    return std::nullopt;
  const size_t first = at + kParameter.size();
  // The search starts behind the opening quote; the type name and the expected types after the
  // match are not read back.
  const size_t end = text.find(kHasType, first);
  if (end == std::string_view::npos)
    return std::nullopt;
  return Warning{WarningKind::WrongType, text.substr(0, at),
                 text.substr(first, end - first)};
}

} // namespace capture_text
