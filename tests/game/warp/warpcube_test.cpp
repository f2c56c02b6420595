// The cube renderer against a double-precision model of the panorama, with faces whose texels
// encode their face, column and row.
#include "game/warp/warpcube.h"

#include "framework/bitmap.h"
#include "framework/camera.h"
#include "framework/cpuinfo.h"
#include "game/kernel/display.h"
#include "raster/span_state.h"
#include "media/warprender/warpcontext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

CPixelFormat Format(PixelFormatId p_Id) {
    CPixelFormat format;
    format.SetById(p_Id);
    return format;
}

// Face f, column c, row r -> 1 << 23 | f << 20 | r << 10 | c (faces up to 1024 texels).
std::uint32_t Code(std::uint32_t p_Face, std::uint32_t p_Col, std::uint32_t p_Row) {
    return 1u << 23 | p_Face << 20 | p_Row << 10 | p_Col;
}

struct Faces {
    std::array<std::unique_ptr<CMemorySurface>, 6> surfaces;
    std::array<CBitmap*, 6> pointers{};
    explicit Faces(std::uint32_t p_Side) {
        for (std::uint32_t f = 0; f < 6; ++f) {
            surfaces[f] = std::make_unique<CMemorySurface>(p_Side, p_Side, Format(PIXFMT_X8R8G8B8));
            auto* texels = reinterpret_cast<std::uint32_t*>(surfaces[f]->m_Pixels);
            for (std::uint32_t r = 0; r < p_Side; ++r) {
                for (std::uint32_t c = 0; c < p_Side; ++c)
                    texels[r * p_Side + c] = Code(f, c, r);
            }
            pointers[f] = surfaces[f].get();
        }
    }
};

constexpr std::uint8_t Guard = 0xCD;

struct View {
    int width, height;
    CMemorySurface screen;
    CCamera camera;
    CWarpContext context;
    CWarpCube cube;

    View(int p_Width, int p_Height, PixelFormatId p_Format, std::uint32_t p_Features = 0)
        : width(p_Width), height(p_Height), screen(p_Width, p_Height, Format(p_Format)) {
        camera.SetViewport(CPixelRect(0, 0, p_Width - 1, p_Height - 1));
        camera.SetCenter(static_cast<float>(p_Width) / 2, static_cast<float>(p_Height) / 2);
        camera.SetFov(static_cast<float>(80.0 * Pi / 180.0), p_Width, p_Height, 4, 3);
        context.SetCpuClass(p_Features);
        cube.m_Context = &context;
    }
    void Turn(double p_Yaw, double p_Pitch, double p_Roll = 0.0) {
        const CQuaternion yaw(CVector3{0, 1, 0}, static_cast<float>(p_Yaw));
        const CQuaternion pitch(CVector3{1, 0, 0}, static_cast<float>(p_Pitch));
        const CQuaternion roll(CVector3{0, 0, 1}, static_cast<float>(p_Roll));
        camera.Transform().SetRotation(CTransform::Root, yaw * pitch * roll);
    }
    void Draw(Faces& p_Faces) {
        std::memset(screen.m_Pixels, Guard,
                    static_cast<std::size_t>(width) * height * screen.BytesPerPixel());
        context.SetDestination(&screen);
        context.SetClipRect(CPixelRect(0, 0, width - 1, height - 1));
        context.SetZBuffer(nullptr);
        context.Begin();
        cube.Draw(camera, p_Faces.pointers.data());
        context.End();
    }
    std::uint32_t Pixel(int p_X, int p_Y) const {
        const std::uint32_t bytes = screen.BytesPerPixel();
        std::uint32_t value = 0;
        std::memcpy(&value, screen.m_Pixels + (static_cast<std::size_t>(p_Y) * width + p_X) * bytes, bytes);
        return value;
    }
    // The world direction through the pixel's centre.
    void Direction(int p_X, int p_Y, double p_Dir[3]) const {
        const CMatrix3 m = CMatrix3::FromQuaternion(camera.Transform().GetRotation(CTransform::Root));
        const double d[3] = {(p_X + 0.5 - camera.CenterX()) / camera.FocalX(),
                             (p_Y + 0.5 - camera.CenterY()) / camera.FocalY(), 1.0};
        for (int i = 0; i < 3; ++i)
            p_Dir[i] = m.m[i][0] * d[0] + m.m[i][1] * d[1] + m.m[i][2] * d[2];
    }
    // The centre pixel's face, column and row.
    std::array<std::uint32_t, 3> Centre() const {
        const std::uint32_t code = Pixel(width / 2, height / 2);
        return {(code >> 20) & 7, code & 1023, (code >> 10) & 1023};
    }
};

// The renderer's own scheme in double precision: the cube's corners, the near-plane clip, the fan
// of triangles with the same row and column rules, one exact point every 32 pixels and integer
// steps between. Each pixel gets the face that drew it last, its texel coordinates in 1/256 texel
// and how far (in 1/256 texel) single-precision rounding may move them.
struct ModelPixel {
    int face = -1;
    int k = 0; // the pixel's place in its block: 0 at an exact point
    std::int64_t u = 0, v = 0;
    std::int64_t slackU = 0, slackV = 0;
};

struct ModelVertex {
    double x, y, w, u, v;
};

constexpr double CubeCorners[8][3] = {{-10, 10, 10},  {10, 10, 10},  {10, -10, 10},  {-10, -10, 10},
                                      {-10, 10, -10}, {10, 10, -10}, {10, -10, -10}, {-10, -10, -10}};
constexpr int FaceCorners[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7},
                                   {4, 5, 1, 0}, {3, 7, 4, 0}, {6, 2, 1, 5}};
constexpr int FaceUv[6][4][2] = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
                                 {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
                                 {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}};

std::int64_t Trunc(double p_Value) {
    return static_cast<std::int64_t>(p_Value);
}

std::vector<ModelPixel> ModelRender(const View& p_View, double p_Side) {
    std::vector<ModelPixel> image(static_cast<std::size_t>(p_View.width) * p_View.height);
    const CMatrix3 m = CMatrix3::FromQuaternion(p_View.camera.Transform().GetRotation(CTransform::Root));
    double cam[8][3];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j) {
            cam[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                cam[i][j] += CubeCorners[i][k] * m.m[k][j];
        }
    }
    const double fx = p_View.camera.FocalX(), fy = p_View.camera.FocalY();
    const double cx = p_View.camera.CenterX(), cy = p_View.camera.CenterY();
    const double g = 1.0 / 512.0, h = 1.0 - g, scale = p_Side * 256.0;
    for (int f = 0; f < 6; ++f) {
        std::vector<ModelVertex> poly;
        auto corner = [&](int k) {
            const double* c = cam[FaceCorners[f][k]];
            const double w = 1.0 / c[2];
            poly.push_back({fx * c[0] * w + cx, fy * c[1] * w + cy, w, FaceUv[f][k][0] ? h : g,
                            FaceUv[f][k][1] ? h : g});
        };
        auto crossing = [&](int a, int b) {
            const double* pa = cam[FaceCorners[f][a]];
            const double* pb = cam[FaceCorners[f][b]];
            const double t = (2.0 - pa[2]) / (pb[2] - pa[2]);
            const double ua = FaceUv[f][a][0] ? h : g, ub = FaceUv[f][b][0] ? h : g;
            const double va = FaceUv[f][a][1] ? h : g, vb = FaceUv[f][b][1] ? h : g;
            poly.push_back({fx * (pa[0] + t * (pb[0] - pa[0])) * 0.5 + cx,
                            fy * (pa[1] + t * (pb[1] - pa[1])) * 0.5 + cy, 0.5, ua + t * (ub - ua),
                            va + t * (vb - va)});
        };
        auto isNear = [&](int k) { return cam[FaceCorners[f][k]][2] < 2.0; };
        for (int prev = 3, cur = 0; cur < 4; prev = cur++) {
            if (!isNear(cur)) {
                if (isNear(prev)) crossing(cur, prev);
                corner(cur);
            } else if (!isNear(prev)) {
                crossing(prev, cur);
            }
        }
        for (ModelVertex& v : poly) {
            v.x += 0.5;
            v.y += 0.5;
            v.u *= scale * v.w;
            v.v *= scale * v.w;
        }
        for (std::size_t i = 2; i < poly.size(); ++i) {
            const ModelVertex* t[3] = {&poly[0], &poly[i - 1], &poly[i]};
            std::sort(t, t + 3, [](const ModelVertex* a, const ModelVertex* b) { return a->y < b->y; });
            // The plane of w, u.w and v.w over the screen.
            const double ax = t[1]->x - t[0]->x, ay = t[1]->y - t[0]->y, bx = t[2]->x - t[0]->x,
                         by = t[2]->y - t[0]->y;
            const double det = ax * by - ay * bx;
            if (det == 0) continue;
            auto plane = [&](double ModelVertex::*q, double x, double y) {
                const double da = t[1]->*q - t[0]->*q, db = t[2]->*q - t[0]->*q;
                const double px = x - t[0]->x, py = y - t[0]->y;
                return t[0]->*q + (da * (px * by - py * bx) + db * (ax * py - ay * px)) / det;
            };
            auto edgeX = [](const ModelVertex* a, const ModelVertex* b, double y) {
                return a->x + (b->x - a->x) * (y - a->y) / (b->y - a->y);
            };
            const std::int64_t top = std::max<std::int64_t>(Trunc(t[0]->y), 0);
            const std::int64_t bottom = std::min<std::int64_t>(Trunc(t[2]->y), p_View.height);
            const std::int64_t middle = Trunc(t[1]->y);
            for (std::int64_t r = top; r < bottom; ++r) {
                const double y = static_cast<double>(r + 1);
                const double xLong = edgeX(t[0], t[2], y);
                const double xShort = r < middle ? edgeX(t[0], t[1], y) : edgeX(t[1], t[2], y);
                const std::int64_t left = std::max<std::int64_t>(Trunc(std::min(xLong, xShort)), 0);
                const std::int64_t end = std::min<std::int64_t>(Trunc(std::max(xLong, xShort)), p_View.width);
                auto exact = [&](std::int64_t p, double ModelVertex::*q) {
                    return Trunc(plane(q, static_cast<double>(p + 1), y) /
                                 plane(&ModelVertex::w, static_cast<double>(p + 1), y));
                };
                for (std::int64_t s = left; s < end; s += 32) {
                    const std::int64_t e = std::min(s + 32, end);
                    const std::int64_t u0 = exact(s, &ModelVertex::u), v0 = exact(s, &ModelVertex::v);
                    const std::int64_t u1 = exact(s + 32 <= end ? s + 32 : end, &ModelVertex::u);
                    const std::int64_t v1 = exact(s + 32 <= end ? s + 32 : end, &ModelVertex::v);
                    std::int64_t du, dv;
                    if (e - s == 32) {
                        du = (u1 - u0) >> 5;
                        dv = (v1 - v0) >> 5;
                    } else {
                        // The remainder's step is a single-precision product with the constant 1/r.
                        const float inverse = 1.0f / static_cast<float>(e - s);
                        du = Trunc(static_cast<float>(u1 - u0) * inverse);
                        dv = Trunc(static_cast<float>(v1 - v0) * inverse);
                    }
                    for (std::int64_t x = s; x < e; ++x) {
                        ModelPixel& pixel = image[static_cast<std::size_t>(r * p_View.width + x)];
                        pixel.face = f;
                        pixel.k = static_cast<int>(x - s);
                        pixel.u = u0 + (x - s) * du;
                        pixel.v = v0 + (x - s) * dv;
                        // Single-precision rounding may move an exact point by a few units, each
                        // step by one unit, and a span's or a block's start by one pixel (one
                        // step's worth of texels).
                        pixel.slackU = 3 + (x - s) + (du < 0 ? -du : du);
                        pixel.slackV = 3 + (x - s) + (dv < 0 ? -dv : dv);
                    }
                }
            }
        }
    }
    return image;
}

struct Sweep {
    std::int64_t pixels = 0;
    std::int64_t exact = 0;
    // Pixels off the model's texel by more than a unit's rounding at an exact point explains.
    std::int64_t stepOff = 0;
};

// Distance, in 1/256 texel, from the coordinate to the texel drawn.
std::int64_t Distance(std::int64_t p_Units, std::int64_t p_Texel) {
    const std::int64_t low = p_Texel * 256, high = low + 255;
    return p_Units < low ? low - p_Units : (p_Units > high ? p_Units - high : 0);
}

// Every pixel is drawn, by the face the model gives and with its texel, except where
// single-precision rounding may carry it across a texel boundary or a face seam.
void CheckAgainstModel(const View& p_View, double p_Side, Sweep& p_Sweep, const std::string& p_Where) {
    const std::vector<ModelPixel> model = ModelRender(p_View, p_Side);
    for (int y = 0; y < p_View.height; ++y) {
        for (int x = 0; x < p_View.width; ++x) {
            const std::uint32_t code = p_View.Pixel(x, y);
            ASSERT_EQ(code >> 23 & 1, 1u) << p_Where << ": pixel " << x << "," << y << " not drawn";
            const int face = static_cast<int>(code >> 20 & 7);
            const std::int64_t col = code & 1023, row = code >> 10 & 1023;
            const ModelPixel& m = model[static_cast<std::size_t>(y) * p_View.width + x];
            ++p_Sweep.pixels;
            if (face != m.face) {
                // A seam pixel: the model's face draws a neighbour of it.
                bool neighbour = false;
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dy = -1; dy <= 1; ++dy) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= p_View.width || ny >= p_View.height) continue;
                        neighbour |= model[static_cast<std::size_t>(ny) * p_View.width + nx].face == face;
                    }
                }
                ASSERT_TRUE(neighbour) << p_Where << ": face " << face << " at " << x << "," << y;
                continue;
            }
            const bool colOk = col == (m.u >> 8), rowOk = row == (m.v >> 8);
            if (colOk && rowOk) {
                ++p_Sweep.exact;
                continue;
            }
            // The model's texel, unless the coordinate lies within 1/256 texel of a boundary, or
            // within k + 1 units of one at the k-th pixel of a block: single-precision rounding
            // moves an exact point by a unit where it lies that near a unit's boundary, and the
            // block's step, truncated, by a unit a pixel. So at an exact point (k = 0) the
            // criterion is exact.
            auto explained = [&](bool p_Ok, std::int64_t p_Units, std::int64_t p_Texel) {
                const std::int64_t f = p_Units & 255;
                return p_Ok || f == 0 || f == 255 || Distance(p_Units, p_Texel) <= m.k + 1;
            };
            if (!explained(colOk, m.u, col) || !explained(rowOk, m.v, row)) {
                ASSERT_GT(m.k, 0) << p_Where << " at " << x << "," << y << ": model " << m.u / 256.0 << ","
                                  << m.v / 256.0 << " drawn " << col << "," << row;
                ++p_Sweep.stepOff;
            }
            // Rarely, where single-precision edges start or end a span a pixel away from the
            // model's, its blocks' exact points move: a pixel is then within a step of the model.
            ASSERT_LE(Distance(m.u, col), m.slackU)
                << p_Where << " at " << x << "," << y << ": model u " << m.u / 256.0 << " drawn " << col;
            ASSERT_LE(Distance(m.v, row), m.slackV)
                << p_Where << " at " << x << "," << y << ": model v " << m.v / 256.0 << " drawn " << row;
        }
    }
}

class WarpCubeTest : public ::testing::Test {
protected:
    void SetUp() override { KelDisplay_SetSmooth(false); }
};

TEST_F(WarpCubeTest, ASweepOfOrientationsMatchesTheModel) {
    Faces faces(512);
    for (PixelFormatId format : {PIXFMT_X8R8G8B8, PIXFMT_R8G8B8}) {
        View view(160, 120, format);
        Sweep sweep;
        for (int yaw = 0; yaw < 360; yaw += 40) {
            for (int pitch : {-70, -35, 0, 35, 70}) {
                view.Turn(yaw * Pi / 180, pitch * Pi / 180, yaw == 80 ? 0.3 : 0.0);
                view.Draw(faces);
                CheckAgainstModel(view, 512, sweep,
                                  "yaw " + std::to_string(yaw) + " pitch " + std::to_string(pitch));
                if (HasFatalFailure()) return;
            }
        }
        EXPECT_GT(sweep.exact, sweep.pixels * 99 / 100) << format;
        EXPECT_LT(sweep.stepOff, sweep.pixels / 10000) << format;
    }
}

// This processor's family (or the one KELMORA_CPU names) draws every pixel with the plain
// routines' face, or a face meeting it at a seam, and a texel within one of theirs.
TEST_F(WarpCubeTest, TheProcessorsFamilyDrawsWithinATexelOfThePlainRoutines) {
    Faces faces(512);
    for (bool smooth : {false, true}) {
        KelDisplay_SetSmooth(smooth);
        for (PixelFormatId format : {PIXFMT_X8R8G8B8, PIXFMT_R8G8B8}) {
            View plain(160, 120, format), tuned(160, 120, format, CCpuInfo::Features);
            for (int yaw = 10; yaw < 360; yaw += 50) {
                for (int pitch : {-60, 0, 45}) {
                    plain.Turn(yaw * Pi / 180, pitch * Pi / 180, yaw == 110 ? 0.4 : 0.0);
                    tuned.Turn(yaw * Pi / 180, pitch * Pi / 180, yaw == 110 ? 0.4 : 0.0);
                    plain.Draw(faces);
                    tuned.Draw(faces);
                    const std::string where = std::string(g_RasterName) + " yaw " + std::to_string(yaw) +
                                              " pitch " + std::to_string(pitch);
                    for (int y = 0; y < 120; ++y) {
                        for (int x = 0; x < 160; ++x) {
                            const std::uint32_t a = plain.Pixel(x, y), b = tuned.Pixel(x, y);
                            ASSERT_EQ(b >> 23 & 1, 1u) << where << ": " << x << "," << y << " not drawn";
                            // Blends of coded texels are not codes: compare the texel under them.
                            auto near = [](std::uint32_t p, std::uint32_t q) {
                                const int dc = static_cast<int>(p & 1023) - static_cast<int>(q & 1023);
                                const int dr =
                                    static_cast<int>(p >> 10 & 1023) - static_cast<int>(q >> 10 & 1023);
                                return (p >> 20 & 7) == (q >> 20 & 7) && std::abs(dc) <= 1 &&
                                       std::abs(dr) <= 1;
                            };
                            bool ok = smooth || near(a, b);
                            for (int dy = -1; dy <= 1 && !ok; ++dy) {
                                for (int dx = -1; dx <= 1 && !ok; ++dx) {
                                    const int nx = x + dx, ny = y + dy;
                                    ok = nx >= 0 && ny >= 0 && nx < 160 && ny < 120 &&
                                         (plain.Pixel(nx, ny) >> 20 & 7) == (b >> 20 & 7);
                                }
                            }
                            ASSERT_TRUE(ok) << where << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(WarpCubeTest, TurnsBringTheSideFacesUpright) {
    Faces faces(512);
    View view(160, 120, PIXFMT_X8R8G8B8);
    const struct {
        double yaw, pitch;
        std::uint32_t face;
    } cases[] = {{0, 0, 0}, {Pi / 2, 0, 5}, {-Pi / 2, 0, 4}, {Pi, 0, 1}, {0, Pi / 2, 2}, {0, -Pi / 2, 3}};
    for (const auto& c : cases) {
        view.Turn(c.yaw, c.pitch);
        view.Draw(faces);
        const auto centre = view.Centre();
        EXPECT_EQ(centre[0], c.face) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(centre[1], 256.0, 1.0);
        EXPECT_NEAR(centre[2], 256.0, 1.0);
        if (c.pitch == 0) {
            // Upright: columns grow to the right, rows downwards.
            const std::uint32_t right = view.Pixel(110, 60), below = view.Pixel(80, 90);
            EXPECT_GT(right & 1023, centre[1]) << c.face;
            EXPECT_GT(below >> 10 & 1023, centre[2]) << c.face;
        }
    }
}

TEST_F(WarpCubeTest, TheIdentityViewSkipsTheBackFaceAndClipsTheSides) {
    Faces faces(512);
    View view(160, 120, PIXFMT_X8R8G8B8);
    view.Turn(0, 0);
    view.Draw(faces);
    const std::int32_t near = CWarpCube::FlagNear;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.cube.VertexFlags(i) & near, 0) << i;
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(view.cube.VertexFlags(i) & near, near) << i;
    // Face 5 was the last drawn: two corners behind, clipped to a quadrilateral.
    EXPECT_EQ(RasterVertexBuffer_Count(), 4);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x)
            ASSERT_NE((view.Pixel(x, y) >> 20) & 7, 1u);
    }
    for (CBitmap* face : faces.pointers)
        EXPECT_FALSE(face->IsLocked());
}

// Clipping against the near plane: one corner behind gives five vertices, two four, three three.
TEST_F(WarpCubeTest, ClippedFacesHaveThreeToFiveVertices) {
    Faces faces(64);
    View view(64, 48, PIXFMT_X8R8G8B8);
    int seen[6] = {};
    for (int yaw = 0; yaw < 360; yaw += 7) {
        for (int pitch = -80; pitch <= 80; pitch += 20) {
            view.Turn(yaw * Pi / 180, pitch * Pi / 180);
            view.Draw(faces);
            // Face 5, the last face drawn, when it is not wholly behind the plane.
            int behind = 0;
            for (int corner : {6, 2, 1, 5})
                behind += (view.cube.VertexFlags(corner) & CWarpCube::FlagNear) != 0;
            if (behind == 4) continue;
            const int expected[4] = {4, 5, 4, 3};
            EXPECT_EQ(RasterVertexBuffer_Count(), expected[behind]) << yaw << " " << pitch;
            ++seen[behind];
        }
    }
    for (int behind = 0; behind < 4; ++behind)
        EXPECT_GT(seen[behind], 0) << behind << " corners behind";
}

TEST_F(WarpCubeTest, TextureCoordinatesAreInsetByOne512thWhateverTheFaceSize) {
    CWarpCube cube;
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            for (float t : {cube.TexU(f, k), cube.TexV(f, k)})
                EXPECT_TRUE(t == 1.0f / 512 || t == 511.0f / 512) << t;
        }
    }
    // A 256-texel panorama is drawn through the same coordinates.
    Faces faces(256);
    View view(160, 120, PIXFMT_X8R8G8B8);
    Sweep sweep;
    view.Turn(0.4, 0.2);
    view.Draw(faces);
    CheckAgainstModel(view, 256, sweep, "256 faces");
    EXPECT_GT(sweep.exact, sweep.pixels * 99 / 100);
    EXPECT_LT(sweep.stepOff, sweep.pixels / 10000);
}

TEST_F(WarpCubeTest, SmoothingChoosesTheBilinearSpans) {
    Faces faces(64);
    View view(32, 24, PIXFMT_X8R8G8B8);
    KelDisplay_SetSmooth(true);
    view.Draw(faces);
    EXPECT_STREQ(g_RasterName, "warp32BFC");
    KelDisplay_SetSmooth(false);
    view.Draw(faces);
    EXPECT_STREQ(g_RasterName, "warp32C");
}

} // namespace
