// A fixture that selects the "display" driver on a fresh stand-in and checks, at the end, that
// every DirectDraw object was given back.
#pragma once

#include "framework/direct3d.h"
#include "framework/directdraw.h"
#include "framework/exceptions.h"
#include "platform/ddraw_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

inline CPixelFormat Named(PixelFormatId p_Id) {
    return CPixelFormat().SetById(p_Id);
}

class DirectXTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetDirectDrawStandIn();
        DXReleaseAll();
        CDirectDraw::Enumerated = 0;
        m_Baseline = platform::LiveDirectDrawObjects();
    }
    void TearDown() override {
        DXCloseWindow = nullptr;
        DXReleaseAll();
        CDirect3D::CurrentDevice = nullptr;
        platform::ResetDirectDrawStandIn();
        EXPECT_EQ(platform::LiveDirectDrawObjects(), m_Baseline) << "a DirectDraw object was not released";
    }

    DDDriverInfo& Display() {
        for (auto it = CDirectDraw::DriverBegin(); it != CDirectDraw::DriverEnd(); ++it)
            if (it->m_Name == "display") return *it;
        throw std::runtime_error("no display driver");
    }
    void SelectDisplay() { CDirectDraw::Driver(Display()); }

    // The text of the exception the call throws, or "no exception".
    template <class F> static std::string ThrownText(F&& p_Call, std::int32_t* p_Code = nullptr) {
        try {
            p_Call();
        } catch (const Pelmar::CDirectDrawException& e) {
            if (p_Code) *p_Code = e.m_HResult;
            return e.what();
        }
        return "no exception";
    }

    std::size_t m_Baseline = 0;
    // A device a test makes the chosen one: it lives until TearDown has cleared the choice.
    D3DDeviceInfo m_Device;
};

// A pixel of a locked bitmap.
inline std::uint32_t PixelAt(const CBitmap& p_Bitmap, std::uint32_t p_X, std::uint32_t p_Y) {
    const std::uint32_t bytes = p_Bitmap.m_PixelFormat.m_BitsPerPixel / 8;
    const std::uint8_t* pixel =
        p_Bitmap.m_Pixels + (static_cast<std::int64_t>(p_Y) * p_Bitmap.m_Pitch + p_X) * bytes;
    std::uint32_t value = 0;
    std::memcpy(&value, pixel, bytes);
    return value;
}

inline void SetPixelAt(CBitmap& p_Bitmap, std::uint32_t p_X, std::uint32_t p_Y, std::uint32_t p_Value) {
    const std::uint32_t bytes = p_Bitmap.m_PixelFormat.m_BitsPerPixel / 8;
    std::uint8_t* pixel =
        p_Bitmap.m_Pixels + (static_cast<std::int64_t>(p_Y) * p_Bitmap.m_Pitch + p_X) * bytes;
    std::memcpy(pixel, &p_Value, bytes);
}
