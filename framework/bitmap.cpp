// CBitmap, CMemoryBitmap, CMemorySurface and the software lock convention.
#include "framework/bitmap.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Each block is allocated kAlignment - 1 bytes larger than its levels need, so a 64-byte-aligned
// start always fits inside it.
constexpr std::uintptr_t kAlignment = 64;

// The product is formed in size_t, so a large surface such as 65,536 x 65,536 x 4 does not wrap in
// 32 bits.
std::size_t LevelZeroBytes(std::uint32_t p_RowPixels, std::uint32_t p_Height, std::uint32_t p_BytesPerPixel) {
    return static_cast<std::size_t>(p_RowPixels) * p_BytesPerPixel * p_Height;
}

} // namespace

void CBitmap::Set(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                  std::int32_t p_Pitch, std::uint32_t p_Flags, std::uint32_t p_MipLevels) {
    m_Width = p_Width;
    m_Height = p_Height;
    m_PixelFormat = p_Format;
    m_Flags = p_Flags;
    m_MipLevels = p_MipLevels;
    // A mip chain is packed with each level's pitch equal to its width, so a given pitch is
    // ignored from two levels upward.
    m_Pitch = (p_Pitch == 0 || p_MipLevels >= 2) ? static_cast<std::int32_t>(p_Width) : p_Pitch;
    m_Pixels = nullptr;
}

void CBitmap::Reset() {
    m_Pixels = nullptr;
    m_Pitch = 0;
    m_Flags = 0;
}

void CBitmap::Free() {
    if (m_Flags & OwnsBuffer) FreeBuffer(m_Pixels);
    Reset();
}

std::uint8_t* CBitmap::AllocateBuffer(std::size_t p_Bytes) {
    return new std::uint8_t[p_Bytes];
}

void CBitmap::FreeBuffer(std::uint8_t* p_Buffer) {
    delete[] p_Buffer;
}

CMemoryBitmap::~CMemoryBitmap() {
    if (m_Flags & OwnsBuffer) FreeBuffer(m_Pixels);
}

CMemorySurface::CMemorySurface(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                               std::int32_t p_Pitch, std::uint32_t p_MipLevels) {
    Set(p_Width, p_Height, p_Format, p_Pitch, OwnsBuffer, p_MipLevels);
    Allocate();
}

CMemorySurface::~CMemorySurface() {
    FreeBlock();
}

void CMemorySurface::Create(std::uint32_t p_Width, std::uint32_t p_Height, const CPixelFormat& p_Format,
                            std::int32_t p_Pitch, std::uint32_t p_MipLevels) {
    FreeBlock();
    Set(p_Width, p_Height, p_Format, p_Pitch, OwnsBuffer, p_MipLevels);
    Allocate();
}

// For a block at 0x1010, 0x1010 % 64 is 16 and the offset is 48, giving 0x1040; the outer % gives
// an already aligned block offset 0 rather than 64.
std::uint8_t* CMemorySurface::AlignedStart() const {
    auto address = reinterpret_cast<std::uintptr_t>(m_Block);
    return m_Block + ((kAlignment - address % kAlignment) % kAlignment);
}

void CMemorySurface::Allocate() {
    FreeBlock();
    const std::uint32_t rowPixels =
        static_cast<std::uint32_t>(m_Pitch < 0 ? -static_cast<std::int64_t>(m_Pitch) : m_Pitch);
    const std::size_t levelZero = LevelZeroBytes(rowPixels, m_Height, BytesPerPixel());
    std::size_t total = 0;
    // Each level is a quarter of the one before: 256x256 at 4 bytes with 3 levels totals 262,144 +
    // 65,536 + 16,384 = 344,064 bytes. The cap of 32 keeps the shift below 64.
    for (std::uint32_t level = 0; level < m_MipLevels && level < 32; ++level)
        total += levelZero >> (2 * level);
    m_Block = AllocateBuffer(total + kAlignment - 1);
    m_Pixels = AlignedStart();
    // With pitch -256 and height 256 at 4 bytes, the start moves 255 rows, 261,120 bytes, into the
    // block.
    if (m_Pitch < 0 && m_Height > 0) {
        // The top row of a bottom-up picture is the last row in memory.
        m_Pixels += LevelZeroBytes(rowPixels, m_Height - 1, BytesPerPixel());
    }
}

void CMemorySurface::FreeBlock() {
    // delete[] on null does nothing, so FreeBlock may run before any allocation.
    FreeBuffer(m_Block);
    m_Block = nullptr;
}

void CMemorySurface::Release() {
    m_Palette.Free();
    FreeBlock();
    Reset();
}

void CMemorySurface::Free() {
    FreeBlock();
    Reset();
}

void CMemorySurface::Lock(std::uint32_t p_Level) {
    // The level-0 description is saved before the early return, so Unlock restores it whatever the
    // level count.
    m_SavedPixels = m_Pixels;
    m_SavedWidth = m_Width;
    m_SavedHeight = m_Height;
    if (m_MipLevels < 2 || m_Block == nullptr) return;
    // A level past the last would point beyond the block.
    const std::uint32_t level = p_Level < m_MipLevels ? p_Level : m_MipLevels - 1;
    // Level 2 of a 256x256, 4-byte surface starts 262,144 + 65,536 = 327,680 bytes in and is 64
    // pixels wide.
    const std::size_t levelZero = LevelZeroBytes(m_Width, m_Height, BytesPerPixel());
    std::size_t offset = 0;
    for (std::uint32_t i = 0; i < level && i < 32; ++i)
        offset += levelZero >> (2 * i);
    m_Pixels = AlignedStart() + offset;
    m_Width = level < 32 ? m_Width >> level : 0;
    m_Height = level < 32 ? m_Height >> level : 0;
    // Unlock does not restore this pitch.
    m_Pitch = static_cast<std::int32_t>(m_Width);
}

void CMemorySurface::Unlock() {
    m_Pixels = m_SavedPixels;
    m_Width = m_SavedWidth;
    m_Height = m_SavedHeight;
}

CSoftwareLock::CSoftwareLock(CBitmap& p_Bitmap, std::uint32_t p_Bit) {
    // m_Bitmap stays null here, so the destructor and Unlock do nothing for a lock held by the
    // caller.
    if (p_Bitmap.IsLocked()) return;
    p_Bitmap.m_Flags |= p_Bit;
    try {
        p_Bitmap.Lock(0);
    } catch (...) {
        // A throwing Lock leaves no lock bit behind; OwnsBuffer and the low 28 bits are kept.
        p_Bitmap.m_Flags &= CBitmap::UnlockMask;
        throw;
    }
    m_Bitmap = &p_Bitmap;
    // The destructor compares this count to tell a new exception from the one in flight at
    // construction.
    m_Unwinding = std::uncaught_exceptions();
}

CSoftwareLock::~CSoftwareLock() noexcept(false) {
    if (std::uncaught_exceptions() == m_Unwinding) {
        Unlock();
        return;
    }
    // Unwinding from an earlier failure (another bitmap's unlock): that failure is the one
    // reported, and a second exception now would end the program.
    try {
        Unlock();
    } catch (...) {
    }
}

void CSoftwareLock::Unlock() {
    if (m_Bitmap == nullptr) return;
    CBitmap* bitmap = m_Bitmap;
    // Cleared first, so a second Unlock, or the destructor after an explicit one, does nothing.
    m_Bitmap = nullptr;
    // The lock bits are cleared before the bitmap's own Unlock, so a throw from it still leaves
    // the bitmap unmarked.
    bitmap->m_Flags &= CBitmap::UnlockMask;
    bitmap->Unlock();
}
