// The processor-specific warp families: set-ups and edge walkers that interpolate in double and
// keep their edges in the families' private state block, and MMX-type spans that carry each
// coordinate as a 16-bit word with 6 fraction bits (the faces' scales have 21 fraction bits).
// They fill the same rows and spans as the plain triple; a texel can differ by one where the
// coordinate precision differs.
#pragma once

// Pentium II family: the set-up and edge walker (branch-free clamps) and the spans.
void WarpSetupPII();
void WarpEdgePII();
// Nearest 16-bit span shared by the MMX, Pentium II and Pentium 4 classes.
void WarpSpan16MMX();
void WarpSpan16BFPII();
void WarpSpan24PII();
void WarpSpan32PII();
void WarpSpan24BFPII();
void WarpSpan32BFPII();
