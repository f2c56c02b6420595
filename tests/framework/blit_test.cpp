// The software blitter against a per-pixel reference converter, for every pair of RGB formats,
// plus the palette and depth paths and the lock convention.
#include "framework/blit.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/framework/bitmap_fixture.h"

namespace {

// Bit-by-bit channel reference: destination mask bits from the highest down take the source
// mask bits from the highest down; destination bits left over stay zero.
std::uint32_t ReferenceChannel(std::uint32_t p_Pixel, std::uint32_t p_SourceMask,
                               std::uint32_t p_DestinationMask) {
    // An empty mask on either side gives no bits. Otherwise s and d start at the highest set bit
    // of each mask, found by scanning down from bit 31.
    if (p_SourceMask == 0 || p_DestinationMask == 0) return 0;
    int s = 31, d = 31;
    while (!(p_SourceMask >> s & 1))
        --s;
    while (!(p_DestinationMask >> d & 1))
        --d;
    std::uint32_t out = 0;
    // The walk covers only the destination mask's run of set bits, from its top down, pairing each
    // with the source bit the same distance below the source's top. Once the source mask runs out
    // or s drops below zero, the remaining destination bits stay zero, so widening pads with zeros
    // and narrowing keeps the high bits. R5G6B5 red 0xF800 into 0xFF0000: bits 23 to 19 take
    // source bits 15 to 11, and bits 18 to 16 stay clear, so 0xFFFF gives 0xF8.
    for (; d >= 0 && (p_DestinationMask >> d & 1); --d, --s) {
        if (s >= 0 && (p_SourceMask >> s & 1)) out |= (p_Pixel >> s & 1) << d;
    }
    return out;
}

std::uint32_t ReferenceConvert(std::uint32_t p_Pixel, const CPixelFormat& p_Source,
                               const CPixelFormat& p_Destination, bool p_Keyed, std::uint32_t p_Key) {
    const bool sourceAlpha = p_Source.m_Flags & PixelFlag::Alpha;
    const bool destinationAlpha = p_Destination.m_Flags & PixelFlag::Alpha;
    std::uint32_t rgb = ReferenceChannel(p_Pixel, p_Source.m_RedMask, p_Destination.m_RedMask) |
                        ReferenceChannel(p_Pixel, p_Source.m_GreenMask, p_Destination.m_GreenMask) |
                        ReferenceChannel(p_Pixel, p_Source.m_BlueMask, p_Destination.m_BlueMask);
    // The order of these checks sets the alpha rule. With alpha on both sides, alpha converts like
    // a colour. A source with alpha keeps only colour and never tests the key. Only a source
    // without alpha is keyed, and a match clears the whole pixel to 0. Any other pixel gets every
    // destination alpha bit, so it reads as opaque.
    if (sourceAlpha && destinationAlpha)
        return rgb | ReferenceChannel(p_Pixel, p_Source.m_AlphaMask, p_Destination.m_AlphaMask);
    if (sourceAlpha) return rgb;
    // The key is compared with the full source value, so a key with bits beyond the source's width
    // never matches.
    if (p_Keyed && p_Pixel == p_Key) return 0;
    return rgb | p_Destination.m_AlphaMask;
}

// Ids of the table entries flagged Rgb, in table order; the pairwise test expects 19 of them.
std::vector<PixelFormatId> RgbFormats() {
    std::vector<PixelFormatId> ids;
    for (const CPixelFormatEntry& entry : PixelFormatTable()) {
        if (entry.m_Format.m_Flags & PixelFlag::Rgb) ids.push_back(entry.m_Id);
    }
    return ids;
}

// Deterministic pixel values of the source's width.
void FillPattern(TestBitmap& p_Bitmap, std::uint32_t p_Seed) {
    // The seed is mixed once. The state then takes one linear congruential step per pixel in row
    // order, and each stored value folds the high bits down, so equal seeds and sizes give equal
    // pixels.
    std::uint32_t state = p_Seed * 2654435761u + 1;
    for (std::uint32_t y = 0; y < p_Bitmap.m_Height; ++y) {
        for (std::uint32_t x = 0; x < p_Bitmap.m_Width; ++x) {
            state = state * 1664525u + 1013904223u;
            p_Bitmap.Put(static_cast<int>(x), static_cast<int>(y), state ^ (state >> 13));
        }
    }
}

// One 0xEE per pixel byte: 2 bytes shift right by 16 for 0xEEEE, 4 bytes by 0. The tests expect
// this wherever a blit must not write, and it holds for 1 to 4 bytes.
std::uint32_t Background(const TestBitmap& p_Bitmap) {
    return 0xEEEEEEEEu >> (32 - 8 * p_Bitmap.m_Bytes);
}

// Lock and Unlock calls of several bitmaps, in order.
struct LockLog : TestBitmap {
    // A 4 by 4 bitmap that appends to a shared log on each Lock and Unlock. m_Log is a reference
    // and m_Name a raw pointer, so both must outlive the object.
    LockLog(const char* p_Name, std::vector<std::string>& p_Log, const CPixelFormat& p_Format)
        : TestBitmap(4, 4, p_Format), m_Name(p_Name), m_Log(p_Log) {}
    // The line is built from the flags already set in m_Flags, not from the argument, so the log
    // shows what the blitter set before calling Lock.
    void Lock(std::uint32_t) override {
        m_Log.push_back(std::string("lock ") + m_Name + (m_Flags & WriteLock ? " w" : "") +
                        (m_Flags & ReadLock ? " r" : ""));
    }
    // The expected logs never show "still flagged", so the blitter must clear the lock flags
    // before it calls Unlock.
    void Unlock() override {
        m_Log.push_back(std::string("unlock ") + m_Name + (IsLocked() ? " still flagged" : ""));
    }
    const char* m_Name;
    std::vector<std::string>& m_Log;
};

} // namespace

// Rows long enough for the wide forms' steps and a tail, in every family the processor has.
TEST(Blit, EveryRgbPairMatchesTheReference) {
    const std::vector<PixelFormatId> formats = RgbFormats();
    ASSERT_EQ(formats.size(), 19u);
    constexpr int kWidth = 37, kHeight = 3;
    std::vector<BlitFamily> families = {BlitFamily::Plain};
    // Forcing Avx2 and reading the name back probes the host: a forced family it lacks reports
    // plain, so Avx2 is added only when it really runs.
    Blit_SetFamily(BlitFamily::Avx2);
    if (std::string(Blit_FamilyName()) == "avx2") families.push_back(BlitFamily::Avx2);
    for (BlitFamily family : families) {
        Blit_SetFamily(family);
        SCOPED_TRACE(Blit_FamilyName());
        // The seed advances for every pair and keying, so each case gets a different pattern.
        std::uint32_t seed = 1;
        for (PixelFormatId sourceId : formats) {
            for (PixelFormatId destinationId : formats) {
                for (bool keyed : {false, true}) {
                    const CPixelFormat sourceFormat = NamedFormat(sourceId),
                                       destinationFormat = NamedFormat(destinationId);
                    // The pitches differ and the destination's is negative. The destination is
                    // also one pixel wider and taller, so its last column and last row must keep
                    // the background.
                    TestBitmap source(kWidth, kHeight, sourceFormat, kWidth + 4);
                    TestBitmap destination(kWidth + 1, kHeight + 1, destinationFormat, -(kWidth + 6));
                    FillPattern(source, ++seed);
                    const std::uint32_t key = source.Get(2, 1);
                    source.Put(4, 2, key);  // keyed pixels in a wide step
                    source.Put(35, 0, key); // and in a row's tail
                    BlitKeyed(destination, source, keyed, key);
                    // Only an unkeyed blit between identical formats is a raw copy. A keyed one
                    // still converts, so x and alpha bits follow the channel rule.
                    const bool copy = sourceFormat == destinationFormat && !keyed;
                    for (int y = 0; y < kHeight + 1; ++y) {
                        for (int x = 0; x < kWidth + 1; ++x) {
                            std::uint32_t expected = Background(destination);
                            if (x < kWidth && y < kHeight) {
                                // The conversion is cut to the destination's 8 * m_Bytes bits
                                // before comparing; for a 2-byte pixel the mask is 0xFFFF.
                                expected = copy ? source.Get(x, y)
                                                : ReferenceConvert(source.Get(x, y), sourceFormat,
                                                                   destinationFormat, keyed, key) &
                                                      (0xFFFFFFFFu >> (32 - 8 * destination.m_Bytes));
                            }
                            ASSERT_EQ(destination.Get(x, y), expected)
                                << sourceFormat.GetDescription().c_str() << " -> "
                                << destinationFormat.GetDescription().c_str() << (keyed ? " keyed" : "")
                                << " at " << x << "," << y;
                        }
                    }
                    ASSERT_TRUE(destination.PaddingIntact());
                }
            }
        }
    }
    // The family choice outlives this test, so it goes back to Auto for the tests that follow.
    Blit_SetFamily(BlitFamily::Auto);
}

// Left to itself, the blitter takes the best family the machine's level allows (the suite runs
// again under KELMORA_CPU=":sse2", where the AVX2 rows are out of reach).
TEST(Blit, TheAutoFamilyIsTheBestTheLevelAllows) {
    // Auto must report avx2 exactly when HostSimd has kHostAvx2. A forced Avx2 without that bit
    // must report plain.
    Blit_SetFamily(BlitFamily::Auto);
    EXPECT_STREQ(Blit_FamilyName(), (platform::HostSimd() & platform::kHostAvx2) ? "avx2" : "plain");
    Blit_SetFamily(BlitFamily::Avx2);
    EXPECT_STREQ(Blit_FamilyName(), (platform::HostSimd() & platform::kHostAvx2) ? "avx2" : "plain")
        << "a forced family the level lacks gives the plain one";
    Blit_SetFamily(BlitFamily::Auto);
}

TEST(Blit, ChannelRuleExamples) {
    struct Case {
        PixelFormatId source, destination;
        std::uint32_t pixel;
        bool keyed;
        std::uint32_t key, expected;
    };
    // Traced cases: R8G8B8 0x80C040 into R3G3B2 keeps red's top 3 bits 100, green's 110 and blue's
    // top 2 bits 01, giving 0x80 | 0x18 | 0x01 = 0x99. A8R8G8B8 0x80FFFFFF keeps alpha's top 4
    // bits, giving 0x8FFF. An unkeyed R5G6B5 0xF800 into A4R4G4B4 gives red 0xF00 plus opaque
    // alpha 0xF000, which is 0xFF00.
    const Case cases[] = {
        {PIXFMT_R5G6B5, PIXFMT_X8R8G8B8, 0xFFFF, false, 0, 0x00F8FCF8},         // widening: zeros below
        {PIXFMT_X8R8G8B8, PIXFMT_A1R5G5B5, 0x00000000, false, 0, 0x8000},       // opaque alpha bit
        {PIXFMT_A8R8G8B8, PIXFMT_A4R4G4B4, 0x80FFFFFF, false, 0, 0x8FFF},       // alpha truncated
        {PIXFMT_A8R8G8B8, PIXFMT_R5G6B5, 0x80FF00FF, true, 0x80FF00FF, 0xF81F}, // key ignored with alpha
        {PIXFMT_R5G6B5, PIXFMT_A4R4G4B4, 0xF81F, true, 0xF81F, 0x0000},         // keyed magenta
        {PIXFMT_R5G6B5, PIXFMT_A4R4G4B4, 0xF800, true, 0xF81F, 0xFF00},         // every other pixel opaque
        {PIXFMT_R5G6B5, PIXFMT_A4R4G4B4, 0xF81F, true, 0x1F81F, 0xFF0F},        // a wider key never matches
        {PIXFMT_R8G8B8, PIXFMT_R3G3B2, 0x80C040, false, 0, 0x99},
        {PIXFMT_R8G8B8, PIXFMT_R8G8B8, 0x123456, true, 0x123456, 0},       // keyed same format converts
        {PIXFMT_X8R8G8B8, PIXFMT_X8R8G8B8, 0xAB123456, true, 1, 0x123456}, // ... and drops the x byte
    };
    for (const Case& c : cases) {
        TestBitmap source(1, 1, NamedFormat(c.source));
        TestBitmap destination(1, 1, NamedFormat(c.destination));
        source.Put(0, 0, c.pixel);
        BlitKeyed(destination, source, c.keyed, c.key);
        EXPECT_EQ(destination.Get(0, 0), c.expected)
            << c.source << " -> " << c.destination << " " << std::hex << c.pixel;
    }
    // A positive count shifts right and a negative one left: 0xF0 by 4 gives 0xF, and by -4 gives
    // 0xF00.
    EXPECT_EQ(ShiftChannel(0xF0, 4), 0xFu);
    EXPECT_EQ(ShiftChannel(0xF0, -4), 0xF00u);
    EXPECT_EQ(ShiftChannel(0xF0, 0), 0xF0u);
}

TEST(Blit, IdenticalFormatsCopyOnlyTheCommonArea) {
    // Contiguous rows (one block) and padded rows give the same pixels.
    for (std::int32_t sourcePitch : {0, 150, -100}) {
        // At each pitch, the same 100 by 50 source goes into a 640 by 480 target and into an
        // exact-size one. Both must hold the source pixels, and the large one must keep 0xEEEE
        // everywhere else.
        TestBitmap source(100, 50, NamedFormat(PIXFMT_R5G6B5), sourcePitch);
        FillPattern(source, 7);
        TestBitmap wide(640, 480, NamedFormat(PIXFMT_R5G6B5), 0);
        Blit(wide, source);
        TestBitmap exact(100, 50, NamedFormat(PIXFMT_R5G6B5), 0);
        Blit(exact, source);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const std::uint32_t expected = x < 100 && y < 50 ? source.Get(x, y) : 0xEEEE;
                ASSERT_EQ(wide.Get(x, y), expected) << x << "," << y;
                if (x < 100 && y < 50) {
                    ASSERT_EQ(exact.Get(x, y), expected);
                }
            }
        }
        EXPECT_TRUE(source.PaddingIntact());
    }
    // Formats that are not RGB copy unchanged when identical.
    TestBitmap depth(3, 2, NamedFormat(PIXFMT_D24), 0), depthCopy(3, 2, NamedFormat(PIXFMT_D24), 4);
    FillPattern(depth, 3);
    Blit(depthCopy, depth);
    // Only the last pixel is compared; the two D24 bitmaps differ only in pitch.
    EXPECT_EQ(depthCopy.Get(2, 1), depth.Get(2, 1));
}

TEST(Blit, UnhandledPairsLeaveTheDestination) {
    // Plain Blit handles none of these pairs, so every destination byte must keep its 0xEE fill.
    const std::pair<PixelFormatId, PixelFormatId> pairs[] = {{PIXFMT_PALETTE8, PIXFMT_R5G6B5},
                                                             {PIXFMT_L8, PIXFMT_R5G6B5},
                                                             {PIXFMT_R5G6B5, PIXFMT_L8},
                                                             {PIXFMT_DXT1, PIXFMT_X8R8G8B8}};
    for (auto [from, to] : pairs) {
        TestBitmap source(4, 4, NamedFormat(from), 4, 0x11);
        TestBitmap destination(4, 4, NamedFormat(to));
        Blit(destination, source);
        for (std::uint8_t byte : destination.m_Buffer)
            ASSERT_EQ(byte, 0xEE) << from << " -> " << to;
    }
    // An RGB format built outside the named table, with 4-bit masks 0xf00, 0xf0 and 0xf, is also
    // refused, so the target keeps 0xEEEE.
    TestBitmap odd(2, 2, CPixelFormat(12, PixelFlag::Rgb, 0, 0xf00, 0xf0, 0xf, 0), 2);
    TestBitmap target(2, 2, NamedFormat(PIXFMT_R5G6B5));
    Blit(target, odd);
    EXPECT_EQ(target.Get(1, 1), 0xEEEEu);
}

TEST(Blit, LocksWhatNobodyHoldsAndUnlocksTheDestinationFirst) {
    std::vector<std::string> log;
    LockLog destination("dst", log, NamedFormat(PIXFMT_R5G6B5));
    LockLog source("src", log, NamedFormat(PIXFMT_X8R8G8B8));
    Blit(destination, source);
    EXPECT_EQ(log, (std::vector<std::string>{"lock dst w", "lock src r", "unlock dst", "unlock src"}));

    log.clear();
    // A source already flagged HeldLock is neither locked nor unlocked, and its flags come back
    // unchanged. The destination still gets its own lock and unlock.
    source.m_Flags = CBitmap::HeldLock | CBitmap::ReadLock | CBitmap::WriteLock;
    Blit(destination, source);
    EXPECT_EQ(log, (std::vector<std::string>{"lock dst w", "unlock dst"}));
    EXPECT_EQ(source.m_Flags, CBitmap::HeldLock | CBitmap::ReadLock | CBitmap::WriteLock);
}

TEST(BlitConvert, PaletteEntriesToEveryDestinationSize) {
    const PixelFormatId paletteFormats[] = {PIXFMT_R5G6B5, PIXFMT_R8G8B8, PIXFMT_A8R8G8B8};
    const PixelFormatId destinations[] = {PIXFMT_R3G3B2, PIXFMT_A1R5G5B5, PIXFMT_B8G8R8, PIXFMT_A8R8G8B8,
                                          PIXFMT_R5G6B5};
    for (PixelFormatId paletteId : paletteFormats) {
        for (PixelFormatId destinationId : destinations) {
            for (bool keyed : {false, true}) {
                CMemoryBitmap palette;
                // The four palette entries are read through m_Pixels. It points into the local
                // entries vector, so the vector must live until BlitConvert returns.
                palette.Set(4, 1, NamedFormat(paletteId), 0, 0, 1);
                std::vector<std::uint8_t> entries(16);
                // 16 bytes are enough for 4 entries of up to 4 bytes each; the byte values wrap
                // modulo 256.
                for (std::size_t i = 0; i < entries.size(); ++i)
                    entries[i] = static_cast<std::uint8_t>(0x35 * i + 0x81);
                palette.m_Pixels = entries.data();
                // The same entry bytes go into a TestBitmap of the palette's format, so each entry
                // can be read back with Get.
                TestBitmap paletteView(4, 1, NamedFormat(paletteId), 0);
                std::copy(entries.begin(), entries.begin() + 4 * paletteView.m_Bytes,
                          paletteView.m_Buffer.begin());

                TestBitmap source(6, 2, NamedFormat(PIXFMT_PALETTE8), 8);
                // Index 200 is past the 4 entries, and index 2 is the key when keyed; both must
                // give 0.
                const std::uint8_t indices[] = {0, 1, 2, 3, 2, 200, 3, 3, 1, 0, 2, 1};
                for (int i = 0; i < 12; ++i)
                    source.Put(i % 6, i / 6, indices[i]);
                TestBitmap destination(6, 2, NamedFormat(destinationId), 0);
                BlitConvert(destination, source, &palette, keyed, 2);

                const CPixelFormat destinationFormat = NamedFormat(destinationId);
                CPixelFormat entryFormat = NamedFormat(paletteId);
                // Converted entries are treated as having no alpha, so they get the destination's
                // full alpha mask. Only a same-format unkeyed blit keeps the raw entry, alpha
                // included.
                entryFormat.m_Flags &= ~PixelFlag::Alpha;
                entryFormat.m_AlphaMask = 0;
                for (int i = 0; i < 12; ++i) {
                    const std::uint8_t index = indices[i];
                    std::uint32_t expected = 0;
                    // Keying compares the palette index, not the entry's colour, so
                    // ReferenceConvert runs unkeyed.
                    if (index < 4 && !(keyed && index == 2)) {
                        const std::uint32_t entry = paletteView.Get(index, 0);
                        expected = paletteId == destinationId && !keyed
                                       ? entry
                                       : ReferenceConvert(entry, entryFormat, destinationFormat, false, 0);
                    }
                    EXPECT_EQ(destination.Get(i % 6, i / 6),
                              expected & (0xFFFFFFFFu >> (32 - 8 * destination.m_Bytes)))
                        << paletteId << " -> " << destinationId << " index " << int(index)
                        << (keyed ? " keyed" : "");
                }
            }
        }
    }
}

TEST(BlitConvert, DepthConversions) {
    const float values[] = {0.0f, 0.5f, 0.75f, 5.0f / 2147483648.0f, 0.999f, 1.0f, -0.25f};
    TestBitmap source(7, 1, NamedFormat(PIXFMT_D32), 0); // no integer flag: float depths
    for (int i = 0; i < 7; ++i)
        std::memcpy(source.At(i, 0), &values[i], 4);

    TestBitmap z32(7, 1, NamedFormat(PIXFMT_Z32), 0);
    BlitConvert(z32, source, nullptr, false, 0);
    // Each expected value is the depth times 2^31 in 32 bits: 0.75 gives 0x60000000, 5/2^31 gives
    // 5, and -0.25 wraps to 0xE0000000.
    const std::uint32_t expected32[] = {0, 0x40000000, 0x60000000, 5, 2145336192, 0x80000000, 0xE0000000};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(z32.Get(i, 0), expected32[i]) << values[i];

    TestBitmap z16(7, 1, NamedFormat(PIXFMT_Z16), 0);
    BlitConvert(z16, source, nullptr, false, 0);
    // Each expected value is the depth times 65535, cut toward zero, in 16 bits: 0.5 gives 32767,
    // and -0.25 gives -16383, stored as 0xC001.
    const std::uint32_t expected16[] = {0, 32767, 49151, 0, 65469, 65535, 0xC001};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(z16.Get(i, 0), expected16[i]) << values[i];

    // D16 packs the Z32 value like a float: the index of its highest set bit times 2048, plus the
    // next 11 bits below it, left-aligned. 5, binary 101, gives 2 * 2048 + 512, and 0xE0000000
    // gives 31 * 2048 + 0x600.
    TestBitmap d16(7, 1, NamedFormat(PIXFMT_D16), 0);
    BlitConvert(d16, source, nullptr, false, 0);
    // 2145336192 = 0x7FDF3B80: exponent 30, next 11 bits 0x7FB.
    const std::uint32_t floating[] = {
        0, 30 * 2048, 30 * 2048 + 1024, 2 * 2048 + 512, 30 * 2048 + 0x7FB, 31 * 2048, 31 * 2048 + 0x600};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d16.Get(i, 0), floating[i]) << values[i];

    // Both integer: nothing; a 24-bit integer destination: nothing.
    TestBitmap z32Source(7, 1, NamedFormat(PIXFMT_Z32), 0), z24(7, 1, NamedFormat(PIXFMT_Z24), 0);
    TestBitmap untouched(7, 1, NamedFormat(PIXFMT_Z16), 0);
    BlitConvert(untouched, z32Source, nullptr, false, 0);
    BlitConvert(z24, source, nullptr, false, 0);
    EXPECT_EQ(untouched.Get(6, 0), 0xEEEEu);
    EXPECT_EQ(z24.Get(6, 0), 0xEEEEEEu);
}
