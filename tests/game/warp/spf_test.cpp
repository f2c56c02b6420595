// Transition sprite banks: which banks a view change opens, and their frames drawn over the
// working surface.
#include "framework/ddwindow.h"
#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/display.h"
#include "game/kernel/kernel_testing.h"
#include "game/sprite/kelspr.h"
#include "platform/cpu.h"
#include "platform/ddraw.h"
#include "platform/ddraw_testing.h"
#include "tests/game/kernel/kernel_fixture.h"
#include "tools/writers/scenario_writer.h"
#include "tools/writers/sprite_writer.h"
#include "game/warp/spf.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00;

// Builds a 4 by 4 picture of one colour, so 16 pixels, placed at (p_X, p_Y). A picture at (10, 20)
// covers x 10..13 and y 20..23, which takes in the probe point (11, 21) that DrawFrame reads.
tools::SprPicture Solid(int p_X, int p_Y, std::uint32_t p_Colour) {
    tools::SprPicture picture;
    picture.Width = picture.Height = 4;
    picture.X = p_X;
    picture.Y = p_Y;
    picture.Pixels.assign(16, p_Colour);
    return picture;
}

class SpfTest : public KernelTest {
protected:
    // The display must be initialised before the name tables and banks are set up, because
    // DrawFrame later draws on its working surface. The CPU profile is found by name, and if no
    // profile is called "pentium2" no override is set.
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
        for (const auto& p : platform::CpuProfiles())
            if (std::string(p.name) == "pentium2") platform::SetCpuOverride(p.answers);

        // Section 0 holds the three character names the tests look up by name. DefName_Release
        // drops any earlier table before LoadDefNames reads the new file. KelAnim_Reset clears
        // recorded states, so no character starts hidden.
        tools::DefNamesWriter names;
        names.Section(0).Name("KABIR").Name("CACHE").Name("ABSENT");
        names.Section(1).Name("CMP_CLEF").Section(2).Name("SUJ_BONJOUR").Section(3).Name("VUE");
        names.Section(4).Name("Z_AUCUNE");
        tree->Write("scenar/defnames.con", names.End().Text());
        DefName_Release();
        LoadDefNames();
        KelAnim_Reset();

        // Three characters are chained through next, each with its two-letter prefix. The bank
        // files written below are the prefix followed by departure 012 and arrival 007, for
        // example "kb" gives kb012007.spr.
        const char* const persos[][2] = {{"KABIR", "kb"}, {"CACHE", "ca"}, {"ABSENT", "ab"}};
        for (std::size_t i = 0; i < 3; ++i) {
            std::strcpy(m_Persos[i].nom_defname, persos[i][0]);
            std::strcpy(m_Persos[i].prefixe, persos[i][1]);
            m_Persos[i].next = i + 1 < 3 ? &m_Persos[i + 1] : nullptr;
        }
        // The global character list is saved here so TearDown can put it back. Otherwise it would
        // keep pointing at this fixture's members after the fixture is gone.
        m_SavedPersos = wam_game.persos;
        wam_game.persos = &m_Persos[0];

        // View 12: a destination to 7 without characters, one to 9, then one to 7 with them.
        m_Depart.id = 12;
        m_Arrivee.id = 7;
        m_Destinations[0].vue = 7;
        m_Destinations[1].vue = 9;
        m_Destinations[2].vue = 7;
        m_Depart.destinations = &m_Destinations[0];
        m_Destinations[0].next = &m_Destinations[1];
        m_Destinations[1].next = &m_Destinations[2];
        // Only the destination to 9 carries m_Other. The tests expect only the later destination
        // to 7 to matter, so KABIR's entry here opens nothing.
        m_Destinations[1].id_spfs = &m_Other;
        std::strcpy(m_Other.nom_perso, "KABIR");
        m_Destinations[2].id_spfs = &m_Ids[0];
        for (std::size_t i = 0; i < 3; ++i) {
            std::strcpy(m_Ids[i].nom_perso, persos[i][0]);
            m_Ids[i].next = i + 1 < 3 ? &m_Ids[i + 1] : nullptr;
        }
        // Only KABIR's and CACHE's banks exist: kb has two sprites and ca has one. ABSENT's bank
        // is never written, so loading it fails and is logged.
        WriteBank("kb012007.spr", {Solid(10, 20, Red), Solid(30, 40, Green)});
        WriteBank("ca012007.spr", {Solid(50, 50, Red)});
    }

    // Banks are closed before the sprite library. The surface is unlocked only if it is still
    // locked, which covers a test that stopped between DrawFrame's lock and unlock.
    void TearDown() override {
        KelSpf_MainClose();
        KelSpr_MainClose();
        wam_game.persos = m_SavedPersos;
        if (KelDisplay_IsLocked()) KelDisplay_UnlockSurface();
        KelDisplay_MainClose();
        platform::ResetDirectDrawStandIn();
        platform::SetCpuOverride(std::nullopt);
        DefName_Release();
        KernelTest::TearDown();
    }

    // The game path uses backslashes. They are turned into slashes before the file is written into
    // the test tree.
    void WriteBank(const std::string& p_Name, const std::vector<tools::SprPicture>& p_Pictures) {
        std::string path = KelFile_GetSpfPath(p_Name.c_str()).c_str();
        std::replace(path.begin(), path.end(), '\\', '/');
        const std::vector<std::uint8_t> bytes = tools::WriteSpriteFile(p_Pictures);
        tree->Write(path, std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::string> Banks() const {
        std::vector<std::string> banks;
        for (const CString& bank : KelSpf_GetBanks())
            banks.emplace_back(bank.c_str());
        return banks;
    }

    // Draws frame p_Frame on a cleared working surface; the pixels at the two stored positions.
    std::pair<std::uint32_t, std::uint32_t> DrawFrame(std::int32_t p_Frame) {
        // The surface is locked before its pixels are touched. Pitch is used as a count of 32-bit
        // pixels per row, so row y starts at y * pitch and only the first m_Width pixels of each
        // row are cleared.
        KelDisplay_LockSurface();
        CBitmap* surface = KelDisplay_GetWorkingSurface();
        for (std::uint32_t y = 0; y < surface->m_Height; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(surface->m_Pixels) + y * surface->m_Pitch,
                        surface->m_Width, 0u);
        KelSpf_Aff(p_Frame);
        const auto* px = reinterpret_cast<const std::uint32_t*>(surface->m_Pixels);
        // The alpha byte is masked off both probes. The first probe is pixel (11, 21), inside a
        // picture at (10, 20); the second is (31, 41), inside a picture at (30, 40).
        const std::pair<std::uint32_t, std::uint32_t> result{px[21 * surface->m_Pitch + 11] & 0xFFFFFF,
                                                             px[41 * surface->m_Pitch + 31] & 0xFFFFFF};
        KelDisplay_UnlockSurface();
        return result;
    }

    // These are the fixture's own characters, views, destinations and id lists. They are linked to
    // one another by pointer in SetUp and handed to the code under test.
    wam_perso m_Persos[3];
    wam_perso* m_SavedPersos = nullptr;
    wam_vue m_Depart, m_Arrivee;
    wam_destination m_Destinations[3];
    wam_id_spf m_Ids[3], m_Other;
};

TEST_F(SpfTest, TheLaterDestinationOpensTheBanksOfItsVisibleCharacters) {
    // State 0 hides CACHE, so only KABIR's bank opens. ABSENT has no file, so its failed load is
    // logged instead.
    KelAnim_SetState(DefName_GetIdName(DefName_SectionPersonnages, "CACHE"), 0, KelAnim_Perso);
    KelSpr_InitSpf(&m_Depart, &m_Arrivee);
    EXPECT_EQ(Banks(), (std::vector<std::string>{"spf\\SPF640\\hoggar\\kb012007.spr"}));
    const std::string log = LogText();
    EXPECT_EQ(log.find("ca012007"), std::string::npos) << "a hidden character's bank is not opened";
    EXPECT_NE(log.find("KelSpr_InitSpf() : pb lors du chargement du spf spf\\SPF640\\hoggar\\ab012007.spr."),
              std::string::npos);

    // Once the character shows again, the next change opens its bank too, after closing the others.
    KelAnim_SetState(DefName_GetIdName(DefName_SectionPersonnages, "CACHE"), 1, KelAnim_Perso);
    // The first change left KABIR's bank open, so this second call logs that one bank was not
    // cleared before reopening both.
    KelSpr_InitSpf(&m_Depart, &m_Arrivee);
    EXPECT_NE(LogText().find("KelSpr_InitSpf() 1 spf not cleared"), std::string::npos);
    EXPECT_EQ(Banks(), (std::vector<std::string>{"spf\\SPF640\\hoggar\\kb012007.spr",
                                                 "spf\\SPF640\\hoggar\\ca012007.spr"}));
    KelSpf_Clear();
    EXPECT_TRUE(Banks().empty());
    EXPECT_FALSE(KelSpr_IsValid("spf\\SPF640\\hoggar\\kb012007.spr", 0)) << "the bank is closed";
}

TEST_F(SpfTest, NoDestinationWithCharactersOpensNothing) {
    // With no id list on the later destination to 7, nothing opens. The earlier destination to 7
    // has no list either.
    m_Destinations[2].id_spfs = nullptr;
    KelSpr_InitSpf(&m_Depart, &m_Arrivee);
    EXPECT_TRUE(Banks().empty());
}

TEST_F(SpfTest, EachFrameDrawsThatSpriteAtItsStoredPlaceAndAFramePastTheBankIsRefused) {
    // Cutting the list after CACHE leaves two banks. Frame 1 then finds kb's second sprite but no
    // second sprite in ca, which is logged. Frame 2 finds a sprite in neither bank, so both probes
    // stay cleared.
    m_Ids[1].next = nullptr; // KABIR and CACHE
    KelSpr_InitSpf(&m_Depart, &m_Arrivee);
    ASSERT_EQ(Banks().size(), 2u);
    EXPECT_EQ(DrawFrame(0), std::make_pair(Red & 0xFFFFFF, 0u));
    EXPECT_EQ(DrawFrame(1), std::make_pair(0u, Green & 0xFFFFFF));
    EXPECT_NE(LogText().find("KelSpr_Aff() : no de sprite incorrect."), std::string::npos)
        << "CACHE's bank holds one sprite";
    EXPECT_EQ(DrawFrame(2), std::make_pair(0u, 0u));
}

} // namespace
