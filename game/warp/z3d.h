// Click-zone geometry: which zone of a view lies under a screen point of the warp camera, the
// direction of a zone's centre, the heading and pitch of a direction; and the on-screen debug
// text lines.
//
// A zone is a convex polygon on the sphere of view directions: a direction d lies inside when
// d . (P x Q) >= 0 for every edge (P, Q) taken in list order, the last corner joining the
// first. Heading = atan2(z, x), pitch = atan2(y, sqrt(x^2 + z^2)), y being the vertical axis.
#pragma once

#include "game/warp/wam.h"

#include <cstdint>

// The first zone of the list whose polygon holds the direction seen at screen point (x, y)
// through KelWarp_Camera; null when none does.
wam_zclic* z3d_cherche_zone(wam_zclic* p_List, std::int32_t p_X, std::int32_t p_Y);
// True when the direction lies inside the zone's polygon. A missing zone, or one without
// points, holds nothing; a test that gives no number counts as outside.
bool z3d_point_in_zone(float p_X, float p_Y, float p_Z, const wam_zclic* p_Zone);
// Heading and pitch of the sum of the zone's corners ((0, 0) for a zone without points).
void z3d_zone_angles(const wam_zclic* p_Zone, float& p_Heading, float& p_Pitch);
void z3d_vect_angles(float p_X, float p_Y, float p_Z, float& p_Heading, float& p_Pitch);

// The on-screen debug lines: 64 lines of 256 bytes, empty at start.
constexpr std::int32_t z3d_DebugLineCount = 64;
constexpr std::int32_t z3d_DebugLineSize = 256;
// Formats one text into the first empty line; dropped when every line holds text or when the
// text is 255 characters or longer.
void debug_lines_printf(const char* p_Format, ...) __attribute__((format(printf, 1, 2)));
void debug_lines_clear();
// Line p_Index (0..63) as a zero-terminated text; "" for an empty line or an index out of range.
const char* debug_lines_get(std::int32_t p_Index);
