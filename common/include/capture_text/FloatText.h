#pragma once

#include <cstddef>
#include <string>

namespace capture_text {

// The shortest decimal text that reads back to the same value, at double
// precision when isDouble is true and at single precision otherwise: "nan",
// "inf", "-inf", "0", "-0", plain digits for exponents from -5 to 15 and
// scientific notation ("1e+16", "1.25e-07") outside that range. The text is
// the same whatever the locale.
std::string formatFloat(double value, bool isDouble);

// Room that formatFloatTo needs: the longest text is 24 characters.
constexpr size_t floatTextCapacity = 32;

// Writes the text of formatFloat into out, which holds at least
// floatTextCapacity characters, without a terminating zero; returns its
// length.
size_t formatFloatTo(char *out, double value, bool isDouble);

// Appends the text of formatFloat to out.
void appendFloat(std::string &out, double value, bool isDouble);

} // namespace capture_text
