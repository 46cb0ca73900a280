#pragma once

// What the replay and the emitter take for granted of every plan that
// loadPlan gives.

#include "capture_replay/ReplayPlan.h"

#include <string>

namespace capture_fuzz {

// The first broken promise of the plan, as a message; empty when it keeps
// them all: the frame is one of its objects, references name objects that
// are created earlier (or are marked to be set once all exist), an object
// array has an element for each of its count, and any other array holds
// count elements' bytes.
std::string planFault(const capture_replay::Plan &plan);

} // namespace capture_fuzz
