// The shared bounded byte reader and line cursor: values, ends, and reads that would pass the end.
#include "framework/bytereader.h"
#include "framework/linecursor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One U8, a little-endian U16 and U32, then the bytes of 1.0f (0x3F800000): 11 bytes in all, so
// the sequential reads end with nothing left.
constexpr std::array<std::uint8_t, 11> kBytes{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12,
                                               0x00, 0x00, 0x80, 0x3F};

TEST(ByteReader, ReadsLittleEndianValuesInOrder) {
    CByteReader reader(kBytes);
    EXPECT_EQ(reader.U8(), 0x01);
    EXPECT_EQ(reader.U16(), 0x1234);
    EXPECT_EQ(reader.U32(), 0x12345678u);
    EXPECT_EQ(reader.Position(), 7u);
    EXPECT_EQ(reader.F32(), 1.0f);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.Failed());

    // These bytes read as a signed 32-bit value give -2.
    const std::uint8_t minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF};
    CByteReader negative(minusTwo, sizeof minusTwo);
    EXPECT_EQ(negative.I32(), -2);
}

TEST(ByteReader, FixedOffsetReadsLeaveThePosition) {
    CByteReader reader(kBytes);
    EXPECT_EQ(reader.U32At(3), 0x12345678u);
    EXPECT_EQ(reader.U16At(1), 0x1234);
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_EQ(reader.U32At(7), 0x3F800000u); // the last four bytes
    EXPECT_FALSE(reader.Failed());
}

// Each read that would pass the end: zero or nothing, the position kept, the reader failed, and
// the mark kept by later reads that fit.
TEST(ByteReader, AReadPastTheEndFailsAndKeepsThePosition) {
    struct Case {
        const char* name;
        bool (*read)(CByteReader&); // true when the read gave the failed result
    };
    // Each lambda returns true when its read gave the failed result. The U8 case skips to the very
    // end, then seeks back one byte so the shared position check still holds. U32At gets an offset
    // whose end would overflow size_t.
    const Case cases[] = {
        {"U8 after a skip", [](CByteReader& r) { return r.Skip(1) && r.U8() == 0 && r.Seek(r.Size() - 1); }},
        {"U16", [](CByteReader& r) { return r.U16() == 0; }},
        {"U32", [](CByteReader& r) { return r.U32() == 0; }},
        {"F32", [](CByteReader& r) { return r.F32() == 0.0f; }},
        {"U16At", [](CByteReader& r) { return r.U16At(r.Size() - 1) == 0; }},
        {"U32At beyond", [](CByteReader& r) { return r.U32At(~std::size_t{0} - 1) == 0; }},
        {"Skip", [](CByteReader& r) { return !r.Skip(2); }},
        {"Seek", [](CByteReader& r) { return !r.Seek(r.Size() + 1); }},
        {"Span", [](CByteReader& r) { return r.Span(2).empty(); }},
        {"Bytes", [](CByteReader& r) {
             std::uint8_t out[2] = {0xAA, 0xAA};
             return !r.Bytes(out, 2) && out[0] == 0xAA && out[1] == 0xAA;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteReader reader(kBytes);
        // Each case starts one byte before the end, so a 1-byte read fits and every wider one does
        // not.
        ASSERT_TRUE(reader.Seek(kBytes.size() - 1));
        EXPECT_TRUE(c.read(reader));
        EXPECT_TRUE(reader.Failed());
        EXPECT_EQ(reader.Position(), kBytes.size() - 1);
        // The failure is sticky: the last byte still reads as 0x3F afterwards, but Failed stays
        // true.
        EXPECT_EQ(reader.U8(), 0x3F); // still reads what fits
        EXPECT_TRUE(reader.Failed());
    }
}

TEST(ByteReader, SpansAndCopiesStayInsideTheBytes) {
    CByteReader reader(kBytes);
    ASSERT_TRUE(reader.Skip(3));
    const std::span<const std::uint8_t> span = reader.Span(4);
    ASSERT_EQ(span.size(), 4u);
    // The span points into kBytes itself rather than at a copy.
    EXPECT_EQ(span.data(), kBytes.data() + 3);
    std::uint8_t out[4] = {};
    EXPECT_TRUE(reader.Bytes(out, 4));
    EXPECT_EQ(out[3], 0x3F);
    // A zero-length span at the end is empty and does not fail the reader.
    EXPECT_TRUE(reader.Span(0).empty());
    EXPECT_FALSE(reader.Failed());

    // A default reader has no bytes, so its first read gives 0 and fails.
    CByteReader empty;
    EXPECT_EQ(empty.U8(), 0);
    EXPECT_TRUE(empty.Failed());
}

// Collects every line under one rule. It checks that LineNumber counts from 1 with each line, and
// that after the end Next returns false, clears its output and leaves AtEnd true.
std::vector<std::string> Lines(std::string_view p_Text, CLineCursor::Ends p_Ends) {
    CLineCursor cursor(p_Text, p_Ends);
    std::vector<std::string> lines;
    for (std::string_view line; cursor.Next(line);) {
        lines.emplace_back(line);
        EXPECT_EQ(cursor.LineNumber(), lines.size());
    }
    std::string_view after = "x";
    EXPECT_FALSE(cursor.Next(after));
    EXPECT_TRUE(after.empty());
    EXPECT_TRUE(cursor.AtEnd());
    return lines;
}

// A text and its lines under each rule.
struct LinesCase {
    const char* text;
    std::vector<std::string> lfOrCrLf;
    std::vector<std::string> loneCr;
};

TEST(LineCursor, SplitsByEachRule) {
    // A final line end adds no empty line. LfOrCrLf keeps a lone CR inside the line. LoneCr ends a
    // line at CR, at LF or at CRLF, but LF followed by CR counts as two ends, so a, LF, CR, b
    // gives a, an empty line, then b.
    const LinesCase cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\n", {"a"}, {"a"}},
        {"a\nb", {"a", "b"}, {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"\n\n", {"", ""}, {"", ""}},
        {"a\rb\n", {"a\rb"}, {"a", "b"}},
        {"a\r", {"a"}, {"a"}},
        {"a\r\r\n", {"a\r"}, {"a", ""}},
        {"a\n\rb", {"a", "\rb"}, {"a", "", "b"}},
        {"\r\n", {""}, {""}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(Lines(c.text, CLineCursor::Ends::LfOrCrLf), c.lfOrCrLf);
        EXPECT_EQ(Lines(c.text, CLineCursor::Ends::LoneCr), c.loneCr);
    }
}

} // namespace
