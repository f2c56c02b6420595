// The vertex stage over a 2,000-vertex, 3,800-face head in each processor form, forced through the
// feature word, beside the plain form in the same run.
#include "framework/cpuinfo.h"
#include "render3d/render_device.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A closed ellipsoid of 40 rings of 50 vertices, its first 3,800 faces, 60 units across.
CRenderMesh Head() {
    constexpr int kRings = 40, kSegments = 50;
    CRenderMesh mesh;
    for (int r = 0; r < kRings; ++r) {
        const float theta = 3.14159265f * (static_cast<float>(r) + 0.5f) / kRings;
        for (int s = 0; s < kSegments; ++s) {
            const float phi = 6.2831853f * static_cast<float>(s) / kSegments;
            mesh.m_Positions.push_back({25.0f * std::sin(theta) * std::cos(phi), 30.0f * std::cos(theta),
                                        22.0f * std::sin(theta) * std::sin(phi)});
        }
    }
    for (int r = 0; r + 1 < kRings && mesh.m_CornerIndices.size() < 3 * 3800; ++r)
        for (int s = 0; s < kSegments && mesh.m_CornerIndices.size() < 3 * 3800; ++s) {
            const auto a = static_cast<std::uint16_t>(r * kSegments + s);
            const auto b = static_cast<std::uint16_t>(r * kSegments + (s + 1) % kSegments);
            const auto c = static_cast<std::uint16_t>(a + kSegments),
                       d = static_cast<std::uint16_t>(b + kSegments);
            mesh.m_CornerIndices.insert(mesh.m_CornerIndices.end(), {a, c, b, b, c, d});
        }
    mesh.m_CornerIndices.resize(3 * 3800);
    mesh.m_VertexCount = static_cast<std::uint32_t>(mesh.m_Positions.size());
    mesh.m_FaceCount = 3800;
    mesh.m_CornerCount = 3 * 3800;
    mesh.m_Positions.push_back(CRenderMesh::PositionEnd());
    mesh.m_CornerIndices.push_back(CRenderMesh::CornerEnd);
    return mesh;
}

void TransformHead(benchmark::State& p_State, std::uint32_t p_Features) {
    const CRenderMesh mesh = Head();
    CCamera camera;
    camera.SetViewport(CPixelRect(0, 0, 640, 480));
    camera.SetCenter(320, 240);
    CTransform node(CTransform::Root, CVector3(5, -3, 120), CQuaternion(CVector3(0, 1, 0), 0.4f), 1.0f);
    CRenderDevice device(2048, 2048, 16);
    const std::uint32_t saved = CCpuInfo::Features;
    CCpuInfo::Features = p_Features;
    for (auto _ : p_State) {
        const std::uint32_t flags =
            device.TransformMesh(camera, node, mesh, RENDER_TRANSFORM | RENDER_DEFORMED);
        benchmark::DoNotOptimize(flags);
        benchmark::DoNotOptimize(device.m_Projected[0]);
        benchmark::ClobberMemory();
    }
    CCpuInfo::Features = saved;
    p_State.SetItemsProcessed(p_State.iterations() * mesh.m_VertexCount);
}

} // namespace

// The reference first; each form's time over it is its ratio.
BENCHMARK_CAPTURE(TransformHead, plain_reference, 0u);
BENCHMARK_CAPTURE(TransformHead, cmov, CPU_FEATURE_CMOV);
BENCHMARK_CAPTURE(TransformHead, amd3dnow, CPU_FEATURE_3DNOW | CPU_FEATURE_CMOV);
BENCHMARK_CAPTURE(TransformHead, sse, CPU_FEATURE_SSE | CPU_FEATURE_CMOV);
// The form this machine's own feature word selects.
BENCHMARK_CAPTURE(TransformHead, default_form, CCpuInfo::Features);

BENCHMARK_MAIN();
