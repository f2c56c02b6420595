// Click-zone picking and angles, and the on-screen debug lines.
#include "game/warp/z3d.h"

#include "game/warp/camera.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Zero-filled at start. A line counts as empty while its first byte is zero, and that is how
// debug_lines_printf finds a free line.
char DebugLines[z3d_DebugLineCount][z3d_DebugLineSize] = {};

} // namespace

wam_zclic* z3d_cherche_zone(wam_zclic* p_List, std::int32_t p_X, std::int32_t p_Y) {
    const CVector3 v = KelWarp_Camera.Unproject(static_cast<float>(p_X), static_cast<float>(p_Y), 1.0e-4f);
    // The camera's root rotation turns the unprojected view-space point into the direction that
    // the zones are given in.
    const CMatrix3 m = CMatrix3::FromQuaternion(KelWarp_Camera.Transform().GetRotation(CTransform::Root));
    const CVector3 d = m.Transform(v);
    for (wam_zclic* zone = p_List; zone != nullptr; zone = zone->next)
        if (z3d_point_in_zone(d.x, d.y, d.z, zone)) return zone;
    return nullptr;
}

bool z3d_point_in_zone(float p_X, float p_Y, float p_Z, const wam_zclic* p_Zone) {
    if (p_Zone == nullptr || p_Zone->points == nullptr) return false;
    for (const wam_point_zclic* p = p_Zone->points; p != nullptr; p = p->next) {
        const wam_point_zclic* q = p->next != nullptr ? p->next : p_Zone->points;
        // Triple product d . (P x Q). For P = (1,0,0) and Q = (0,1,0) it reduces to p_Z, so that
        // edge keeps only directions with z >= 0. A one-corner zone pairs its corner with itself,
        // gets 0 and holds every direction.
        const float t = p_X * (p->y * q->z - p->z * q->y) + p_Y * (p->z * q->x - p->x * q->z) +
                        p_Z * (p->x * q->y - p->y * q->x);
        // Written as !(t >= 0) so that a NaN result is also rejected.
        if (!(t >= 0.0f)) return false;
    }
    return true;
}

void z3d_zone_angles(const wam_zclic* p_Zone, float& p_Heading, float& p_Pitch) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    for (const wam_point_zclic* p = p_Zone != nullptr ? p_Zone->points : nullptr; p != nullptr; p = p->next) {
        x += p->x;
        y += p->y;
        z += p->z;
    }
    // The unnormalised sum works as the centre direction because atan2 only uses ratios. An empty
    // sum gives atan2(0, 0) = 0 for both angles.
    z3d_vect_angles(x, y, z, p_Heading, p_Pitch);
}

void z3d_vect_angles(float p_X, float p_Y, float p_Z, float& p_Heading, float& p_Pitch) {
    p_Heading = std::atan2(p_Z, p_X);
    p_Pitch = std::atan2(p_Y, std::sqrt(p_Z * p_Z + p_X * p_X));
}

void debug_lines_printf(const char* p_Format, ...) {
    char text[z3d_DebugLineSize];
    va_list arguments;
    va_start(arguments, p_Format);
    const int length = std::vsnprintf(text, sizeof text, p_Format, arguments);
    va_end(arguments);
    // vsnprintf reports the full length it wanted, so a text of 255 characters or more is dropped
    // whole rather than cut. A format error is dropped the same way.
    if (length < 0 || length >= z3d_DebugLineSize - 1) return;
    for (char* line : DebugLines)
        if (line[0] == 0) {
            std::memcpy(line, text, static_cast<std::size_t>(length) + 1);
            return;
        }
}

void debug_lines_clear() {
    std::memset(DebugLines, 0, sizeof DebugLines);
}

const char* debug_lines_get(std::int32_t p_Index) {
    if (p_Index < 0 || p_Index >= z3d_DebugLineCount) return "";
    return DebugLines[p_Index];
}
