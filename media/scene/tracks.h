// Animation key tracks: a scene file's node track turned into a playable track (linear for 3D
// scenes, Hermite and squad with ease for character meshes), applied to a node for a frame.
#pragma once

#include "framework/cstring.h"
#include "framework/math3d.h"
#include "media/scene/dbfile.h"

#include <cstdint>
#include <map>
#include <vector>

class CTransform;

// Channel mask bits of Apply; a mask without any of the three means all of them.
enum TrackChannels : std::uint32_t {
    TrackRotation = 1,
    TrackPosition = 2,
    TrackScale = 4,
};

// The eased parameter of a key segment, in single precision: p_EaseTo is the end key's ease to,
// p_EaseFrom the start key's ease from. A sum of 0 leaves u as it is; a sum above 1 is
// normalised to 1.
float Ease(float p_U, float p_EaseTo, float p_EaseFrom);

class LinearTrack {
public:
    struct PositionKey {
        float time = 0.0f;
        CVector3 position;
    };
    struct RotationKey {
        float time = 0.0f;
        CQuaternion rotation;
    };
    struct ScaleKey {
        float time = 0.0f;
        float scale = 1.0f;
    };

    // Keys from the TCB arrays when any of them holds a key, else from the plain arrays; keys
    // out of time order are sorted, equal times keeping their file order.
    void FromRecord(const DbTrackRecord& p_Record);
    // Sets the node's local rotation, position and scale (relative to its parent) for the frame;
    // a channel without keys leaves the node's value alone.
    void Apply(float p_Frame, CTransform& p_Node, std::uint32_t p_Mask) const;

    CString m_Name;
    std::uint32_t m_FrameCount = 0;
    std::vector<PositionKey> m_Positions;
    std::vector<RotationKey> m_Rotations;
    std::vector<ScaleKey> m_Scales;
    std::map<float, CString> m_Notes; // for the track's owner; the first text of a time is kept
};

// Character-mesh tracks: positions on Hermite curves, rotations on spherical quadrangles, both
// eased. The scale is never animated.
class SplineTrack {
public:
    struct PositionKey {
        float time = 0.0f;
        CVector3 position;
        CVector3 incoming;
        CVector3 outgoing;
        float easeTo = 0.0f;
        float easeFrom = 0.0f;
    };
    struct RotationKey {
        float time = 0.0f;
        CQuaternion rotation;
        CQuaternion incoming;
        CQuaternion outgoing;
        float easeTo = 0.0f;
        float easeFrom = 0.0f;
    };

    // Keys from the TCB arrays only, with their stored tangents and control rotations.
    void FromRecord(const DbTrackRecord& p_Record);
    void Apply(float p_Frame, CTransform& p_Node, std::uint32_t p_Mask) const;

    CString m_Name;
    std::uint32_t m_FrameCount = 0;
    std::vector<PositionKey> m_Positions;
    std::vector<RotationKey> m_Rotations;
    std::map<float, CString> m_Notes;
};
