// The placement of one transform node in another's frame, and the oriented box that the
// cameras test against a placement.
#pragma once

#include "framework/math3d.h"
#include "framework/transform.h"

// A point q of the placed node's frame is matrix.Transform (q) + translation in the
// reference frame; the matrix carries the relative scale too.
struct NodePlacement {
    CVector3 translation;
    CMatrix3 matrix;
    float scale = 1.0f;
};

// A box with its own axes, given in some node's frame.
struct OrientedBox {
    CVector3 center;
    float radius = 0.0f; // bounding radius; perspective cameras do not read it
    CVector3 axis[3];    // unit axes
    float halfExtent[3] = {0.0f, 0.0f, 0.0f};
};

// Kinds of ComputeRelativeTransform; any other value gives the identity.
constexpr int kRelativeRotation = 2; // rotation only
constexpr int kRelativeFull = 7;     // rotation, translation and scale

// Fills the placement of node B in node A's frame (both world caches are brought up to date
// first) and returns it.
NodePlacement& ComputeRelativeTransform(NodePlacement& p_Result, const CTransform& p_A, const CTransform& p_B,
                                        int p_Kind);
