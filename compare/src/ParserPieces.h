#pragma once

// A large capture text is read in pieces at once, one thread per piece,
// each piece from a block's start to another's. Where a piece turns out not
// to start between blocks, or anything in the text is wrong, the text is
// read again from its start in one piece, so the model and every message
// are those of reading it in one piece.

#include "CaptureModel.h"

#include <cstddef>
#include <string>

namespace anari::velcomp::detail {

// How many pieces parseCapture reads a text of this many bytes in.
size_t parserPiecesFor(size_t textBytes);

// parseCapture, in at most `pieces` pieces (fewer where the text has fewer
// places to part it).
bool parseCaptureInPieces(const std::string &text, Model &model,
                          std::string &error, size_t pieces);

} // namespace anari::velcomp::detail
