#include "framework/debugstream.h"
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
