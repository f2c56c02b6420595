// CBitmap, the abstract pixel container, with the memory bitmap, the aligned memory surface
// and the lock convention that every software pixel operation follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/pixelformat.h"

class CBitmap {
public:
    // Flag bits owned by CBitmap; the low 28 bits are free for derived classes.
    static constexpr std::uint32_t OwnsBuffer = 0x40000000; // the pixel buffer is freed with the bitmap
    static constexpr std::uint32_t ReadLock = 0x10000000;   // locked for reading by a software operation
    static constexpr std::uint32_t WriteLock = 0x20000000;  // locked for writing by a software operation
    static constexpr std::uint32_t HeldLock = 0x80000000;   // held locked across several operations
    static constexpr std::uint32_t LockBits = ReadLock | WriteLock | HeldLock;
    static constexpr std::uint32_t UnlockMask = 0x4FFFFFFF; // clears the three lock bits

    CBitmap() = default;
    CBitmap(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format, std::int32_t p_Pitch,
            std::uint32_t p_Flags, std::uint32_t p_MipLevels) {
        Set(p_Width, p_Height, p_Format, p_Pitch, p_Flags, p_MipLevels);
    }
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
    virtual ~CBitmap() = default; // frees nothing

    // Makes m_Pixels and m_Pitch valid for mip level p_Level until Unlock.
    virtual void Lock(std::uint32_t p_Level) = 0;
    virtual void Unlock() = 0;

    // Stores the description; a zero pitch, or two levels or more, make the pitch the width.
    // The flags word is taken whole and the pixel pointer becomes null.
    void Set(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
             std::int32_t p_Pitch, std::uint32_t p_Flags, std::uint32_t p_MipLevels);
    // Pixel pointer null, pitch 0, flags 0; size, levels and format stay.
    void Reset();
    // Frees an owned pixel buffer, then Reset. A derived class that holds its pixels in
    // another allocation frees that instead.
    virtual void Free();

    // An owned pixel buffer is allocated with this (and freed by Free and the destructors).
    static std::uint8_t* AllocateBuffer(std::size_t p_Bytes);
    static void FreeBuffer(std::uint8_t* p_Buffer);

    std::uint32_t BytesPerPixel() const { return m_PixelFormat.m_BitsPerPixel / 8; }
    bool IsLocked() const { return (m_Flags & LockBits) != 0; }

    std::uint32_t m_Flags = 0;
    std::uint32_t m_MipLevels = 0;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::int32_t m_Pitch = 0;         // in pixels; negative for rows stored bottom-up
    std::uint8_t* m_Pixels = nullptr; // first pixel of the top row
    CPixelFormat m_PixelFormat;
};

// A bitmap over a buffer that its owner sets in the fields directly.
class CMemoryBitmap : public CBitmap {
public:
    CMemoryBitmap() = default;
    ~CMemoryBitmap() override;
    void Lock(std::uint32_t) override {}
    void Unlock() override {}
};

// A memory surface: one allocation for all mip levels, aligned to 64 bytes, and a palette.
class CMemorySurface : public CBitmap {
public:
    CMemorySurface() = default;
    CMemorySurface(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                   std::int32_t p_Pitch = 0, std::uint32_t p_MipLevels = 1);
    ~CMemorySurface() override;

    // Frees the old block and allocates a new one; the palette stays.
    void Create(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                std::int32_t p_Pitch = 0, std::uint32_t p_MipLevels = 1);
    // Allocates the block for every level; the new pixels are not cleared.
    void Allocate();
    // Frees the palette's buffer and the block; the surface becomes empty.
    void Release();
    void Free() override;

    // With several levels, describes level p_Level (the last one when p_Level is beyond it)
    // until Unlock; with one level nothing changes.
    void Lock(std::uint32_t p_Level) override;
    // Restores the level-0 pixels, width and height; the pitch stays that of the last level.
    void Unlock() override;

    CMemoryBitmap m_Palette;

private:
    void FreeBlock();
    std::uint8_t* AlignedStart() const;

    std::uint8_t* m_Block = nullptr;
    std::uint8_t* m_SavedPixels = nullptr;
    std::uint32_t m_SavedWidth = 0;
    std::uint32_t m_SavedHeight = 0;
};

// The lock convention of software pixel operations: when the bitmap carries no lock bit, sets
// p_Bit (WriteLock for a destination, ReadLock for a source), locks level 0 and undoes both
// when it goes out of scope; otherwise the bitmap is taken as held by its caller.
class CSoftwareLock {
public:
    CSoftwareLock(CBitmap& p_Bitmap, std::uint32_t p_Bit);
    ~CSoftwareLock() noexcept(false); // a surface's Unlock may throw
    CSoftwareLock(const CSoftwareLock&) = delete;
    CSoftwareLock& operator=(const CSoftwareLock&) = delete;

    // Undoes the lock now rather than at the end of the scope (nothing when the caller held it).
    void Unlock();

private:
    CBitmap* m_Bitmap = nullptr; // null when the caller held the lock
    int m_Unwinding = 0;         // exceptions in flight when the lock was taken
};
