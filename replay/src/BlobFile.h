#pragma once

// Reading the blob file of an array and checking it against its name.

#include "capture_replay/ReplayPlan.h"

#include <memory>
#include <string>
#include <vector>

namespace capture_replay {

// True when the bytes hash to the array's blob name under its element type
// and sizes.
bool blobMatchesName(const ArrayData &array, const std::vector<uint8_t> &bytes);

// Reads "<blobDir>/<array.blobName>.bin" once and checks that it holds
// exactly the bytes the array needs and that they hash to its name. On
// failure returns null with a message.
std::shared_ptr<const std::vector<uint8_t>>
readVerifiedBlob(const std::string &blobDir, const ArrayData &array,
                 uint64_t neededBytes, std::string &error);

} // namespace capture_replay
