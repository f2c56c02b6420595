#include "framework/debugstream.h"
#include "platform/gdi_text.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::DebugCapture;

TEST(DebugStream, HandsOverEachFinishedLineWithItsLineFeed) {
    DebugCapture capture;
    DebugOut << "abc";
    DebugOut.flush();
    EXPECT_TRUE(capture.Lines().empty()) << "flushing must not hand over a partial line";
    DebugOut << "\n";
    DebugOut << "one\ntwo\n";
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0], "abc\n");
    EXPECT_EQ(capture.Lines()[1], "one\n");
    EXPECT_EQ(capture.Lines()[2], "two\n");
}

TEST(DebugStream, LongLineIsCutAtTheBufferWithoutLosingCharacters) {
    DebugCapture capture;
    const std::string line(1500, 'x');
    DebugOut << line << "y\n";
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0].size(), 1023u);
    EXPECT_EQ(capture.Lines()[0] + capture.Lines()[1], line + "y\n");
}

TEST(DebugStream, LinesAroundTheBufferSizeKeepEveryCharacter) {
    // A line feed landing in the buffer's last byte still needs room for the terminator.
    for (std::size_t length : {1022u, 1023u, 1024u, 2046u, 2047u}) {
        DebugCapture capture;
        const std::string line(length, 'x');
        DebugOut << line << "\n";
        std::string joined;
        for (const auto& text : capture.Lines())
            joined += text;
        EXPECT_EQ(joined, line + "\n") << length;
        EXPECT_EQ(capture.Lines().back().back(), '\n') << length;
    }
}

// The text is converted piece by piece where it leaves: a UTF-8 character across the buffer's end
// goes whole into the next piece.
TEST(DebugStream, ALongLineIsCutBetweenCharacters) {
    for (std::size_t before : {1019u, 1020u, 1021u, 1022u, 1023u}) {
        DebugCapture capture;
        const std::string line = std::string(before, 'x') + "\u00e9\u20ac\U0001F600\u00e9 end\n";
        DebugOut << line;
        std::string joined;
        for (const auto& text : capture.Lines()) {
            EXPECT_TRUE(platform::IsUtf8(text)) << before << ": " << text.size();
            EXPECT_LE(text.size(), 1023u) << before;
            joined += text;
        }
        EXPECT_EQ(joined, line) << before;
        EXPECT_EQ(capture.Lines().size(), 2u) << before;
    }
}

// A line of the data texts' double-byte code page is cut between two of its characters too: a
// lead byte that the buffer's end would part from its trail goes into the next piece with it.
TEST(DebugStream, ALongLineOfADoubleByteCodePageIsCutBetweenCharacters) {
    platform::SetMessageCodePageSource([] { return platform::UINT(950); });
    // U+4E00 (its trail alone reads as '@'), U+4E2D and U+6587.
    const std::string characters = "\xA4\x40\xA4\xA4\xA4\xE5";
    for (std::size_t before : {1019u, 1020u, 1021u, 1022u, 1023u}) {
        DebugCapture capture;
        std::string line(before, 'x');
        for (int i = 0; i < 4; ++i)
            line += characters;
        line += " end\n";
        DebugOut << line;
        std::string joined, shown;
        for (const auto& text : capture.Lines()) {
            EXPECT_LE(text.size(), 1023u) << before;
            joined += text;
            shown += platform::MessageToUtf8(text); // as the system output converts each piece
        }
        EXPECT_EQ(joined, line) << before;
        EXPECT_EQ(shown, platform::CodePageToUtf8(950, line)) << before;
        EXPECT_EQ(shown.find("\uFFFD"), std::string::npos) << before;
        EXPECT_EQ(capture.Lines().size(), 2u) << before;
    }
    platform::SetMessageCodePageSource(nullptr);
}
