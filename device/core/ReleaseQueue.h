#pragma once

// Objects may refer to each other in long chains, and releasing the head of
// a chain releases every link. Done directly, each link is destroyed inside
// the destructor of the one before it, one set of stack frames per link,
// until the stack overflows. Objects therefore hand the references they hold
// to this queue when they are destroyed; the outermost destruction on a
// thread releases them one after the other, so a link destroyed on the way
// only adds its own references to the queue.

#include <helium/utility/AnariAny.h>

#include <vector>

namespace capture_device {

void releaseIteratively(std::vector<helium::AnariAny> &&references);

} // namespace capture_device
