// The movie tests' fixture: the kernel fixture with the game's real display (full screen,
// 640 x 480 at 32 bits, on the DirectDraw stand-in), every presented frame counted and the last
// one kept, and the pixels of 32-bit surfaces.
#pragma once

#include "framework/bitmap.h"
#include "framework/directdraw.h"
#include "framework/pixelformat.h"
#include "game/kernel/kernel_testing.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

class MovieDisplayTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        OpenLog();
        platform::ResetDirectDrawStandIn();
        platform::SetOfferedDisplayModes({});
        KelConfig_FullScreen = 1;
        KelConfig_ScreenWidth = 640;
        KelConfig_ScreenHeight = 480;
        KelConfig_PixelFormat = CPixelFormat().SetById(PIXFMT_X8R8G8B8);
        KelDisplay_MainInit();
        platform::SetDirectDrawPresentHook([this](const platform::DDFrame& p_Frame) {
            ++m_Presented;
            std::lock_guard lock(m_FrameMutex);
            m_Frame.assign(std::size_t(p_Frame.width) * p_Frame.height, 0);
            m_FrameWidth = p_Frame.width;
            for (std::int32_t y = 0; y < p_Frame.height; ++y)
                std::memcpy(&m_Frame[std::size_t(y) * p_Frame.width],
                            static_cast<const std::uint8_t*>(p_Frame.pixels) +
                                std::ptrdiff_t(y) * p_Frame.pitchBytes,
                            std::size_t(p_Frame.width) * 4);
        });
    }
    void TearDown() override {
        platform::SetDirectDrawPresentHook(nullptr);
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        if (KelDisplay_GetWorkingSurface() != KelDisplay_GetBackSurface()) KelDisplay_CloseStretchSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        KernelTest::TearDown();
    }

    // Frames the display presented so far, from any thread.
    int Presented() const { return m_Presented.load(); }
    // The last presented frame's 0x00RRGGBB pixel.
    std::uint32_t PresentedPixel(int p_X, int p_Y) {
        std::lock_guard lock(m_FrameMutex);
        if (m_Frame.empty()) return 0xFFFFFFFF;
        return m_Frame[std::size_t(p_Y) * m_FrameWidth + p_X] & 0xFFFFFF;
    }

    // A stretch surface of that size at 32 bits as the working surface, filled with p_Stale.
    static CDirectDrawSurface& StretchSurface(int p_Width, int p_Height, std::uint32_t p_Stale) {
        if (KelDisplay_GetWorkingSurface() != KelDisplay_GetBackSurface()) KelDisplay_CloseStretchSurface();
        KelDisplay_OpenStretchSurface(p_Width, p_Height, CPixelFormat().SetById(PIXFMT_X8R8G8B8));
        auto& surface = static_cast<CDirectDrawSurface&>(*KelDisplay_GetWorkingSurface());
        Fill(surface, p_Stale);
        return surface;
    }

    // The 0x00RRGGBB pixels of a 32-bit surface, row after row.
    static std::vector<std::uint32_t> Pixels(CBitmap& p_Surface) {
        CSoftwareLock lock(p_Surface, CBitmap::ReadLock);
        std::vector<std::uint32_t> pixels(std::size_t(p_Surface.m_Width) * p_Surface.m_Height);
        for (std::uint32_t y = 0; y < p_Surface.m_Height; ++y)
            std::memcpy(&pixels[std::size_t(y) * p_Surface.m_Width],
                        p_Surface.m_Pixels + std::size_t(y) * p_Surface.m_Pitch * 4, p_Surface.m_Width * 4);
        for (std::uint32_t& pixel : pixels)
            pixel &= 0xFFFFFF;
        return pixels;
    }
    // Fills a 32-bit surface with one value.
    static void Fill(CBitmap& p_Surface, std::uint32_t p_Value) {
        CSoftwareLock lock(p_Surface, CBitmap::WriteLock);
        for (std::uint32_t y = 0; y < p_Surface.m_Height; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(p_Surface.m_Pixels + std::size_t(y) * p_Surface.m_Pitch * 4);
            for (std::uint32_t x = 0; x < p_Surface.m_Width; ++x)
                row[x] = p_Value;
        }
    }

private:
    std::atomic<int> m_Presented{0};
    std::mutex m_FrameMutex;
    std::vector<std::uint32_t> m_Frame;
    std::int32_t m_FrameWidth = 0;
};
