// CBitmap, CMemoryBitmap, CMemorySurface: set-up, allocation layout, mip levels and locks.
#include "framework/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

CPixelFormat Named(PixelFormatId p_Id) {
    CPixelFormat format;
    return format.SetById(p_Id);
}

// Turns the pointer into an integer so that its alignment can be checked with %.
std::uintptr_t Address(const void* p_Pointer) {
    return reinterpret_cast<std::uintptr_t>(p_Pointer);
}

// Counts Lock/Unlock calls and can fail its Lock.
class CountingBitmap : public CBitmap {
public:
    // Throws before counting, so a failed Lock leaves m_Locks at 0. m_FlagsSeenByLock shows which
    // lock bits the caller set before calling Lock.
    void Lock(std::uint32_t p_Level) override {
        if (m_FailLock) throw std::runtime_error("lock failed");
        ++m_Locks;
        m_LastLevel = p_Level;
        m_FlagsSeenByLock = m_Flags;
    }
    void Unlock() override {
        ++m_Unlocks;
        // Records the flags at Unlock time, to show whether the caller cleared its lock bit first.
        m_FlagsSeenByUnlock = m_Flags;
    }
    int m_Locks = 0, m_Unlocks = 0;
    std::uint32_t m_LastLevel = 99, m_FlagsSeenByLock = 0, m_FlagsSeenByUnlock = 0;
    bool m_FailLock = false;
};

} // namespace

// Each case gives a pitch, a number of mip levels and the expected pitch for a 64-pixel-wide
// bitmap. A zero pitch becomes the width. A nonzero pitch, negative included, is kept for a single
// level, but with two or more levels the width is used, so 100 becomes 64.
TEST(Bitmap, SetChoosesThePitchAndClearsThePixelPointer) {
    struct Case {
        std::int32_t pitch;
        std::uint32_t levels;
        std::int32_t expected;
    };
    const Case cases[] = {{0, 1, 64}, {100, 1, 100}, {-64, 1, -64}, {100, 2, 64}, {0, 3, 64}};
    for (const Case& c : cases) {
        CMemoryBitmap bitmap;
        std::uint8_t byte = 0;
        // The pointer is set to non-null first, so the check below proves that Set clears it.
        bitmap.m_Pixels = &byte;
        bitmap.Set(64, 32, Named(PIXFMT_R5G6B5), c.pitch, 0x123 | CBitmap::WriteLock, c.levels);
        EXPECT_EQ(bitmap.m_Pitch, c.expected) << c.pitch << " " << c.levels;
        EXPECT_EQ(bitmap.m_Pixels, nullptr);
        EXPECT_EQ(bitmap.m_Flags, 0x123u | CBitmap::WriteLock);
        EXPECT_EQ(bitmap.m_MipLevels, c.levels);
        EXPECT_EQ(bitmap.m_PixelFormat, Named(PIXFMT_R5G6B5));
    }

    CMemoryBitmap bitmap;
    bitmap.Set(10, 20, Named(PIXFMT_X8R8G8B8), 0, 0x7, 1);
    // Reset clears the pitch and flags but keeps the size and pixel format.
    bitmap.Reset();
    EXPECT_EQ(bitmap.m_Pitch, 0);
    EXPECT_EQ(bitmap.m_Flags, 0u);
    EXPECT_EQ(bitmap.m_Width, 10u);
    EXPECT_EQ(bitmap.m_Height, 20u);
    EXPECT_EQ(bitmap.m_PixelFormat, Named(PIXFMT_X8R8G8B8));
}

TEST(Bitmap, MemoryBitmapFreesOnlyAnOwnedBuffer) {
    // Under the address sanitizer a wrong free or a leak of the owned buffer is reported.
    std::vector<std::uint8_t> foreign(16, 0xAB);
    {
        CMemoryBitmap borrowed;
        borrowed.m_Pixels = foreign.data();
    }
    // The borrowed bitmap lacked OwnsBuffer, so its destruction left the foreign bytes alone.
    EXPECT_EQ(foreign[0], 0xAB);
    {
        CMemoryBitmap owner;
        owner.m_Pixels = CBitmap::AllocateBuffer(16);
        owner.m_Flags = CBitmap::OwnsBuffer;
        // Free on an owning bitmap releases the block and clears both the pointer and the flags.
        owner.Free();
        EXPECT_EQ(owner.m_Pixels, nullptr);
        EXPECT_EQ(owner.m_Flags, 0u);
    }
}

TEST(MemorySurface, SingleLevelLayout) {
    CMemorySurface surface(640, 480, Named(PIXFMT_R5G6B5));
    EXPECT_EQ(Address(surface.m_Pixels) % 64, 0u);
    // m_Pitch counts pixels, not bytes: it is 640 here, while a row holds 640 × 2 = 1280 bytes and
    // the whole level holds 614400.
    EXPECT_EQ(surface.m_Pitch, 640);
    EXPECT_EQ(surface.m_Flags, CBitmap::OwnsBuffer);
    std::memset(surface.m_Pixels, 0x5A, 614400); // every byte of the level is inside the block

    // A negative pitch stores the rows bottom-up, with m_Pixels on the top row at the block's high
    // end.
    CMemorySurface bottomUp(640, 480, Named(PIXFMT_R5G6B5), -640);
    std::uint8_t* top = bottomUp.m_Pixels;
    std::uint8_t* start = top - 479 * 640 * 2; // |pitch| x 2 bytes x (height - 1)
    EXPECT_EQ(Address(start) % 64, 0u);
    // Row y lies 1280 × y bytes before the top row; the last row is the aligned start.
    for (std::uint32_t y = 0; y < 480; ++y)
        std::memset(top + bottomUp.m_Pitch * 2 * static_cast<int>(y), 1, 1280);
    EXPECT_EQ(top + bottomUp.m_Pitch * 2 * 479, start);
}

TEST(MemorySurface, MipLevelsFollowEachOtherAndLockDescribesOne) {
    // Three levels of 256² × 4 = 262144, 128² × 4 = 65536 and 64² × 4 = 16384 bytes lie end to end
    // from an aligned start.
    CMemorySurface surface(256, 256, Named(PIXFMT_X8R8G8B8), 0, 3);
    std::uint8_t* level0 = surface.m_Pixels;
    EXPECT_EQ(Address(level0) % 64, 0u);
    std::memset(level0, 0, 262144 + 65536 + 16384);

    struct Case {
        std::uint32_t level, size;
        std::size_t offset;
    };
    // Level 7 is past the last of the three levels and gets level 2's layout, at offset 262144 +
    // 65536 = 327680.
    const Case cases[] = {{0, 256, 0}, {1, 128, 262144}, {2, 64, 327680}, {7, 64, 327680}};
    for (const Case& c : cases) {
        surface.Lock(c.level);
        EXPECT_EQ(surface.m_Width, c.size) << c.level;
        EXPECT_EQ(surface.m_Height, c.size) << c.level;
        EXPECT_EQ(surface.m_Pitch, static_cast<std::int32_t>(c.size)) << c.level;
        EXPECT_EQ(surface.m_Pixels, level0 + c.offset) << c.level;
        surface.Unlock();
        EXPECT_EQ(surface.m_Width, 256u);
        EXPECT_EQ(surface.m_Height, 256u);
        EXPECT_EQ(surface.m_Pixels, level0);
        EXPECT_EQ(surface.m_Pitch, static_cast<std::int32_t>(c.size)); // the pitch stays the level's
    }

    CMemorySurface single(32, 16, Named(PIXFMT_R8G8B8));
    std::uint8_t* pixels = single.m_Pixels;
    // A single-level surface ignores the requested level and stays on level 0.
    single.Lock(5);
    EXPECT_EQ(single.m_Pixels, pixels);
    EXPECT_EQ(single.m_Width, 32u);
    EXPECT_EQ(single.m_Pitch, 32);
    single.Unlock();
    EXPECT_EQ(single.m_Pixels, pixels);
}

TEST(MemorySurface, CreateReleaseAndPalette) {
    CMemorySurface surface;
    EXPECT_EQ(surface.m_Pixels, nullptr);
    // The palette is a 256 × 1 X8R8G8B8 bitmap owning a 1024-byte buffer, whose pointer Release
    // below must clear.
    surface.m_Palette.Set(256, 1, Named(PIXFMT_X8R8G8B8), 0, CBitmap::OwnsBuffer, 1);
    surface.m_Palette.m_Pixels = CBitmap::AllocateBuffer(1024);

    surface.Create(8, 8, Named(PIXFMT_R5G6B5), 0, 1);
    std::memset(surface.m_Pixels, 0, 128);
    // Creating again replaces the pixel block. With pitch -16 and 4 bytes per pixel, each row is
    // 64 bytes, so the block starts 3 × 64 bytes before m_Pixels and spans 256 bytes.
    surface.Create(16, 4, Named(PIXFMT_A8R8G8B8), -16, 1);
    std::memset(surface.m_Pixels - 3 * 64, 0, 256);
    EXPECT_EQ(surface.m_Width, 16u);
    EXPECT_NE(surface.m_Palette.m_Pixels, nullptr); // Create keeps the palette

    surface.Release();
    EXPECT_EQ(surface.m_Pixels, nullptr);
    EXPECT_EQ(surface.m_Pitch, 0);
    EXPECT_EQ(surface.m_Flags, 0u);
    EXPECT_EQ(surface.m_Palette.m_Pixels, nullptr);

    // Freeing through the base frees the block, not the interior pixel pointer.
    CMemorySurface other(4, 4, Named(PIXFMT_R8G8B8), 0, 1);
    CBitmap& base = other;
    base.Free();
    EXPECT_EQ(other.m_Pixels, nullptr);
    // After Free, the surface can be created again.
    other.Create(2, 2, Named(PIXFMT_R8G8B8));
    EXPECT_NE(other.m_Pixels, nullptr);
}

// A lock on an unheld bitmap adds the lock bit before calling Lock(0) and removes it before
// Unlock, leaving the other flag bits as they were.
TEST(SoftwareLock, LocksOnlyAnUnheldBitmap) {
    CountingBitmap free;
    free.m_Flags = CBitmap::OwnsBuffer | 0x5;
    {
        CSoftwareLock lock(free, CBitmap::WriteLock);
        EXPECT_EQ(free.m_Locks, 1);
        EXPECT_EQ(free.m_LastLevel, 0u);
        EXPECT_EQ(free.m_FlagsSeenByLock, CBitmap::OwnsBuffer | CBitmap::WriteLock | 0x5);
    }
    EXPECT_EQ(free.m_Unlocks, 1);
    EXPECT_EQ(free.m_FlagsSeenByUnlock, CBitmap::OwnsBuffer | 0x5); // bits cleared before Unlock
    EXPECT_EQ(free.m_Flags, CBitmap::OwnsBuffer | 0x5);

    // If ReadLock, WriteLock or HeldLock is already set, the lock calls neither Lock nor Unlock
    // and leaves the flags unchanged.
    for (std::uint32_t held : {CBitmap::ReadLock, CBitmap::WriteLock, CBitmap::HeldLock}) {
        CountingBitmap bitmap;
        bitmap.m_Flags = held;
        { CSoftwareLock lock(bitmap, CBitmap::ReadLock); }
        EXPECT_EQ(bitmap.m_Locks, 0);
        EXPECT_EQ(bitmap.m_Unlocks, 0);
        EXPECT_EQ(bitmap.m_Flags, held);
    }

    CountingBitmap failing;
    failing.m_FailLock = true;
    // A throwing Lock escapes the constructor, and the bitmap is not left marked as locked.
    EXPECT_THROW(CSoftwareLock(failing, CBitmap::ReadLock), std::runtime_error);
    EXPECT_FALSE(failing.IsLocked());
}
