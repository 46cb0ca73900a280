#pragma once

// Reading the blob file of an array and checking it against its name.

#include "capture_replay/ReplayPlan.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace capture_replay {

// True when the bytes hash to the array's blob name under its element type
// and sizes.
bool blobMatchesName(const ArrayData &array, const std::vector<uint8_t> &bytes);

// "<blobDir>/<array.blobName>.bin".
std::string blobFilePath(const std::string &blobDir, const ArrayData &array);

// Takes one block of a blob file as it is read; false (with a message) stops
// the reading.
using BlobBlockSink =
    std::function<bool(const uint8_t *bytes, size_t size, std::string &error)>;

// Reads the blob file at path a block at a time, handing each block to sink
// (when given), and checks that it holds exactly the bytes the array needs
// (by its size, before anything is read) and that they hash to its name.
// Nothing is kept here: a sink learns only at the return whether what it was
// given is the blob. On failure returns false with a message.
bool streamVerifiedBlob(const std::string &path, const ArrayData &array,
                        uint64_t neededBytes, const BlobBlockSink &sink,
                        std::string &error);

// The blob file's bytes, read into memory only once the whole file was
// found to match its name (and checked again as they come in, in case it
// changed meanwhile). On failure returns null with a message.
std::shared_ptr<const std::vector<uint8_t>>
readVerifiedBlob(const std::string &path, const ArrayData &array,
                 uint64_t neededBytes, std::string &error);

} // namespace capture_replay
