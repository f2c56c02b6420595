// The front end's start-up: processor class, target format, choice and loading of the library.
#include "sprite_fixture.h"

#include <filesystem>

namespace {

using namespace sprtest;

// Each case pairs channel masks with whether Spr_MakeFormat accepts them and, if it does, the
// seven bytes it should fill. The loss bytes are eight minus each mask's width: 0x07E0 is six bits
// wide, so its loss is 2, and 0x001F is five bits wide, so its loss is 3.
TEST(SprFormat, FromChannelMasks) {
    struct Case {
        SprMasks Masks;
        bool Ok;
        SprFormat Want;
    } cases[] = {
        {{0x001F, 0x07E0, 0xF800}, true, {0, 11, 3, 5, 2, 0, 3}},
        {{0x001F, 0x03E0, 0x7C00}, true, {1, 10, 3, 5, 3, 0, 3}},
        {{0x0000FF, 0x00FF00, 0xFF0000}, true, {2, 16, 0, 8, 0, 0, 0}},
        {{0xFF0000, 0x00FF00, 0x0000FF}, true, {2, 0, 0, 8, 0, 16, 0}},
        {{0, 0, 0}, false, {}},
        {{0x00F, 0x0F0, 0xF00}, false, {}}, // 12 bits
    };
    for (const Case& c : cases) {
        SprFormat f{};
        // ASSERT stops the test at the first wrong verdict. For rejected masks the filled format
        // is never compared.
        ASSERT_EQ(Spr_MakeFormat(c.Masks, f), c.Ok);
        if (!c.Ok) continue;
        // The fields are gathered into byte arrays so that one memcmp checks all seven, and a
        // mismatch is reported with the red mask to name the case.
        const std::uint8_t got[7] = {f.Mode,      f.RedShift,  f.RedLoss, f.GreenShift,
                                     f.GreenLoss, f.BlueShift, f.BlueLoss};
        const std::uint8_t want[7] = {c.Want.Mode,      c.Want.RedShift,  c.Want.RedLoss, c.Want.GreenShift,
                                      c.Want.GreenLoss, c.Want.BlueShift, c.Want.BlueLoss};
        EXPECT_EQ(0, std::memcmp(got, want, 7)) << c.Masks.Red;
    }
}

TEST(SprCpuClass, FromProcessorAnswers) {
    struct Case {
        const char* Profile;
        int Class;
        bool Mmx;
        const char* Name;
    } cases[] = {
        {"none", 1, false, "i486"},
        {"486", 1, false, "i486"},
        {"pentium", 2, false, "Pentium"},
        {"pentium-mmx", 3, true, "PentiumMMX"},
        {"pentium-pro", 4, false, "PentiumPro"},
        {"pentium2", 5, true, "PentiumII"},
        {"pentium4", 6, true, "Pentium4"},
        {"k6-2", 3, true, "PentiumMMX"},
    };
    // Profiles are looked up by name in platform::CpuProfiles, so a name missing from that list
    // adds no expectation at all.
    for (const Case& c : cases) {
        for (const auto& p : platform::CpuProfiles()) {
            if (std::string(p.name) != c.Profile) continue;
            const SprCpuClass got = Spr_DetectClass(p.answers);
            EXPECT_EQ(got.Class, c.Class) << c.Profile;
            EXPECT_EQ(got.Mmx, c.Mmx) << c.Profile;
            EXPECT_STREQ(Spr_ClassName(got.Class), c.Name) << c.Profile;
        }
    }
    // A processor that answers cpuid with a family outside the table gets class -1, which
    // Spr_ClassName reports as i386.
    platform::CpuAnswers other;
    other.hasCpuid = true;
    other.signature = 0x0700; // family 7
    EXPECT_EQ(Spr_DetectClass(other).Class, -1);
    EXPECT_STREQ(Spr_ClassName(-1), "i386");
}

TEST(SprInit, LoadsTheLibraryOfTheProcessorClass) {
    struct Case {
        const char* Profile;
        const TargetFormat* Format;
        int Result;
        const char* Library;
    } cases[] = {
        {"pentium2", &XRGB8888, SPR_OK, "spr_p6"},       {"pentium-pro", &RGB565, SPR_OK, "spr_p6"},
        {"pentium-mmx", &XRGB8888, SPR_OK, "spr_p5"},    {"pentium", &RGB555, SPR_OK, "spr_p5"},
        {"pentium", &XRGB8888, SPR_ERR_NOMMX, "spr_p5"}, {"pentium-pro", &XBGR8888, SPR_ERR_NOMMX, "spr_p6"},
    };
    // A 32-bit target on a profile without MMX fails with SPR_ERR_NOMMX. The library name for the
    // class is still recorded, but nothing stays loaded.
    for (const Case& c : cases) {
        // Each case gets a fresh scope, so its destructor frees the library and clears the
        // processor override before the next profile.
        LibraryScope lib;
        EXPECT_EQ(lib.Start(*c.Format, c.Profile), c.Result) << c.Profile;
        EXPECT_EQ(Spr_GetLibraryName(), c.Library) << c.Profile;
        EXPECT_EQ(Spr_IsLoaded(), c.Result == SPR_OK) << c.Profile;
    }
}

TEST(SprInit, UnknownFamilyLoadsTheOlderLibraryAsI386) {
    platform::CpuAnswers other;
    other.hasCpuid = true;
    other.signature = 0x0700;
    other.features = 0x800000;
    // The override is set by hand rather than through Start, which overrides only for a named
    // profile. The scope still clears it at the end.
    platform::SetCpuOverride(other);
    LibraryScope lib;
    // Spr_DetectClass gives -1 for this family, but the started library reports class 0 and loads
    // the older spr_p5.
    EXPECT_EQ(Spr_InitGDI(SPR_LIBVERSION, RGB565.Masks, nullptr), SPR_OK);
    EXPECT_EQ(Spr_GetLibraryName(), "spr_p5");
    EXPECT_EQ(Spr_GetClass(), 0);
}

TEST(SprInit, RefusesBadArgumentsAndMissingLibraries) {
    LibraryScope lib;
    // Each refusal leaves a readable cause in Spr_GetStartProblem; here it names both the
    // requested and the expected version.
    EXPECT_EQ(Spr_InitGDI(12200, RGB565.Masks, nullptr), SPR_ERR_VERSION);
    EXPECT_EQ(Spr_GetStartProblem(), "version 12200, not 12201");
    EXPECT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0, 0, 0}, nullptr), SPR_ERR_MASKS);
    EXPECT_EQ(Spr_GetStartProblem(), "masks of no 15-, 16-, 24- or 32-bit format");
    // Twelve-bit masks are refused just like all-zero ones.
    EXPECT_EQ(Spr_InitGDI(SPR_LIBVERSION, SprMasks{0xF, 0xF0, 0xF00}, nullptr), SPR_ERR_MASKS);

    // What failed to load is named: the file and what it lacks, or the loader's cause.
    Spr_SetLibraryDirectory(SPR_MISSING_EXPORT_DIR);
    // A library file that opens but lacks an export gives SPR_ERR_EXPORT. The message begins with
    // the directory and names the file and the missing export.
    EXPECT_EQ(lib.Start(RGB565, "pentium2"), SPR_ERR_EXPORT);
    EXPECT_EQ(Spr_GetStartProblem().rfind(std::string(SPR_MISSING_EXPORT_DIR)), 0u) << Spr_GetStartProblem();
    EXPECT_NE(Spr_GetStartProblem().find("libspr_p6.so: no export "), std::string::npos)
        << Spr_GetStartProblem();
    EXPECT_FALSE(Spr_IsLoaded());
    // The entry points still answer while nothing is loaded: drawing gives SPR_ERR_DRAW, and
    // Spr_GetNb gives 0 for this zeroed pair.
    int nothing[2] = {0, 0};
    EXPECT_EQ(Spr_Aff(nullptr, nullptr, 0, 0, 0), SPR_ERR_DRAW); // no library: refused, not a crash
    EXPECT_EQ(Spr_GetNb(nothing), 0);

    // The trailing slash matters, because the expected message below is the directory string
    // followed directly by the file name.
    const auto empty = std::filesystem::temp_directory_path() / "kelmora_no_sprite_library/";
    // create_directories does nothing if the directory is left over from an earlier run, so the
    // test can repeat.
    std::filesystem::create_directories(empty);
    Spr_SetLibraryDirectory(empty.string());
    EXPECT_EQ(lib.Start(RGB565, "pentium2"), SPR_ERR_LOADDLL);
    EXPECT_EQ(Spr_GetStartProblem(),
              empty.string() + "libspr_p6.so: cannot open shared object file: No such file or directory");
    EXPECT_FALSE(Spr_IsLoaded());

    // An empty directory string returns to the default search, and a successful start clears the
    // earlier problem text.
    Spr_SetLibraryDirectory("");
    EXPECT_EQ(lib.Start(RGB565, "pentium2"), SPR_OK);
    EXPECT_EQ(Spr_GetStartProblem(), "");
    EXPECT_TRUE(Spr_IsLoaded());
    // After freeing, Spr_IsLoaded is false, even though the scope's destructor frees once more.
    Spr_FreeDll();
    Spr_FreeDll(); // twice is harmless
    EXPECT_FALSE(Spr_IsLoaded());
}

} // namespace
