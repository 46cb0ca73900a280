#pragma once

#include <cstdint>

namespace capture_text {

// Arrays of at most this many elements are written inline unless the
// device parameter "inlineArrayLimit" says otherwise; larger ones go to
// blobs. The replay sets the parameter only for a capture that shows
// another limit.
inline constexpr uint32_t kDefaultInlineArrayLimit = 64;

} // namespace capture_text
