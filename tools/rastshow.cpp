// Draws polygon fans through a rasteriser context into a 640x480 r5g6b5 window: flat fans on the
// left, two z-buffered fans passing through each other in the middle, a wireframe on the right.
// Escape or closing the window quits.
//
//   rastshow [--frames N] [--screenshot FILE.tga]
#include "framework/blit.h"
#include "framework/draw2d.h"
#include "framework/framework.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "raster/rasterizer.h"
#include "raster/span_state.h"
#include "tools/writers/tga_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kScanEscape = 0x01;

struct Show {
    CDirectDrawWindow window;
    CTask frameTask;
    CMemorySurface frame; // the routines draw 15/16-bit destinations; the window may be deeper
    CMemorySurface zbuffer;
    CRasterizer rasterizer;
    std::string screenshot;
    long frameLimit = -1;
    long frames = 0;
} * g_Show;

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat f;
    f.SetById(p_Id);
    return f;
}

bool SaveScreenshot(const std::string& p_Path) {
    const platform::CapturedFrame frame = platform::LastPresentedFrame();
    if (frame.width == 0) return false;
    TgaImageSpec spec;
    spec.m_Width = static_cast<std::uint16_t>(frame.width);
    spec.m_Height = static_cast<std::uint16_t>(frame.height);
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frame.pixels.size() * 3);
    for (std::uint32_t p : frame.pixels) {
        bytes.push_back(static_cast<std::uint8_t>(p));
        bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        bytes.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    return TgaWriteFile(p_Path, spec, bytes);
}

// A regular polygon of p_Count corners around (p_X, p_Y), turned by p_Angle, at depth p_W.
void WriteFan(double p_X, double p_Y, double p_RadiusX, double p_RadiusY, int p_Count, double p_Angle,
              float p_W) {
    RasterVertexBuffer_Reset();
    for (int i = 0; i < p_Count; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        const double a = p_Angle + i * 6.283185307179586 / p_Count;
        vertex->x = static_cast<float>(p_X + p_RadiusX * std::cos(a));
        vertex->y = static_cast<float>(p_Y + p_RadiusY * std::sin(a));
        vertex->w = p_W;
    }
}

// A quad leaning in depth: w goes from p_Near on its left side to p_Far on its right side.
void WriteLeaningQuad(double p_Left, double p_Top, double p_Right, double p_Bottom, float p_Near,
                      float p_Far) {
    RasterVertexBuffer_Reset();
    const double xs[] = {p_Left, p_Right, p_Right, p_Left}, ys[] = {p_Top, p_Top, p_Bottom, p_Bottom};
    const float ws[] = {p_Near, p_Far, p_Far, p_Near};
    for (int i = 0; i < 4; ++i) {
        RasterVertex* vertex = RasterVertexBuffer_Next();
        vertex->x = static_cast<float>(xs[i]);
        vertex->y = static_cast<float>(ys[i]);
        vertex->w = ws[i];
    }
}

void StepFrame(CTask& p_Task) {
    Show& show = *g_Show;
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    CMemorySurface& frame = show.frame;
    CRasterizer& r = show.rasterizer;
    const double t = p_Task.m_NextRunTime;
    FillRectangle(frame, CPixelRect(0, 0, kWidth - 1, kHeight - 1), 0xFF101820);
    frame.Lock(0);
    show.zbuffer.Lock(0);
    std::memset(show.zbuffer.m_Pixels, 0, static_cast<std::size_t>(kWidth) * kHeight * 4);

    r.SetDestination(&frame);
    r.SetZBuffer(&show.zbuffer);
    r.Begin();

    r.Select(RASTER_FLAT);
    const std::uint32_t flatColours[] = {0xFFE04030, 0xFF30C060, 0xFF3070E0};
    for (int i = 0; i < 3; ++i) {
        r.SetColor(flatColours[i]);
        WriteFan(110, 110 + i * 130, 80 - i * 10, 55, 5 + i * 3, t * (0.6 + 0.3 * i), 1.0f);
        RasterVertexBuffer_Draw();
    }

    // Two quads leaning opposite ways cross along a vertical line that moves with time.
    const double lean = 0.25 * std::sin(t);
    r.Select(RASTER_FLAT | RASTER_DEPTH | RASTER_ZBUFFER);
    r.SetColor(0xFFF0C040);
    WriteLeaningQuad(230, 120, 410, 360, static_cast<float>(0.5 + lean), static_cast<float>(0.5 - lean));
    RasterVertexBuffer_Draw();
    r.SetColor(0xFF40C0F0);
    WriteLeaningQuad(250, 150, 430, 390, static_cast<float>(0.4 - lean), static_cast<float>(0.6 + lean));
    RasterVertexBuffer_Draw();

    r.Select(RASTER_WIREFRAME);
    WriteFan(535, 240, 90, 180, 7, -t * 0.5, 1.0f);
    RasterVertexBuffer_Draw();

    r.End();
    show.zbuffer.Unlock();
    DrawString(frame, {8, 8}, "flat            z-buffered             wireframe   (Escape quits)",
               0xFFFFFFFF);
    frame.Unlock();
    Blit(back, frame);
    show.window.Flip();
    ++show.frames;
    if (show.frameLimit >= 0 && show.frames >= show.frameLimit) {
        if (!show.screenshot.empty() && !SaveScreenshot(show.screenshot)) {
            std::fprintf(stderr, "rastshow: cannot write %s\n", show.screenshot.c_str());
            AppExit(1);
        }
        AppExit(0);
    }
}

void OnKeyDown(CKeyEvent*) {
    if (DXLastKey == kScanEscape) AppExit(0);
}

void OnInit(CApplication*) {
    static Show show;
    g_Show = &show;
    for (int i = 1; i < AppArgCount; ++i) {
        const std::string arg = AppArgument(i);
        const std::string next = AppArgument(i + 1);
        if (arg == "--frames" && i + 1 < AppArgCount) {
            show.frameLimit = std::strtol(next.c_str(), nullptr, 10);
            ++i;
        } else if (arg == "--screenshot" && i + 1 < AppArgCount) {
            show.screenshot = next;
            ++i;
        } else {
            std::fprintf(stderr, "usage: rastshow [--frames N] [--screenshot FILE.tga]\n");
            AppExit(2);
            return;
        }
    }
    show.window.Open(kWidth, kHeight, Named(PIXFMT_R5G6B5), 0, Named(PIXFMT_D16), "Kelmora rasteriser show");
    CRasterizer& r = show.rasterizer;
    r.Init();
    r.SetColor(0xFFFFFFFF);
    CPixelFormat zFormat;
    show.frame.Create(kWidth, kHeight, Named(PIXFMT_R5G6B5));
    show.frame.Allocate();
    show.zbuffer.Create(kWidth, kHeight, r.GetZBufferFormat(zFormat));
    show.zbuffer.Allocate();
    r.SetClipRect(CPixelRect(0, 0, kWidth - 1, kHeight - 1));
    DXOnKeyDown = CKeyCallback(&OnKeyDown);
    show.frameTask.m_Period = 1.0 / 60.0;
    show.frameTask.m_OnStep = CTaskCallback(&StepFrame);
    show.frameTask.Start();
}

void OnException(std::exception& p_Exception) {
    std::fprintf(stderr, "rastshow: %s\n", p_Exception.what());
}

} // namespace

int main(int argc, char** argv) {
    platform::MarkMainThread();
    platform::SetProcessArguments(argc, argv);
    AppSetOnInit(CAppCallbackHolder(CFunctionCallback<CApplication*>(&OnInit)));
    AppSetOnException(CAppExceptionCallbackHolder(CFunctionCallback<std::exception&>(&OnException)));
    return WinMain(nullptr, nullptr, "", 1);
}
