// DirectDraw surfaces and palettes: creation, wrapping, locks, device contexts, Clear and Blit.
#include "directx_fixture.h"

#include "framework/blit.h"
#include "framework/draw2d.h"
#include "platform/ddraw_testing.h"

#include <vector>

using namespace platform;

namespace {

// Returns the description even when GetSurfaceDesc fails; the EXPECT only records the failure and
// lets the test go on.
DDSURFACEDESC2 DescOf(IDirectDrawSurface4* p_Surface) {
    DDSURFACEDESC2 desc;
    EXPECT_EQ(p_Surface->GetSurfaceDesc(&desc), DD_OK);
    return desc;
}

// Locks the level surface of a DirectDraw surface through the stand-in and reads one pixel.
std::uint32_t StandInPixel(IDirectDrawSurface4* p_Surface, std::uint32_t p_X, std::uint32_t p_Y) {
    DDSURFACEDESC2 desc;
    EXPECT_EQ(p_Surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // Bytes per pixel come from the bit count, 2 for 16-bit and 4 for 32-bit, and the memcpy fills
    // only that many low bytes of value. The offset uses the lPitch returned by the lock, which is
    // in bytes.
    const std::uint32_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    std::uint32_t value = 0;
    std::memcpy(&value, static_cast<std::uint8_t*>(desc.lpSurface) + p_Y * desc.lPitch + p_X * bytes, bytes);
    EXPECT_EQ(p_Surface->Unlock(nullptr), DD_OK);
    return value;
}

// Follows the attached mipmap chain p_Level times, and level 0 is p_Top itself. Each reference
// that GetAttachedSurface adds is dropped at once, so the pointer returned is borrowed and valid
// only while p_Top lives.
IDirectDrawSurface4* MipLevel(IDirectDrawSurface4* p_Top, std::uint32_t p_Level) {
    IDirectDrawSurface4* surface = p_Top;
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    for (std::uint32_t i = 0; i < p_Level; ++i) {
        IDirectDrawSurface4* next = nullptr;
        EXPECT_EQ(surface->GetAttachedSurface(caps, &next), DD_OK);
        next->Release();
        surface = next;
    }
    return surface;
}

// Each row pairs creation flags and a format with the exact caps the surface must report. A depth
// format or a compressed format picks z-buffer or mipmapped-texture caps on its own, without any
// flag.
TEST_F(DirectXTest, SurfaceFlagsChooseCapsAndMemory) {
    SelectDisplay();
    constexpr std::uint32_t texture = DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    struct Case {
        std::uint32_t flags;
        PixelFormatId format;
        std::uint32_t caps;
        std::uint32_t caps2;
    };
    const Case cases[] = {
        {0x0, PIXFMT_R5G6B5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0},
        {0x2, PIXFMT_R5G6B5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0},
        {0x4, PIXFMT_R5G6B5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, 0},
        {0x8, PIXFMT_R5G6B5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM, 0},
        {0x80, PIXFMT_R5G6B5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, 0},
        {0x0, PIXFMT_D16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, 0},
        {0x0, PIXFMT_DXT1, texture | DDSCAPS_SYSTEMMEMORY, 0},
        // A texture without a memory flag and no chosen 3D device: system memory.
        {0x1, PIXFMT_A4R4G4B4, texture | DDSCAPS_ALLOCONLOAD | DDSCAPS_SYSTEMMEMORY, 0},
        // A managed texture asks for no memory; the stand-in keeps it in system memory.
        {0x11, PIXFMT_A4R4G4B4, texture | DDSCAPS_ALLOCONLOAD | DDSCAPS_SYSTEMMEMORY, DDSCAPS2_TEXTUREMANAGE},
        {0xE3, PIXFMT_A4R4G4B4, texture | DDSCAPS_ALLOCONLOAD | DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY,
         DDSCAPS2_HINTSTATIC | DDSCAPS2_HINTDYNAMIC | DDSCAPS2_OPAQUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CDirectDrawSurface surface(16, 8, Named(c.format), c.flags);
        ASSERT_NE(surface.m_Surface, nullptr);
        const DDSURFACEDESC2 desc = DescOf(surface.m_Surface);
        EXPECT_EQ(desc.ddsCaps.dwCaps, c.caps);
        EXPECT_EQ(desc.ddsCaps.dwCaps2, c.caps2);
        // OwnsBuffer is added because the object created the surface. A wrapped surface reports
        // flags of 0 instead.
        EXPECT_EQ(surface.m_Flags, c.flags | CBitmap::OwnsBuffer);
        EXPECT_EQ(surface.m_PixelFormat, Named(c.format));
    }
}

// With a current 3D device set, a texture's memory follows the device caps. Non-local video memory
// wins when both texture-memory caps are set, and system memory is used when neither is.
TEST_F(DirectXTest, ATextureWithoutMemoryFlagFollowsTheChosenDevice) {
    SelectDisplay();
    D3DDeviceInfo& device = m_Device;
    device.m_HardwareDesc.dwFlags = 1;
    // CurrentDevice is shared static state, so it is read by every surface created while it stays
    // set.
    CDirect3D::CurrentDevice = &device;
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_TEXTUREVIDEOMEMORY,
         DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM},
        {D3DDEVCAPS_TEXTUREVIDEOMEMORY, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM},
        {0, DDSCAPS_SYSTEMMEMORY},
    };
    for (const auto& [deviceCaps, memory] : cases) {
        device.m_HardwareDesc.dwDevCaps = deviceCaps;
        CDirectDrawSurface surface(8, 8, Named(PIXFMT_R5G6B5), CDirectDrawSurface::Texture);
        const std::uint32_t caps = DescOf(surface.m_Surface).ddsCaps.dwCaps;
        // Only the memory bits are compared, since the texture caps are checked by the test above.
        EXPECT_EQ(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM |
                          DDSCAPS_NONLOCALVIDMEM),
                  memory);
    }
}

TEST_F(DirectXTest, SurfacesDescribeTheirPixels) {
    // Without a DirectDraw object nothing is made and nothing is reported.
    CDirectDrawSurface none(8, 8, Named(PIXFMT_R5G6B5), 0);
    // A surface made before SelectDisplay has no DirectDraw object behind it and reports a pitch
    // of 0.
    EXPECT_EQ(none.m_Surface, nullptr);
    EXPECT_EQ(none.m_Pitch, 0);

    SelectDisplay();
    // 24-bit rows are exactly three bytes a pixel apart.
    CDirectDrawSurface rgb(13, 5, Named(PIXFMT_R8G8B8), 0x301);
    EXPECT_EQ(rgb.m_Width, 13u);
    EXPECT_EQ(rgb.m_Height, 5u);
    // m_Pitch counts pixels: a 13-pixel row of 24-bit pixels is 39 bytes, and 39 / 3 = 13, which
    // leaves no padding.
    EXPECT_EQ(rgb.m_Pitch, 13);
    EXPECT_EQ(rgb.m_MipLevels, 1u);
    // These flags give a description whose texture stage is 3.
    EXPECT_EQ(DescOf(rgb.m_Surface).dwTextureStage, 3u);

    CDirectDrawSurface mipmapped(256, 64, Named(PIXFMT_R5G6B5), 0x100001);
    // Levels halve until the smaller side reaches 1: 64, 32, 16, 8, 4, 2, 1 gives 7. Level 6 is
    // therefore 256 >> 6 = 4 pixels wide.
    EXPECT_EQ(mipmapped.m_MipLevels, 7u);
    EXPECT_EQ(DescOf(mipmapped.m_Surface).dwMipMapCount, 7u);
    EXPECT_EQ(DescOf(MipLevel(mipmapped.m_Surface, 6)).dwWidth, 4u);

    CDirectDrawSurface compressed(8, 8, Named(PIXFMT_DXT5), 0);
    // For a block-compressed format m_Pitch holds the whole size: 8x8 is 2x2 blocks of 16 bytes,
    // which is 64.
    EXPECT_EQ(compressed.m_Pitch, 64); // the linear size

    // A paletted surface gets a palette of 2 to the power of its bits per pixel.
    CDirectDrawSurface paletted(4, 4, Named(PIXFMT_PALETTE8), 0);
    EXPECT_EQ(paletted.m_Palette.m_Width, 256u);
    IDirectDrawPalette* attached = nullptr;
    ASSERT_EQ(paletted.m_Surface->GetPalette(&attached), DD_OK);
    EXPECT_EQ(attached, paletted.m_Palette.m_DDPalette);
    // GetPalette added a reference, so it is released here to keep the object count balanced.
    attached->Release();

    // Fewer than 8 bits a pixel have no pitch in pixels: refused, and the surface is freed.
    std::int32_t code = 0;
    // Construction throws from Initialize, and the surface that was created is freed before the
    // exception leaves.
    EXPECT_EQ(ThrownText([] { CDirectDrawSurface packed(8, 8, Named(PIXFMT_PALETTE4), 0); }, &code),
              "Direct Draw (DDERR_INVALIDPIXELFORMAT) : CDirectDrawSurface::Initialize\n");
}

// Each case fails one DirectDraw call during Initialize. The context names the object whose call
// failed, the palette for CreatePalette. After Release, the count of live DirectDraw objects must
// be back where it started.
TEST_F(DirectXTest, InitializeFailuresThrowAndKeepWhatWasObtained) {
    SelectDisplay();
    struct Case {
        DDCall call;
        std::uint32_t flags;
        const char* context;
    };
    const Case cases[] = {
        {DDCall::CreateSurface, 0, "CDirectDrawSurface::Initialize"},
        {DDCall::QueryInterface, 1, "CDirectDrawSurface::Initialize"},
        {DDCall::TextureLoad, 1, "CDirectDrawSurface::Initialize"},
        {DDCall::GetSurfaceDesc, 0, "CDirectDrawSurface::Initialize"},
        {DDCall::CreatePalette, 0, "CDirectDrawPalette::Initialize"},
        {DDCall::SetPalette, 0, "CDirectDrawSurface::Initialize"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        const std::size_t before = LiveDirectDrawObjects();
        FailDirectDrawCall(c.call, DDERR_OUTOFMEMORY);
        CDirectDrawSurface surface;
        // Only a paletted format reaches the palette calls, and only flag 1, a texture, reaches
        // QueryInterface and TextureLoad.
        const CPixelFormat format = c.call == DDCall::CreatePalette || c.call == DDCall::SetPalette
                                        ? Named(PIXFMT_PALETTE8)
                                        : Named(PIXFMT_R5G6B5);
        EXPECT_EQ(ThrownText([&] { surface.Initialize(8, 8, format, c.flags); }),
                  std::string("Direct Draw (DDERR_OUTOFMEMORY) : ") + c.context + "\n");
        surface.Release();
        EXPECT_EQ(surface.m_Surface, nullptr);
        EXPECT_EQ(LiveDirectDrawObjects(), before);
    }
}

// Locking level 1 of a 64x32 texture exposes 32x16 pixels with a pitch of 32 pixels. Unlock
// restores the level-0 size.
TEST_F(DirectXTest, LockMakesTheLevelsPixelsValidUntilUnlock) {
    SelectDisplay();
    CDirectDrawSurface texture(64, 32, Named(PIXFMT_X8R8G8B8), 0x100001);
    EXPECT_FALSE(texture.m_Flags & CDirectDrawSurface::LockThroughCopy);
    texture.Lock(1);
    EXPECT_EQ(texture.m_Width, 32u);
    EXPECT_EQ(texture.m_Height, 16u);
    EXPECT_EQ(texture.m_Pitch, 32);
    EXPECT_EQ(texture.m_LockedLevel, 1u);
    ASSERT_NE(texture.m_Pixels, nullptr);
    SetPixelAt(texture, 31, 15, 0x00ABCDEF);
    // The stand-in holds the level locked meanwhile.
    DDSURFACEDESC2 desc;
    // While the object holds the level locked, a direct lock on it reports busy.
    EXPECT_EQ(MipLevel(texture.m_Surface, 1)->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    texture.Unlock();
    EXPECT_EQ(texture.m_Width, 64u);
    EXPECT_EQ(texture.m_Height, 32u);
    EXPECT_EQ(StandInPixel(MipLevel(texture.m_Surface, 1), 31, 15), 0x00ABCDEFu);

    // A level beyond the chain, and failing calls, throw with their context.
    EXPECT_EQ(ThrownText([&] { texture.Lock(7); }),
              "Direct Draw (DDERR_NOTFOUND) : CDirectDrawSurface::Lock\n");
    FailDirectDrawCall(DDCall::Lock, DDERR_SURFACELOST);
    EXPECT_EQ(ThrownText([&] { texture.Lock(0); }),
              "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n");
    // The failed lock left nothing locked, so the retry succeeds.
    texture.Lock(0);
    FailDirectDrawCall(DDCall::Unlock, DDERR_WASSTILLDRAWING);
    EXPECT_EQ(ThrownText([&] { texture.Unlock(); }),
              "Direct Draw (DDERR_WASSTILLDRAWING) : CDirectDrawSurface::Unlock\n");
    // The failed unlock left the surface locked, so this unlock succeeds and the next one reports
    // DDERR_NOTLOCKED.
    texture.Unlock();

    // An empty surface, or an unlock without a lock, is an error rather than a crash.
    CDirectDrawSurface empty;
    EXPECT_EQ(ThrownText([&] { empty.Lock(0); }),
              "Direct Draw (DDERR_NOTINITIALIZED) : CDirectDrawSurface::Lock\n");
    EXPECT_EQ(ThrownText([&] { texture.Unlock(); }),
              "Direct Draw (DDERR_NOTLOCKED) : CDirectDrawSurface::Unlock\n");
}

TEST_F(DirectXTest, ATextureThatCannotBeLockedIsLockedThroughACopy) {
    SelectDisplay();
    // The construction probe sees a lock failing with E_NOTIMPL, and this sets LockThroughCopy for
    // the texture's lifetime.
    FailDirectDrawCall(DDCall::Lock, E_NOTIMPL);
    CDirectDrawSurface texture(64, 64, Named(PIXFMT_R5G6B5), 0x100001);
    ASSERT_TRUE(texture.m_Flags & CDirectDrawSurface::LockThroughCopy);
    const std::size_t objects = LiveDirectDrawObjects();

    // Level 2 of 64x64 is 16x16. Its pixels live in m_Copy, a separate surface that Unlock loads
    // back into the level.
    texture.Lock(2);
    EXPECT_EQ(texture.m_Width, 16u);
    EXPECT_EQ(texture.m_Height, 16u);
    EXPECT_EQ(texture.m_Pitch, 16);
    EXPECT_NE(texture.m_Copy, nullptr);
    SetPixelAt(texture, 15, 15, 0xF81F);
    texture.Unlock();
    EXPECT_EQ(texture.m_Width, 64u);
    EXPECT_EQ(texture.m_Height, 64u);
    EXPECT_EQ(texture.m_Copy, nullptr);
    // The copy is released on unlock, so the number of live objects is unchanged.
    EXPECT_EQ(LiveDirectDrawObjects(), objects);
    // The copy was loaded into level 2.
    EXPECT_EQ(StandInPixel(MipLevel(texture.m_Surface, 2), 15, 15), 0xF81Fu);

    // A failing load leaves the old picture and still frees the copy.
    texture.Lock(2);
    SetPixelAt(texture, 15, 15, 0x0001);
    FailDirectDrawCall(DDCall::TextureLoad, D3DERR_TEXTURE_LOAD_FAILED);
    // A failing texture load does not throw from Unlock: the level keeps the old pixel and the
    // copy is still freed.
    texture.Unlock();
    EXPECT_EQ(StandInPixel(MipLevel(texture.m_Surface, 2), 15, 15), 0xF81Fu);
    EXPECT_EQ(LiveDirectDrawObjects(), objects);

    // Failures of the copy's unlock or of its texture query throw, and the copy goes all the same.
    for (DDCall call : {DDCall::Unlock, DDCall::QueryInterface}) {
        texture.Lock(0);
        FailDirectDrawCall(call, DDERR_SURFACELOST);
        EXPECT_EQ(ThrownText([&] { texture.Unlock(); }),
                  "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Unlock\n");
        // Even when Unlock throws, the copy is gone, so later locks start clean.
        EXPECT_EQ(texture.m_Copy, nullptr);
        EXPECT_EQ(LiveDirectDrawObjects(), objects);
    }

    // A failed unlock of a level also gives back the level-0 size, since the copy is gone.
    texture.Lock(2);
    FailDirectDrawCall(DDCall::Unlock, DDERR_SURFACELOST);
    EXPECT_EQ(ThrownText([&] { texture.Unlock(); }),
              "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Unlock\n");
    EXPECT_EQ(texture.m_Width, 64u);
    EXPECT_EQ(texture.m_Height, 64u);

    // Locking through a copy creates a surface, so a CreateSurface failure is reported with the
    // Lock context.
    FailDirectDrawCall(DDCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(ThrownText([&] { texture.Lock(0); }),
              "Direct Draw (DDERR_OUTOFVIDEOMEMORY) : CDirectDrawSurface::Lock\n");
}

TEST_F(DirectXTest, SoftwareLockBitsLockTheSurfaceAndReleaseUnlocksIt) {
    SelectDisplay();
    CDirectDrawSurface surface(4, 4, Named(PIXFMT_R5G6B5), 0);
    {
        // The lock is taken for the scope of the CSoftwareLock and released when it is destroyed.
        CSoftwareLock lock(surface, CBitmap::WriteLock);
        EXPECT_TRUE(surface.m_Flags & CBitmap::WriteLock);
        EXPECT_NE(surface.m_Pixels, nullptr);
        DDSURFACEDESC2 desc;
        EXPECT_EQ(surface.m_Surface->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    }
    EXPECT_FALSE(surface.IsLocked());

    // A wrapped surface is not owned: Release unlocks it and leaves it alive.
    IDirectDrawSurface4* raw = surface.m_Surface;
    CDirectDrawSurface wrapper;
    // Wrapping reads the pitch and format from the surface description but does not take
    // ownership, so m_Flags stays 0.
    wrapper.Initialize(raw);
    EXPECT_EQ(wrapper.m_Flags, 0u);
    EXPECT_EQ(wrapper.m_Pitch, 4);
    EXPECT_EQ(wrapper.m_PixelFormat, Named(PIXFMT_R5G6B5));
    // HeldLock marks the lock as held, so Release must unlock the surface before letting it go.
    wrapper.m_Flags |= CBitmap::HeldLock;
    wrapper.Lock(0);
    wrapper.Release();
    EXPECT_EQ(wrapper.m_Surface, nullptr);
    EXPECT_EQ(wrapper.m_Pitch, 0);
    // Locking and reading raw succeeds only because Release unlocked it without freeing it.
    EXPECT_EQ(StandInPixel(raw, 0, 0), 0u); // unlocked, still there

    FailDirectDrawCall(DDCall::GetSurfaceDesc, DDERR_SURFACELOST);
    EXPECT_EQ(ThrownText([&] { wrapper.Initialize(raw); }),
              "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Initialize\n");

    // A failing unlock while destroyed releases the surface all the same.
    const std::size_t before = LiveDirectDrawObjects();
    {
        CDirectDrawSurface doomed(4, 4, Named(PIXFMT_R5G6B5), 0);
        doomed.m_Flags |= CBitmap::HeldLock;
        doomed.Lock(0);
        FailDirectDrawCall(DDCall::Unlock, DDERR_GENERIC);
    }
    EXPECT_EQ(LiveDirectDrawObjects(), before);
}

TEST_F(DirectXTest, DeviceContextsCoverThePixels) {
    SelectDisplay();
    CDirectDrawSurface surface(10, 6, Named(PIXFMT_R5G6B5), 0);
    // The device context exposes the same pixels. Its pitch is in bytes, 10 pixels at 2 bytes
    // giving 20, unlike m_Pitch, which counts pixels.
    HDC dc = surface.GetDC();
    ASSERT_NE(dc, nullptr);
    const SurfacePixels& pixels = dc->Pixels();
    EXPECT_EQ(pixels.width, 10);
    EXPECT_EQ(pixels.height, 6);
    EXPECT_EQ(pixels.pitch, 20);
    EXPECT_EQ(pixels.bitsPerPixel, 16);
    EXPECT_EQ(pixels.redMask, 0xF800u);
    // Pixel 1 is written through the context; after ReleaseDC the same value is seen through Lock.
    static_cast<std::uint16_t*>(pixels.bits)[1] = 0x07E0;
    // Only one context can be open at a time, and releasing the same one twice is refused.
    EXPECT_EQ(ThrownText([&] { surface.GetDC(); }),
              "Direct Draw (DDERR_DCALREADYCREATED) : CDirectDrawSurface::GetDC\n");
    surface.ReleaseDC(dc);
    EXPECT_EQ(ThrownText([&] { surface.ReleaseDC(dc); }),
              "Direct Draw (DDERR_NODC) : CDirectDrawSurface::ReleaseDC\n");
    surface.Lock(0);
    EXPECT_EQ(PixelAt(surface, 1, 0), 0x07E0u);
    surface.Unlock();
}

// The colour is taken as 32-bit ARGB and packed into the format with alpha dropped: red 0xFF
// becomes 0xF800 in R5G6B5, and green 0xFF becomes 0x1F << 5 = 0x03E0 in R5G5B5.
TEST_F(DirectXTest, ClearFillsThroughDirectDrawOrTheSoftware) {
    SelectDisplay();
    struct Case {
        PixelFormatId format;
        std::uint32_t colour;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {PIXFMT_X8R8G8B8, 0xFF123456, 0x00123456},
        {PIXFMT_R8G8B8, 0x80FEDCBA, 0x00FEDCBA},
        {PIXFMT_R5G6B5, 0xFFFF0000, 0xF800},
        {PIXFMT_R5G5B5, 0x0000FF00, 0x03E0},
    };
    for (const Case& c : cases) {
        CDirectDrawSurface surface(5, 3, Named(c.format), 0);
        EXPECT_EQ(Clear(surface, c.colour), 0);
        EXPECT_EQ(StandInPixel(surface.m_Surface, 4, 2), c.pixel);

        // Held by the software code: DirectDraw is not asked (its blit would fail here).
        surface.m_Flags |= CBitmap::HeldLock;
        surface.Lock(0);
        FailDirectDrawCall(DDCall::Blt, DDERR_GENERIC);
        EXPECT_EQ(Clear(surface, 0), 0);
        EXPECT_EQ(PixelAt(surface, 4, 2), 0u);
        // Clearing the held mark sends the next Clear to DirectDraw, where the still-armed Blt
        // failure is thrown with context "Clear".
        surface.m_Flags &= CBitmap::UnlockMask;
        surface.Unlock();
        EXPECT_EQ(ThrownText([&] { Clear(surface, 0); }), "Direct Draw (DDERR_GENERIC) : Clear\n");
    }
}

TEST_F(DirectXTest, BlitStretchesThroughDirectDrawOrCopiesInSoftware) {
    SelectDisplay();
    const CPixelFormat format = Named(PIXFMT_X8R8G8B8);
    CDirectDrawSurface source(2, 2, format, 0);
    source.Lock(0);
    SetPixelAt(source, 0, 0, 0x11);
    SetPixelAt(source, 1, 0, 0x22);
    SetPixelAt(source, 0, 1, 0x33);
    SetPixelAt(source, 1, 1, 0x44);
    source.Unlock();

    CDirectDrawSurface wide(4, 4, format, 0);
    // DirectDraw stretches the 2x2 source over 4x4, so each source pixel covers a 2x2 block.
    EXPECT_EQ(Blit(wide, source, DDBLT_WAIT), 0);
    const std::uint32_t stretched[4][4] = {{0x11, 0x11, 0x22, 0x22},
                                           {0x11, 0x11, 0x22, 0x22},
                                           {0x33, 0x33, 0x44, 0x44},
                                           {0x33, 0x33, 0x44, 0x44}};
    wide.Lock(0);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(wide, x, y), stretched[y][x]) << x << "," << y;
    wide.Unlock();

    // Either surface held locked: the software copy of the top-left corner, flags ignored.
    Clear(wide, 0);
    wide.m_Flags |= CBitmap::HeldLock;
    wide.Lock(0);
    FailDirectDrawCall(DDCall::Blt, DDERR_GENERIC);
    // The software copy ignores the blit flags and copies only the overlapping 2x2 corner, so
    // (2,2) keeps the 0 written by Clear.
    EXPECT_EQ(Blit(wide, source, 0xFFFFFFFF), 0);
    EXPECT_EQ(PixelAt(wide, 1, 1), 0x44u);
    EXPECT_EQ(PixelAt(wide, 2, 2), 0u);
    wide.m_Flags &= CBitmap::UnlockMask;
    wide.Unlock();

    FailDirectDrawCall(DDCall::Blt, DDERR_SURFACELOST);
    EXPECT_EQ(ThrownText([&] { Blit(wide, source, DDBLT_WAIT); }),
              "Direct Draw (DDERR_SURFACELOST) : Blit\n");
}

TEST_F(DirectXTest, ASoftwareBlitWhoseUnlocksFailReportsTheFirstFailure) {
    // Both surfaces are locked by the copy itself and unlocked destination first. A failing
    // unlock reaches the caller; when both fail (surfaces lost together) the second is not a
    // crash, and neither surface is left marked locked.
    SelectDisplay();
    struct Case {
        std::uint32_t skip, times;
        HRESULT result;
        const char* text;
    };
    const Case cases[] = {
        // The destination's unlock alone, the source's alone, both.
        {0, 1, DDERR_SURFACELOST, "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Unlock\n"},
        {1, 1, DDERR_WASSTILLDRAWING, "Direct Draw (DDERR_WASSTILLDRAWING) : CDirectDrawSurface::Unlock\n"},
        {0, 2, DDERR_GENERIC, "Direct Draw (DDERR_GENERIC) : CDirectDrawSurface::Unlock\n"},
    };
    for (const Case& c : cases) {
        CDirectDrawSurface destination(2, 2, Named(PIXFMT_X8R8G8B8), 0);
        CDirectDrawSurface source(2, 2, Named(PIXFMT_X8R8G8B8), 0);
        // skip and times choose which unlocks fail: skip 0 with times 1 fails the destination's,
        // skip 1 fails the source's, and times 2 fails both.
        FailDirectDrawCall(DDCall::Unlock, c.result, c.skip, c.times);
        EXPECT_EQ(
            ThrownText([&] { Blit(static_cast<CBitmap&>(destination), static_cast<CBitmap&>(source)); }),
            c.text);
        EXPECT_FALSE(destination.IsLocked());
        EXPECT_FALSE(source.IsLocked());
    }
}

TEST_F(DirectXTest, PalettesOfTheAllowedSizes) {
    // Without DirectDraw no palette object is made.
    CDirectDrawPalette detached;
    // Without DirectDraw, the width is still recorded but no palette object exists.
    detached.Initialize(16);
    EXPECT_EQ(detached.m_DDPalette, nullptr);
    EXPECT_EQ(detached.m_Width, 16u);

    SelectDisplay();
    const std::pair<std::uint32_t, std::uint32_t> allowed[] = {
        {2, DDPCAPS_1BIT}, {4, DDPCAPS_2BIT}, {16, DDPCAPS_4BIT}, {256, DDPCAPS_8BIT | DDPCAPS_ALLOW256}};
    for (const auto& [count, caps] : allowed) {
        CDirectDrawPalette palette;
        palette.Initialize(count);
        EXPECT_EQ(palette.m_Width, count);
        EXPECT_EQ(palette.m_Height, 1u);
        // Each entry is four bytes: red, green, blue, then flags.
        EXPECT_EQ(palette.m_PixelFormat, Named(PIXFMT_X8B8G8R8));
        ASSERT_NE(palette.m_DDPalette, nullptr);
        EXPECT_EQ(palette.m_DDPalette->Caps(), caps);
        EXPECT_EQ(palette.m_DDPalette->EntryCount(), count);
        // Unlock hands the entries (red, green, blue, flags bytes) to DirectDraw.
        for (std::uint32_t i = 0; i < count * 4; ++i)
            palette.m_Pixels[i] = static_cast<std::uint8_t>(i * 7);
        palette.Unlock();
        std::vector<PALETTEENTRY> entries(count);
        ASSERT_EQ(palette.m_DDPalette->GetEntries(0, 0, count, entries.data()), DD_OK);
        EXPECT_EQ(entries[count - 1].peRed, static_cast<std::uint8_t>((count - 1) * 28));
        EXPECT_EQ(entries[count - 1].peFlags, static_cast<std::uint8_t>((count - 1) * 28 + 21));
        FailDirectDrawCall(DDCall::SetEntries, DDERR_GENERIC);
        // Update reports a SetEntries failure as its return value instead of throwing.
        EXPECT_EQ(palette.Update(), DDERR_GENERIC);
    }

    CDirectDrawPalette none;
    // A count of zero makes no palette object and does not throw.
    none.Initialize(0);
    EXPECT_EQ(none.m_DDPalette, nullptr);

    for (std::uint32_t count : {1u, 3u, 8u, 255u, 512u}) {
        CDirectDrawPalette refused;
        std::int32_t code = 0;
        // A refused count is thrown as the code itself; no table names these small values, so the
        // text is empty.
        EXPECT_EQ(ThrownText([&] { refused.Initialize(count); }, &code), "");
        EXPECT_EQ(code, static_cast<std::int32_t>(count));
        EXPECT_EQ(refused.m_DDPalette, nullptr);
    }

    CDirectDrawPalette failing;
    FailDirectDrawCall(DDCall::CreatePalette, DDERR_OUTOFMEMORY);
    // A CreatePalette failure is reported with the palette's Initialize context.
    EXPECT_EQ(ThrownText([&] { failing.Initialize(256); }),
              "Direct Draw (DDERR_OUTOFMEMORY) : CDirectDrawPalette::Initialize\n");
}

} // namespace
