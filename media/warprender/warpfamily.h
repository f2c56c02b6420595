// The processor-specific warp families. Their set-ups and edge walkers keep their edges in the
// families' private state block; the Pentium family steps 8-fraction-bit coordinates with integer
// carries, the MMX-type spans carry each coordinate as a 16-bit word with 6 fraction bits (the
// faces' scales have 21 fraction bits). The Pentium and Pentium II families interpolate in double
// and fill the same rows and spans as the plain triple; the K6-3D family works in single
// precision from reciprocal estimates, so its edges may move by a pixel. A texel can differ by one
// where the coordinate precision differs.
#pragma once

// Pentium family: the set-up and edge walker, and its 16-bit nearest span.
void WarpSetupP5();
void WarpEdgeP5();
void WarpSpan16P5();
// Nearest 16-bit span shared by the MMX, Pentium II and Pentium 4 classes.
void WarpSpan16MMX();
// Pentium II family: the set-up and edge walker (branch-free clamps) and the spans.
void WarpSetupPII();
void WarpEdgePII();
void WarpSpan16BFPII();
void WarpSpan24PII();
void WarpSpan32PII();
void WarpSpan24BFPII();
void WarpSpan32BFPII();
// K6-3D family: single precision, every reciprocal an estimate; nearest spans only.
void WarpSetupK63D();
void WarpEdgeK63D();
void WarpSpan16K63D();
void WarpSpan24K63D();
void WarpSpan32K63D();
