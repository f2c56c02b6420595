// The DirectX exceptions: their texts, codes and bases, and the result-name tables.
#include "framework/exceptions.h"

#include "platform/ddraw_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace Pelmar;

namespace {

struct TextCase {
    bool directInput;
    std::uint32_t code;
    const char* context;
    const char* expected;
};

// Each row is thrown through the matching thrower; the text must be "Direct Draw" or "Direct
// Input", the code's row name in parentheses, then the context and a newline. A code found in no
// row gives an empty text rather than a text with empty parentheses.
TEST(DirectXExceptionTest, TextNamesTheCodeWithTheLastMatchingRow) {
    const TextCase cases[] = {
        {false, 0x887601C2, "CDirectDrawSurface::Lock",
         "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n"},
        {false, 0x00000000, "Clear", "Direct Draw (DD_OK) : Clear\n"},
        {false, 0x80004005, "Blit", "Direct Draw (DDERR_GENERIC) : Blit\n"},
        {false, 0x80004001, "x", "Direct Draw (DDERR_UNSUPPORTED) : x\n"},
        {false, 0x88760836, "CDirect3D::Initialize",
         "Direct Draw (D3DERR_NOTINBEGINSTATEBLOCK) : CDirect3D::Initialize\n"},
        {false, 0x8876021C, "Blit", "Direct Draw (DDERR_WASSTILLDRAWING) : Blit\n"},
        {true, 0x80070005, "DXDispatch, keyboard handling",
         "Direct Input (DIERR_HANDLEEXISTS) : DXDispatch, keyboard handling\n"},
        {true, 0x80070002, "c", "Direct Input (DIERR_OBJECTNOTFOUND) : c\n"},
        {true, 0x80040205, "c", "Direct Input () : c\n"},
        {true, 0x8007001E, "c", "Direct Input (DIERR_INPUTLOST) : c\n"},
        {true, 0x80040208, "c", "Direct Input (DIERR_EFFECTPLAYING) : c\n"},
        // Codes in no table (the DirectDraw ones are not in the DirectInput table either).
        {false, 8, "c", ""},
        {true, 8, "c", ""},
        {true, 0x887601C2, "c", ""},
    };
    for (const TextCase& c : cases) {
        // The codes are written as unsigned hex and reinterpreted as the signed 32-bit values the
        // throwers take, so 0x887601C2 arrives as a negative number; m_HResult is compared against
        // that same signed value.
        const auto code = static_cast<std::int32_t>(c.code);
        SCOPED_TRACE(c.expected);
        try {
            if (c.directInput)
                ThrowDirectInputException(c.context, code);
            else
                ThrowDirectDrawException(c.context, code);
            // Reached only if the thrower returned, so every thrower must throw, even for codes
            // that no table names.
            FAIL() << "nothing thrown";
        } catch (const CDirectXException& e) {
            EXPECT_STREQ(e.what(), c.expected);
            EXPECT_EQ(e.m_HResult, code);
            // The dynamic type must be exactly one of the two subclasses, chosen by the thrower
            // rather than by the code's prefix.
            const bool isInput = dynamic_cast<const CDirectInputException*>(&e) != nullptr;
            const bool isDraw = dynamic_cast<const CDirectDrawException*>(&e) != nullptr;
            EXPECT_EQ(isInput, c.directInput);
            EXPECT_EQ(isDraw, !c.directInput);
        }
    }
}

// Throws with context "Ctx" and 0x80070057, catches through the Caught handler, and checks both
// the text and that the dynamic type is still Thrown; the catch-all turns an escape past Caught
// into a failure.
template <class Thrown, class Caught>
void ExpectCaughtAs(void (*p_Throw)(const char*, std::int32_t), const std::string& p_Text) {
    try {
        p_Throw("Ctx", static_cast<std::int32_t>(0x80070057));
        FAIL() << "nothing thrown";
    } catch (const Caught& e) {
        EXPECT_EQ(std::string(e.what()), p_Text);
        EXPECT_NE(dynamic_cast<const Thrown*>(&e), nullptr);
    } catch (...) {
        FAIL() << "not caught as the base";
    }
}

TEST(DirectXExceptionTest, EveryExceptionIsCaughtAsEachOfItsBases) {
    // The same code names DDERR_INVALIDPARAMS in the DirectDraw table and DIERR_INVALIDPARAM in
    // the DirectInput one, so each thrower searches only its own table.
    const std::string draw = "Direct Draw (DDERR_INVALIDPARAMS) : Ctx\n";
    ExpectCaughtAs<CDirectDrawException, CDirectDrawException>(ThrowDirectDrawException, draw);
    ExpectCaughtAs<CDirectDrawException, CDirectXException>(ThrowDirectDrawException, draw);
    ExpectCaughtAs<CDirectDrawException, CException>(ThrowDirectDrawException, draw);
    ExpectCaughtAs<CDirectDrawException, std::runtime_error>(ThrowDirectDrawException, draw);
    ExpectCaughtAs<CDirectDrawException, std::exception>(ThrowDirectDrawException, draw);

    const std::string input = "Direct Input (DIERR_INVALIDPARAM) : Ctx\n";
    ExpectCaughtAs<CDirectInputException, CDirectInputException>(ThrowDirectInputException, input);
    ExpectCaughtAs<CDirectInputException, CDirectXException>(ThrowDirectInputException, input);
    ExpectCaughtAs<CDirectInputException, CException>(ThrowDirectInputException, input);
    ExpectCaughtAs<CDirectInputException, std::exception>(ThrowDirectInputException, input);
}

TEST(DirectXExceptionTest, CopiesKeepTextAndCode) {
    // The constructor takes the text as given, so -5, which no table names, still keeps the
    // message unchanged.
    const CDirectDrawException original("message", -5);
    const CDirectDrawException copy(original);
    EXPECT_STREQ(copy.what(), "message");
    EXPECT_EQ(copy.m_HResult, -5);
    const CException plain("plain");
    const CException plainCopy = plain;
    EXPECT_STREQ(plainCopy.what(), "plain");
}

TEST(DirectXExceptionTest, TablesHaveTheirRowsInOrder) {
    const auto draw = platform::DirectDrawResultNames();
    ASSERT_EQ(draw.size(), 190u);
    EXPECT_STREQ(draw[0].name, "DD_OK");
    EXPECT_EQ(draw[0].code, 0);
    // A false second member from insert means a repeated code, so every row of the DirectDraw
    // table must hold a distinct code.
    std::set<std::int32_t> codes;
    for (const auto& row : draw)
        EXPECT_TRUE(codes.insert(row.code).second) << row.name << " repeats a code";
    // DDERR_ names in alphabetical order, then D3DERR_ names by increasing code.
    const auto firstD3D = std::find_if(draw.begin(), draw.end(), [](const platform::ResultName& r) {
        return std::string(r.name).starts_with("D3DERR_");
    });
    // Row 0 is DD_OK, rows 1 to 110 are DDERR_ names, and rows 111 to 189 are D3DERR_ names.
    ASSERT_EQ(firstD3D - draw.begin(), 111);
    EXPECT_TRUE(std::is_sorted(draw.begin() + 1, firstD3D, [](const auto& a, const auto& b) {
        return std::string(a.name) < std::string(b.name);
    }));
    EXPECT_TRUE(std::is_sorted(firstD3D, draw.end(), [](const auto& a, const auto& b) {
        // Compared as unsigned so that codes with the top bit set sort by their hex value rather
        // than as negatives.
        return static_cast<std::uint32_t>(a.code) < static_cast<std::uint32_t>(b.code);
    }));
    EXPECT_EQ(platform::DDERR_SURFACELOST, static_cast<std::int32_t>(0x887601C2));

    const auto input = platform::DirectInputResultNames();
    ASSERT_EQ(input.size(), 30u);
    // A row may carry an empty name, which is printed as empty parentheses.
    EXPECT_STREQ(input[26].name, "");
    EXPECT_STREQ(input[29].name, "DIERR_EFFECTPLAYING");
}

} // namespace
