// Fills of rows with one colour in vector code for the widest instruction set the processor
// has. They draw exactly what the fills' scalar rule draws; that rule stays the reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lume {

// Draws the colour source (its RGB; the top byte is ignored) at weight alpha (1 to 255) over
// count pixels from dest on by the fill's rule, OverM1: each pixel keeps the alpha that
// source-over gives it and takes each channel with one truncation. Draws the whole vectors of
// count pixels and returns how many pixels that was.
using OverFillRow = size_t (*)(uint32_t* dest, size_t count, uint32_t source, uint32_t alpha);

// The routine for the best instruction set the processor has, or nullptr when that is plain
// scalar code.
OverFillRow FastestOverFillRow();

} // namespace Lume
