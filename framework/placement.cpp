// The relative transform between two nodes.
#include "framework/placement.h"

NodePlacement& ComputeRelativeTransform(NodePlacement& p_Result, const CTransform& p_A, const CTransform& p_B,
                                        int p_Kind) {
    p_Result = NodePlacement();
    p_A.UpdateWorld();
    p_B.UpdateWorld();
    if (p_Kind != kRelativeRotation && p_Kind != kRelativeFull) return p_Result;

    const CQuaternion& rotationA = p_A.WorldRotation();
    p_Result.matrix = CMatrix3::FromQuaternion(rotationA.ConjugateMultiply(p_B.WorldRotation()));
    if (p_Kind == kRelativeRotation) return p_Result;

    // A node's world scale is never 0 through the setters; a zero given to the constructor of
    // a child of the root is treated like they treat it, as 1.
    const float scaleA = p_A.WorldScale() == 0.0f ? 1.0f : p_A.WorldScale();
    const float scaleB = p_B.WorldScale();
    const float k = 1.0f / scaleA;
    p_Result.translation = rotationA.InverseRotate(p_B.WorldPosition().Sub(p_A.WorldPosition()) * k);
    const float matrixScale = scaleB * k;
    for (auto& row : p_Result.matrix.m)
        for (float& element : row)
            element *= matrixScale;
    const float scale = (scaleB == 0.0f ? 1.0f : scaleB) * k;
    p_Result.scale = scale == 0.0f ? 1.0f : scale;
    return p_Result;
}
