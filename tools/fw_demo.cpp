// The framework's demonstration: a 640x480 r5g6b5 window showing a picture and moving shapes,
// drawn by a scheduler task 60 times a second, answering the keyboard and the mouse. Escape
// or closing the window quits.
//
//   fw_demo [--image FILE.tga] [--frames N] [--screenshot FILE.tga]
#include "framework/blit.h"
#include "framework/draw2d.h"
#include "framework/framework.h"
#include "framework/tga.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "tools/writers/tga_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Size of the window and of the generated picture; StepFrame's centre point (320, 240) and its
// motion ranges are chosen for these sizes.
constexpr int kWidth = 640, kHeight = 480;
// Scan code that OnKeyDown compares with DXLastKey to quit.
constexpr std::uint32_t kScanEscape = 0x01;

// State shared by OnInit and the callbacks through g_Demo. OnInit sets g_Demo before it installs
// the input callbacks and starts the frame task, so they always find it set.
struct Demo {
    CDirectDrawWindow window;
    CTask frameTask;
    CMemorySurface picture;
    std::string screenshot;
    // -1 runs until the user quits; otherwise the number of presented frames after which the demo
    // exits.
    long frameLimit = -1;
    long frames = 0;
    std::string lastKey = "-";
    // ARGB colour of the mouse marker: yellow while no button is held, changed by the button
    // callbacks.
    std::uint32_t buttonColour = 0xFFFFFF00;
} * g_Demo;

// Builds a pixel format from its identifier so that formats can be passed by value in one
// expression.
CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat f;
    f.SetById(p_Id);
    return f;
}

// A generated picture when none is given: colour bands with a grid.
void PaintPicture(CMemorySurface& p_Surface) {
    p_Surface.Create(kWidth, kHeight, Named(PIXFMT_X8R8G8B8));
    p_Surface.Allocate();
    p_Surface.Lock(0);
    for (int y = 0; y < kHeight; ++y) {
        // m_Pitch counts pixels, not bytes: a row's byte offset is y * pitch * 4 for these 32-bit
        // pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(p_Surface.m_Pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * p_Surface.m_Pitch * 4);
        for (int x = 0; x < kWidth; ++x) {
            // Every 64th column and row is dark grey. Elsewhere red rises with x, green rises with
            // y and blue stays 0x60; x=320, y=240 gives red 320*255/640=127 and green
            // 240*255/480=127, so the pixel is 0x7F7F60.
            const bool grid = x % 64 == 0 || y % 64 == 0;
            row[x] = grid ? 0x404040u
                          : (static_cast<std::uint32_t>(x * 255 / kWidth) << 16) |
                                (static_cast<std::uint32_t>(y * 255 / kHeight) << 8) | 0x60u;
        }
    }
    p_Surface.Unlock();
}

bool LoadPicture(const std::string& p_Path, CMemorySurface& p_Surface) {
    std::ifstream in(p_Path, std::ios::binary);
    CTgaHeader header;
    // A missing file or an unreadable header returns before the surface is touched, so OnInit can
    // paint the generated picture into it instead.
    if (!in || !TgaReadHeader(in, header))
        return false;
    CPixelFormat format;
    TgaGetPixelFormat(header, format);
    p_Surface.Create(header.m_Width, header.m_Height, format);
    p_Surface.Allocate();
    p_Surface.Lock(0);
    // The surface is unlocked whether or not the pixel read succeeds; the read's result is
    // returned afterwards.
    const bool read = TgaReadPixels(in, header, p_Surface);
    p_Surface.Unlock();
    return read;
}

bool SaveScreenshot(const std::string& p_Path) {
    const platform::CapturedFrame frame = platform::LastPresentedFrame();
    // A zero width is treated as having no frame to save, and the caller reports the failure.
    if (frame.width == 0)
        return false;
    TgaImageSpec spec;
    spec.m_Width = static_cast<std::uint16_t>(frame.width);
    spec.m_Height = static_cast<std::uint16_t>(frame.height);
    spec.m_BitsPerPixel = 24;
    spec.m_TopDown = true;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frame.pixels.size() * 3);
    // Each captured pixel is split into its low three bytes, lowest first, which is the blue,
    // green, red order of a 24-bit TGA; the top byte is dropped.
    for (std::uint32_t p : frame.pixels) {
        bytes.push_back(static_cast<std::uint8_t>(p));
        bytes.push_back(static_cast<std::uint8_t>(p >> 8));
        bytes.push_back(static_cast<std::uint8_t>(p >> 16));
    }
    return TgaWriteFile(p_Path, spec, bytes);
}

void StepFrame(CTask& p_Task) {
    Demo& demo = *g_Demo;
    CDirectDrawSurface& back = CDirectDrawWindow::BackSurface;
    Blit(back, demo.picture);
    // The task's scheduled run time is the clock, so the shapes move with time rather than with
    // the number of frames drawn.
    const double t = p_Task.m_NextRunTime;
    // The box's corner swings from 60 to 500 in x (280±220) and from 60 to 380 in y (220±160).
    // With its 4-pixel frame the box reaches at most 583 and 423, inside the 640x480 window.
    const int x = static_cast<int>(280 + 220 * std::sin(t * 1.3));
    const int y = static_cast<int>(220 + 160 * std::sin(t * 0.9));
    FillRectangle(back, CPixelRect(x, y, x + 79, y + 39), 0xFFE04030);
    DrawFrame(back, CPixelRect(x - 4, y - 4, x + 83, y + 43), 0xFFFFFFFF);
    // Twelve spokes 0.5236 radians (30 degrees) apart, 150 pixels long from the window centre,
    // turning as t grows.
    for (int i = 0; i < 12; ++i) {
        const double a = t + i * 0.5236;
        DrawLine(back, {320, 240}, {320 + static_cast<int>(150 * std::cos(a)), 240 + static_cast<int>(150 * std::sin(a))},
                 0xFF30C0F0);
    }
    const CPixelPoint m = DXMousePos;
    FillRectangle(back, CPixelRect(m.x - 3, m.y - 3, m.x + 3, m.y + 3), demo.buttonColour);
    char text[160];
    std::snprintf(text, sizeof text, "frame %ld  mouse %d,%d  key %s  (Escape quits)", demo.frames, m.x, m.y,
                  demo.lastKey.c_str());
    DrawString(back, {8, 8}, text, 0xFFFFFFFF);
    // The frame is flipped before it is counted, so frames counts presented frames and the
    // screenshot below captures the frame just shown.
    demo.window.Flip();
    ++demo.frames;
    // With --frames N the demo exits after the Nth presented frame. N=0 still shows one frame,
    // since frames is already 1 when it is first compared.
    if (demo.frameLimit >= 0 && demo.frames >= demo.frameLimit) {
        if (!demo.screenshot.empty() && !SaveScreenshot(demo.screenshot)) {
            std::fprintf(stderr, "fw_demo: cannot write %s\n", demo.screenshot.c_str());
            AppExit(1);
        }
        AppExit(0);
    }
}

void OnKeyDown(CKeyEvent*) {
    if (DXLastKey == kScanEscape)
        AppExit(0);
    // Only the low byte of the scan code indexes DXKeyFromCode. When the key found there has no
    // name, the raw code is shown in decimal.
    const std::uint32_t key = DXKeyFromCode[DXLastKey & 0xFF];
    const auto name = DXKeyIndexToName.find(key);
    g_Demo->lastKey = name != DXKeyIndexToName.end() ? name->second : std::to_string(DXLastKey);
}

// Button 1 turns the marker green and any other button turns it magenta; releasing any button
// restores yellow.
void OnButtonDown(CMouseEvent*) { g_Demo->buttonColour = DXMouseButtonChanged == 1 ? 0xFF00FF00 : 0xFFFF00FF; }
void OnButtonUp(CMouseEvent*) { g_Demo->buttonColour = 0xFFFFFF00; }

void OnInit(CApplication*) {
    static Demo demo;
    g_Demo = &demo;
    std::string image;
    // Each option with a value consumes the next argument. AppArgument(i + 1) is read even on the
    // last argument, but it is used only when i + 1 < AppArgCount. An unknown option, or one
    // missing its value, prints the usage and exits with 2.
    for (int i = 1; i < AppArgCount; ++i) {
        const std::string arg = AppArgument(i);
        const std::string next = AppArgument(i + 1);
        if (arg == "--frames" && i + 1 < AppArgCount) {
            // A value that is not a number parses as 0, which ends the demo after its first frame.
            demo.frameLimit = std::strtol(next.c_str(), nullptr, 10);
            ++i;
        } else if (arg == "--screenshot" && i + 1 < AppArgCount) {
            demo.screenshot = next;
            ++i;
        } else if (arg == "--image" && i + 1 < AppArgCount) {
            image = next;
            ++i;
        } else {
            std::fprintf(stderr, "usage: fw_demo [--image FILE.tga] [--frames N] [--screenshot FILE.tga]\n");
            AppExit(2);
        }
    }
    // Without --image the generated picture is used silently. A file that cannot be loaded falls
    // back to it with a warning.
    if (image.empty() || !LoadPicture(image, demo.picture)) {
        if (!image.empty())
            std::fprintf(stderr, "fw_demo: cannot read %s, using a generated picture\n", image.c_str());
        PaintPicture(demo.picture);
    }
    // The picture's own format may differ from the window's r5g6b5; each frame copies the picture
    // onto the back surface with Blit.
    demo.window.Open(kWidth, kHeight, Named(PIXFMT_R5G6B5), 0, Named(PIXFMT_D16), "Kelmora framework demo");
    // The mouse starts at the window centre, so the marker is visible before the mouse first
    // moves.
    DXMousePos = {kWidth / 2, kHeight / 2};
    DXOnKeyDown = CKeyCallback(&OnKeyDown);
    DXOnMouseButtonDown = CMouseCallback(&OnButtonDown);
    DXOnMouseButtonUp = CMouseCallback(&OnButtonUp);
    // The period is 1/60 s. Start comes last, after everything StepFrame reads has been set up.
    demo.frameTask.m_Period = 1.0 / 60.0;
    demo.frameTask.m_OnStep = CTaskCallback(&StepFrame);
    demo.frameTask.Start();
}

// Only reports the exception; what happens next is up to the framework.
void OnException(std::exception& p_Exception) { std::fprintf(stderr, "fw_demo: %s\n", p_Exception.what()); }

} // namespace

int main(int argc, char** argv) {
    // The thread is marked and the arguments are stored before WinMain, because OnInit reads the
    // arguments through AppArgCount and AppArgument.
    platform::MarkMainThread();
    platform::SetProcessArguments(argc, argv);
    AppSetOnInit(CAppCallbackHolder(CFunctionCallback<CApplication*>(&OnInit)));
    AppSetOnException(CAppExceptionCallbackHolder(CFunctionCallback<std::exception&>(&OnException)));
    return WinMain(nullptr, nullptr, "", 1);
}
