#pragma once

#include <string>

namespace capture_text {

// The shortest decimal text that reads back to the same value, at double
// precision when isDouble is true and at single precision otherwise: "nan",
// "inf", "-inf", "0", "-0", plain digits for exponents from -5 to 15 and
// scientific notation ("1e+16", "1.25e-07") outside that range.
std::string formatFloat(double value, bool isDouble);

} // namespace capture_text
