#pragma once
// Passes over picture pixels run right after Qt has drawn (a glyph import draws hundreds of
// characters). The drawing may leave the upper halves of the processor's wide vector registers
// in use, and until they are cleared the passes' own vector code runs many times slower.

namespace tavrel {

// Clears that state where the processor has it; call at the start of such a pass.
void BeginPixelPass();

} // namespace tavrel
