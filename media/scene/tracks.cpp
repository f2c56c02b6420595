// Animation key tracks: building from file records, the key lookup, interpolation and Ease.
#include "media/scene/tracks.h"

#include "framework/transform.h"

#include <algorithm>

namespace {

// The keys around a frame: k alone (s unused) when the frame is at or before the first key, on
// a key, or after the last one (k is then the last key); else the segment p..k at s in (0, 1).
template <class Key> struct Segment {
    const Key* p = nullptr;
    const Key* k = nullptr;
    float s = 0.0f;
};

// The keys must be sorted by time; equal times make the earlier key answer for that time, so
// the divisor below is never 0.
template <class Key> Segment<Key> FindSegment(const std::vector<Key>& p_Keys, float p_Frame) {
    // Finds the first key whose time is not before the frame. With keys at 0, 10 and 20, frame 15
    // gives segment 10..20 at s = 0.5, frame 25 gives the key at 20, and frame -5 gives the key at
    // 0.
    const auto k = std::lower_bound(p_Keys.begin(), p_Keys.end(), p_Frame,
                                    [](const Key& p_Key, float p_Time) { return p_Key.time < p_Time; });
    // Both callers check for keys first, because back() needs a non-empty vector.
    if (k == p_Keys.end()) return {nullptr, &p_Keys.back(), 0.0f};
    if (k->time == p_Frame || k == p_Keys.begin()) return {nullptr, &*k, 0.0f};
    const Key& p = *(k - 1);
    return {&p, &*k, (p_Frame - p.time) / (k->time - p.time)};
}

template <class Key> void SortByTime(std::vector<Key>& p_Keys) {
    // A stable sort, so keys with equal times keep their file order and FindSegment's lower_bound
    // lands on the earliest of them.
    std::stable_sort(p_Keys.begin(), p_Keys.end(),
                     [](const Key& p_A, const Key& p_B) { return p_A.time < p_B.time; });
}

std::uint32_t AllChannelsWhenNone(std::uint32_t p_Mask) {
    // A mask of 8, for example, selects all three channels. A mask holding any of the three bits
    // passes through unchanged.
    const std::uint32_t all = TrackRotation | TrackPosition | TrackScale;
    return (p_Mask & all) == 0 ? all : p_Mask;
}

void InsertNotes(const DbTrackRecord& p_Record, std::map<float, CString>& p_Notes) {
    // emplace leaves an existing time untouched, so the first text at a given time is the one
    // kept.
    for (const DbNoteKey& note : p_Record.notes)
        p_Notes.emplace(static_cast<float>(note.time), note.note);
}

// A scale of exactly 0 would flatten the node for good; it stands for 1.
float NonZeroScale(float p_Scale) {
    return p_Scale == 0.0f ? 1.0f : p_Scale;
}

CVector3 Lerp(const CVector3& p_A, const CVector3& p_B, float p_S) {
    // Works component by component: s = 0 gives p_A and s = 1 gives p_B.
    return {p_A.x + (p_B.x - p_A.x) * p_S, p_A.y + (p_B.y - p_A.y) * p_S, p_A.z + (p_B.z - p_A.z) * p_S};
}

bool HasTcbKeys(const DbTrackRecord& p_Record) {
    // A single key in any TCB array makes the whole record count as TCB. The plain arrays are then
    // ignored, even for channels the TCB arrays leave empty.
    return !p_Record.tcbRotations.empty() || !p_Record.tcbPositions.empty() || !p_Record.tcbScales.empty();
}

} // namespace

float Ease(float p_U, float p_EaseTo, float p_EaseFrom) {
    float a = p_EaseTo;
    float b = p_EaseFrom;
    // a and b are fractions of the segment. The curve is quadratic on [0, b), straight in the
    // middle, and quadratic again on [1 - a, 1].
    const float sum = a + b;
    if (sum == 0.0f) return p_U;
    if (sum > 1.0f) {
        a = a / sum;
        b = b / sum;
    }
    // k makes the pieces meet with equal slope and reach 1 at u = 1. For example, a = b = 0.5
    // gives k = 1; then u = 0.25 maps to 0.125 and u = 0.75 maps to 0.875.
    const float k = 1.0f / (2.0f - a - b);
    // When b is 0, no u from 0 upward is below b, so this piece is skipped and nothing divides by
    // b.
    if (p_U < b) return (k / b) * p_U * p_U;
    // Without an ease-in the middle piece runs to the end (u = 1 would otherwise divide by 0).
    if (p_U < 1.0f - a || a == 0.0f) return k * (2.0f * p_U - b);
    const float rest = 1.0f - p_U;
    return 1.0f - (k / a) * rest * rest;
}

// --- LinearTrack -----------------------------------------------------------------------------

void LinearTrack::FromRecord(const DbTrackRecord& p_Record) {
    m_Name = p_Record.name;
    m_FrameCount = p_Record.frameCount;
    // Each call replaces the key lists, while the notes are merged into the existing ones.
    m_Positions.clear();
    m_Rotations.clear();
    m_Scales.clear();
    if (HasTcbKeys(p_Record)) {
        for (const DbTcbRotationKey& key : p_Record.tcbRotations)
            m_Rotations.push_back({static_cast<float>(key.time), key.rotation});
        for (const DbTcbPositionKey& key : p_Record.tcbPositions)
            m_Positions.push_back({static_cast<float>(key.time), key.position});
        for (const DbTcbScaleKey& key : p_Record.tcbScales)
            m_Scales.push_back({static_cast<float>(key.time), NonZeroScale(key.scale.x)});
    } else {
        for (const DbRotationKey& key : p_Record.rotations)
            m_Rotations.push_back({static_cast<float>(key.time), key.rotation});
        for (const DbVectorKey& key : p_Record.positionKeys)
            m_Positions.push_back({static_cast<float>(key.time), key.vector});
        for (const DbVectorKey& key : p_Record.scales)
            m_Scales.push_back({static_cast<float>(key.time), NonZeroScale(key.vector.x)});
    }
    SortByTime(m_Rotations);
    SortByTime(m_Positions);
    SortByTime(m_Scales);
    InsertNotes(p_Record, m_Notes);
}

void LinearTrack::Apply(float p_Frame, CTransform& p_Node, std::uint32_t p_Mask) const {
    const std::uint32_t mask = AllChannelsWhenNone(p_Mask);
    const CTransform* parent = p_Node.Parent();
    if ((mask & TrackRotation) && !m_Rotations.empty()) {
        const auto seg = FindSegment(m_Rotations, p_Frame);
        // Between keys the rotation is slerped. On a key, or before or after all keys, the node
        // takes that key's rotation.
        p_Node.SetRotation(parent, seg.p ? Slerp(seg.p->rotation, seg.k->rotation, seg.s) : seg.k->rotation);
    }
    if ((mask & TrackPosition) && !m_Positions.empty()) {
        const auto seg = FindSegment(m_Positions, p_Frame);
        p_Node.SetPosition(parent, seg.p ? Lerp(seg.p->position, seg.k->position, seg.s) : seg.k->position);
    }
    if ((mask & TrackScale) && !m_Scales.empty()) {
        const auto seg = FindSegment(m_Scales, p_Frame);
        // Interpolating scales of opposite sign can pass through 0. For example, -1 and 1 at s =
        // 0.5 give 0, which is then mapped to 1.
        const float scale = seg.p ? seg.p->scale + (seg.k->scale - seg.p->scale) * seg.s : seg.k->scale;
        p_Node.SetScale(parent, NonZeroScale(scale));
    }
}

// --- SplineTrack -----------------------------------------------------------------------------

void SplineTrack::FromRecord(const DbTrackRecord& p_Record) {
    m_Name = p_Record.name;
    m_FrameCount = p_Record.frameCount;
    m_Positions.clear();
    m_Rotations.clear();
    // Without TCB keys the track stays empty, and Apply leaves the node alone.
    if (HasTcbKeys(p_Record)) {
        for (const DbTcbRotationKey& key : p_Record.tcbRotations)
            m_Rotations.push_back({static_cast<float>(key.time), key.rotation, key.incoming, key.outgoing,
                                   key.params.easeTo, key.params.easeFrom});
        for (const DbTcbPositionKey& key : p_Record.tcbPositions)
            m_Positions.push_back({static_cast<float>(key.time), key.position, key.incoming, key.outgoing,
                                   key.params.easeTo, key.params.easeFrom});
    }
    SortByTime(m_Rotations);
    SortByTime(m_Positions);
    InsertNotes(p_Record, m_Notes);
}

void SplineTrack::Apply(float p_Frame, CTransform& p_Node, std::uint32_t p_Mask) const {
    // The scale bit of the mask has no effect here.
    const std::uint32_t mask = AllChannelsWhenNone(p_Mask);
    const CTransform* parent = p_Node.Parent();
    if ((mask & TrackRotation) && !m_Rotations.empty()) {
        const auto seg = FindSegment(m_Rotations, p_Frame);
        CQuaternion value = seg.k->rotation;
        if (seg.p) {
            // The segment is eased by the end key's ease-to and the start key's ease-from.
            const float u = Ease(seg.s, seg.k->easeTo, seg.p->easeFrom);
            const CQuaternion a = Slerp(seg.p->rotation, seg.k->rotation, u);
            const CQuaternion b = Slerp(seg.p->outgoing, seg.k->incoming, u);
            // Squad: the key slerp is blended with the control slerp by 2u(1 - u). That weight is
            // 0 at both keys, so the curve passes through them, and 1/2 mid-segment.
            value = Slerp(a, b, 2.0f * u * (1.0f - u));
        }
        p_Node.SetRotation(parent, value);
    }
    if ((mask & TrackPosition) && !m_Positions.empty()) {
        const auto seg = FindSegment(m_Positions, p_Frame);
        CVector3 value = seg.k->position;
        if (seg.p) {
            const float u = Ease(seg.s, seg.k->easeTo, seg.p->easeFrom);
            const float u2 = u * u;
            const float u3 = u2 * u;
            // The Hermite basis: rows (2, -3, 0, 1), (-2, 3, 0, 0), (1, -2, 1, 0), (1, -1, 0, 0)
            // applied to (u^3, u^2, u, 1).
            const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
            // At u = 0.5 the four weights are 0.5, 0.5, 0.125 and -0.125. The stored tangents are
            // used as they are, not scaled by the segment's length in frames.
            const float h01 = -2.0f * u3 + 3.0f * u2;
            const float h10 = u3 - 2.0f * u2 + u;
            const float h11 = u3 - u2;
            const CVector3& p = seg.p->position;
            const CVector3& to = seg.p->outgoing;
            const CVector3& k = seg.k->position;
            const CVector3& ti = seg.k->incoming;
            value = {h00 * p.x + h10 * to.x + h01 * k.x + h11 * ti.x,
                     h00 * p.y + h10 * to.y + h01 * k.y + h11 * ti.y,
                     h00 * p.z + h10 * to.z + h01 * k.z + h11 * ti.z};
        }
        p_Node.SetPosition(parent, value);
    }
}
