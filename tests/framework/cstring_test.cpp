// CString: tokenizer, line readers, comparisons, editing and numeric conversions.
#include "framework/cstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Takes the text by value, so tokens come from a copy whose cursor starts where the argument's
// was; calls past the last token yield empty strings.
std::vector<std::string> Tokens(CString p_Text, int p_Count) {
    std::vector<std::string> tokens;
    for (int i = 0; i < p_Count; ++i)
        tokens.push_back(p_Text.NextToken());
    return tokens;
}

// Converts through c_str, so each line is cut at its first zero byte.
std::vector<std::string> ReadLines(CString p_Text, int p_Count) {
    std::vector<std::string> lines;
    for (int i = 0; i < p_Count; ++i)
        lines.push_back(p_Text.ReadLine().c_str());
    return lines;
}

// Keeps Length bytes of each line, so embedded CR and zero bytes survive into the comparison.
std::vector<std::string> GetLines(CString p_Text, int p_Count) {
    std::vector<std::string> lines;
    CString line;
    for (int i = 0; i < p_Count; ++i) {
        p_Text.GetLine(line);
        lines.emplace_back(line.c_str(), line.Length());
    }
    return lines;
}

// The rest of the text from the cursor, as GetLine sees it up to the next line end.
std::string Rest(CString& p_Text) {
    CString line;
    p_Text.GetLine(line);
    return line.c_str();
}

} // namespace

TEST(CStringTokenizer, SplitsOnTheEightSeparatorsOnly) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // The separators exercised are space, tab, CR, LF, ';', ',', '(' and ')'. '=', ':', '.',
    // control bytes and high bytes stay inside tokens, and a run of separators never yields an
    // empty token.
    const Case cases[] = {
        {"  KEY\t= 12 ;x", {"KEY", "=", "12", "x", "", ""}},
        {"f(1,2)", {"f", "1", "2", "", ""}},
        {"a\r\nb\nc", {"a", "b", "c", ""}},
        {"x=y:z.w", {"x=y:z.w", ""}},
        {"\x01\xff-", {"\x01\xff-", ""}},
        {"", {"", ""}},
        {" ;(),\t", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(CString(c.text), static_cast<int>(c.tokens.size())), c.tokens) << c.text;
    }
    // A zero byte is not a separator either, so the first token is three bytes long.
    std::string withZero("a\0b c", 5);
    EXPECT_EQ(Tokens(CString(withZero), 2), (std::vector<std::string>{std::string("a\0b", 3), "c"}));
}

TEST(CStringTokenizer, EndOfTextTurnsTrueOnceTheLastTokenIsRead) {
    CString text("  KEY\t= 12 ;x");
    for (const char* expected : {"KEY", "=", "12"}) {
        EXPECT_FALSE(text.EndOfText());
        EXPECT_EQ(text.NextToken(), expected);
    }
    EXPECT_EQ(text.NextToken(), "x");
    EXPECT_TRUE(text.EndOfText());

    // Trailing separators are not skipped in advance.
    CString trailing("x ");
    // NextToken consumes only the one separator after the token: one trailing blank leaves the
    // cursor at the end, two leave it one short.
    trailing.NextToken();
    EXPECT_TRUE(trailing.EndOfText());
    CString twoTrailing("x  ");
    twoTrailing.NextToken();
    EXPECT_FALSE(twoTrailing.EndOfText());
}

TEST(CStringTokenizer, NextTokenConsumesTheSeparatorSkipTokenLeavesIt) {
    CString next("a,b");
    EXPECT_EQ(next.NextToken(), "a");
    EXPECT_EQ(Rest(next), "b");

    CString skip("a,b");
    skip.SkipToken();
    EXPECT_EQ(Rest(skip), ",b");

    CString leading("  (ab) c");
    // SkipToken first skips the leading blanks and '(', then stops on the ')' that ends the token
    // without consuming it.
    leading.SkipToken();
    EXPECT_EQ(Rest(leading), ") c");
}

TEST(CStringTokenizer, ExtractionOperators) {
    CString text("name 12 -3.5 word");
    CString name("old");
    int number = 99;
    float real = 0.0f;
    text >> name >> number >> real;
    EXPECT_EQ(name, "name");
    EXPECT_EQ(number, 12);
    EXPECT_FLOAT_EQ(real, -3.5f);

    text >> number; // 'word' is not a number
    EXPECT_EQ(number, 0);
    // At the end of the text every extraction resets its target to 0 or to empty rather than
    // keeping the old value.
    number = 7;
    real = 7.0f;
    text >> number >> real >> name; // at the end of the text
    EXPECT_EQ(number, 0);
    EXPECT_EQ(real, 0.0f);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(text.EndOfText());

    // The extracted string starts at cursor 0 of its own.
    CString source("first second");
    CString token;
    source >> token;
    EXPECT_EQ(token.NextToken(), "first");

    // A value beyond float's range narrows to infinity instead of being undefined.
    CString huge("1e300 -1e300");
    huge >> real;
    EXPECT_TRUE(std::isinf(real) && real > 0);
    huge >> real;
    EXPECT_TRUE(std::isinf(real) && real < 0);
    // The largest float as printed with eight digits reads back as itself, not as infinity.
    CString largest("3.4028235e38 -3.4028235e38 3.40282357e38");
    largest >> real;
    EXPECT_EQ(real, std::numeric_limits<float>::max());
    largest >> real;
    EXPECT_EQ(real, -std::numeric_limits<float>::max());
    largest >> real;
    EXPECT_TRUE(std::isinf(real) && real > 0);
}

TEST(CStringLines, ReadLineSkipsSeparatorsAndEmptyLines) {
    // Leading separators on a line are dropped, like the '(' here, but separators inside the line
    // are kept; once the text is used up, ReadLine gives empty.
    EXPECT_EQ(ReadLines(CString("\r\n\r\n  (x y)\r\nz"), 3), (std::vector<std::string>{"x y)", "z", ""}));
    EXPECT_EQ(ReadLines(CString("a b\rc\n\nd;e"), 4), (std::vector<std::string>{"a b", "c", "d;e", ""}));
    EXPECT_EQ(ReadLines(CString(""), 1), (std::vector<std::string>{""}));

    CString text("line one\r\nline two");
    CString out("previous");
    text.ReadLine(out);
    EXPECT_EQ(out, "line one");
    EXPECT_EQ(out.NextToken(), "line"); // out's own cursor restarts at 0

    // Only the byte that ends the line is taken: after a CR LF the LF is still to be read.
    CString crLf("a\r\n");
    EXPECT_EQ(crLf.ReadLine(), "a");
    EXPECT_FALSE(crLf.EndOfText());
    EXPECT_EQ(crLf.ReadLine(), "");
    EXPECT_TRUE(crLf.EndOfText());
}

TEST(CStringLines, GetLineKeepsCrLfEmptyLinesAndDropsBareLfOnes) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF ends a line and keeps the blank line between two of them, while blank lines of bare
    // LFs disappear; reading past the end gives an empty line.
    const Case cases[] = {
        {"a\r\n\r\nb", {"a", "", "b", ""}},
        {"a\n\nb", {"a", "b", ""}},
        {"a\r", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rxb\n", {"axb", ""}},                // a CR takes the next byte in its place
        {"a\r\rb\n", {std::string("a\rb"), ""}}, // a second CR stays in the line
        {"  lead\t(x)\n", {"  lead\t(x)", ""}},  // blanks and separators are kept
        {"\n\n\nz", {"z", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetLines(CString(c.text), static_cast<int>(c.lines.size())), c.lines) << c.text;
    }
}

TEST(CStringCompare, EqualityStopsAtZeroInequalityComparesEveryByte) {
    CString a(std::string("ab\0x", 4));
    CString b(std::string("ab\0y", 4));
    CString c(std::string("ab", 2));
    // == compares up to the first zero byte while != compares every stored byte, so a and b, and a
    // and c, are both equal and unequal.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == c);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_FALSE(CString("abc") != "abc");
    EXPECT_FALSE("abc" != CString("abc"));
    EXPECT_TRUE(CString("abc") != "abd");
    EXPECT_TRUE(CString("abc") == CString("abc"));
    EXPECT_FALSE(CString("abc") == CString("abC"));
}

TEST(CStringCompare, LessIsUnsignedBytewiseShorterFirst) {
    struct Case {
        std::string left, right;
        bool less;
    };
    // Bytes compare as unsigned, so 0xE9 sorts after 'z'. On a common prefix the shorter string is
    // less, even when the longer one only adds a zero byte.
    const Case cases[] = {
        {"abc", "abd", true},
        {"abd", "abc", false},
        {"ab", "abc", true},
        {"abc", "ab", false},
        {"", "a", true},
        {"a", "a", false},
        {"z", "\xe9", true},
        {"\xe9", "z", false},
        {std::string("a\0b", 3), "a", false},
        {"a", std::string("a\0", 2), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.left) < CString(c.right), c.less) << c.left << " < " << c.right;
    }
    // The map orders by the same operator, which puts 0xC0 last.
    std::map<CString, int> sorted{{"b", 2}, {"\xc0", 3}, {"a", 1}};
    EXPECT_EQ(sorted.begin()->second, 1);
    EXPECT_EQ(sorted.rbegin()->second, 3);
}

TEST(CStringValue, ConstructionConcatenationAndCursorCopies) {
    EXPECT_EQ(CString(-7), "-7");
    EXPECT_EQ(CString(0), "0");
    EXPECT_EQ(CString(4294967295u), "-1"); // formatted as a signed 32-bit number
    EXPECT_EQ(CString(static_cast<unsigned short>(65535)), "65535");
    EXPECT_EQ(CString(static_cast<long>(INT_MIN)), "-2147483648");

    CString sum = CString("ab") + CString("cd") + 'e';
    EXPECT_EQ(sum, "abcde");
    EXPECT_EQ("x" + CString("y"), "xy");
    sum += 'f';
    EXPECT_EQ(sum, "abcdef");
    EXPECT_EQ(sum.Length(), 6);

    // Assignment and copies carry the cursor; new strings start at 0.
    CString text("one two three");
    text.NextToken();
    CString copy(text);
    EXPECT_EQ(copy.NextToken(), "two");
    CString assigned;
    assigned = text;
    EXPECT_EQ(assigned.NextToken(), "two");
    // Results of +, Mid and WithoutDigits are new strings whose cursor starts at 0.
    EXPECT_EQ((text + CString("")).NextToken(), "one");
    EXPECT_EQ(text.Mid(0, 3).NextToken(), "one");
    EXPECT_EQ(text.WithoutDigits().NextToken(), "one");
    EXPECT_EQ(text.NextToken(), "two"); // the copies' reads did not move the original

    CString self("abc");
    self.NextToken();
    // Self-assignment keeps both the text and the cursor, which was already at the end.
    self = *&self;
    EXPECT_EQ(self, "abc");
    EXPECT_TRUE(self.EndOfText());
}

TEST(CStringAccess, IndexClampsAndWritesStayPrivate) {
    CString text("abc");
    // Indexes clamp into the string: past the end gives the last byte, and a negative index gives
    // the first.
    EXPECT_EQ(text[10], 'c');
    EXPECT_EQ(text[-1], 'a');
    EXPECT_EQ(text[1], 'b');

    CString copy(text);
    copy[0] = 'X';
    EXPECT_EQ(copy, "Xbc");
    EXPECT_EQ(text, "abc");

    // A write through the empty string's reference changes no other string.
    CString empty, other;
    empty[0] = 'Q';
    EXPECT_STREQ(other.c_str(), "");
    EXPECT_STREQ(empty.c_str(), "");
    // Any index into the empty string reads the terminator.
    EXPECT_EQ(empty[5], '\0');
    EXPECT_NE(CString().c_str(), nullptr);
}

TEST(CStringAccess, CopyToIsBoundedAndStopsAtZero) {
    char small[4] = {'#', '#', '#', '#'};
    // CopyTo returns the bytes written including the terminator; with room for 4 it writes "abc"
    // plus the zero.
    EXPECT_EQ(CString("abcdef").CopyTo(small), 4);
    EXPECT_STREQ(small, "abc");

    char big[16];
    // It stops at an embedded zero after writing 3 bytes, and with a size of 0 it writes nothing
    // and returns 0.
    EXPECT_EQ(CString(std::string("ab\0cd", 5)).CopyTo(big), 3);
    EXPECT_STREQ(big, "ab");
    EXPECT_EQ(CString("").CopyTo(big, sizeof big), 1);
    EXPECT_STREQ(big, "");
    EXPECT_EQ(CString("x").CopyTo(big, 0), 0);
}

TEST(CStringEdit, SetLengthAndErase) {
    CString text("abcdef");
    text.NextToken(); // cursor at the end, 6
    // Shrinking below the cursor pulls the cursor to the new end.
    text.SetLength(3);
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(text.EndOfText());
    // Growing to 5 adds bytes that begin with a zero, so == (which stops there) still matches
    // "abc" while != sees the extra length.
    text.SetLength(5);
    EXPECT_EQ(text.Length(), 5);
    EXPECT_TRUE(text != CString("abc"));
    EXPECT_TRUE(text == CString("abc"));
    // A negative length empties the string.
    text.SetLength(-4);
    EXPECT_TRUE(text.IsEmpty());

    struct Case {
        const char* text;
        int position;
        unsigned count;
        const char* result;
    };
    // A count of all ones, or any count past the end, erases to the end; a position at or past the
    // end, or a negative one, changes nothing.
    const Case cases[] = {
        {"abcd", 1, static_cast<unsigned>(-1), "a"},
        {"abcd", 1, 2, "ad"},
        {"abcd", 0, 4, ""},
        {"abcd", 4, 1, "abcd"},
        {"abcd", -1, 1, "abcd"},
        {"abcd", 3, 100, "abc"},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        s.Erase(c.position, c.count);
        EXPECT_EQ(s, c.result) << c.text << " " << c.position << " " << c.count;
    }

    // The cursor moves to the last character, not to the end.
    CString cursor("ab cd");
    // Erase leaves the cursor on the last remaining character, here 0 of "a". This happens even
    // when the text is unchanged, as in atEnd, where it moves from 2 to 1.
    cursor.NextToken(); // cursor 3
    cursor.Erase(1, static_cast<unsigned>(-1));
    EXPECT_FALSE(cursor.EndOfText());
    EXPECT_EQ(Rest(cursor), "a");
    CString atEnd("ab");
    atEnd.NextToken();
    atEnd.Erase(5, 1); // unchanged text, cursor still pulled back
    EXPECT_EQ(Rest(atEnd), "b");
}

TEST(CStringEdit, CaseAndFiltersTouchAsciiOnly) {
    // Only ASCII letters change case, so 0xC9 and 0xE9 pass through; the filters likewise count
    // only ASCII digits and letters, so 0xE9 is neither.
    CString mixed("Abc-\xc9\xe9 Z9");
    EXPECT_EQ(CString(mixed).ToLower(), "abc-\xc9\xe9 z9");
    EXPECT_EQ(CString(mixed).ToUpper(), "ABC-\xc9\xe9 Z9");
    CString sample("a1(B2)\xe9"
                   "3");
    EXPECT_EQ(sample.WithoutDigits(), "a(B)\xe9");
    EXPECT_EQ(sample.WithoutLetters(), "1(2)\xe9"
                                       "3");
    EXPECT_EQ(sample.DigitsOnly(), "123");
    EXPECT_EQ(sample.LettersOnly(), "aB");
}

TEST(CStringSearch, MidNeverClamps) {
    struct Case {
        int start, count;
        const char* result;
    };
    // Any range not wholly inside the string gives empty instead of the part that fits: start 2
    // with count 10 is empty, not "c".
    const Case cases[] = {{0, 3, "abc"}, {1, 2, "bc"}, {2, 10, ""}, {0, 0, ""},
                          {-1, 2, ""},   {3, 1, ""},   {2, 1, "c"}, {1, INT_MAX, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CString("abc").Mid(c.start, c.count), c.result) << c.start << "," << c.count;
    }
}

TEST(CStringSearch, FindOneOfForwardAndBackward) {
    CString path("d:\\a\\b.c");
    struct Case {
        const char* set;
        int start, forward, backward;
    };
    // path holds d, :, \, a, \, b, ., c at indexes 0 to 7. Both searches include the start index.
    // A negative or out-of-range start makes the forward search fail and makes the backward one
    // begin at the last byte.
    const Case cases[] = {
        {"\\", 0, 2, -1}, {"\\", 3, 4, 2},    {"\\", 100, -1, 4}, {"\\", -1, -1, 4},
        {".:", 0, 1, -1}, {"xyz", 0, -1, -1}, {"", 0, -1, -1},    {"c", 7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path.FindOneOf(CString(c.set), c.start), c.forward) << c.set << " " << c.start;
        EXPECT_EQ(path.ReverseFindOneOf(CString(c.set), c.start), c.backward) << c.set << " " << c.start;
    }
    CString zero(std::string("ab\0c", 4));
    // A zero byte can be searched for like any other byte.
    EXPECT_EQ(zero.FindOneOf(CString(std::string("\0", 1)), 0), 2);
    EXPECT_EQ(CString("").ReverseFindOneOf(CString("a"), 0), -1);
}

TEST(CStringNumbers, ToIntFollowsAtoiAndSaturates) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading whitespace and one sign are accepted and parsing stops at the first non-digit. A
    // hexadecimal prefix reads as 0, and values beyond the int range saturate at INT_MAX or
    // INT_MIN.
    const Case cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  \t\n-42", -42},
        {"+7", 7},
        {"- 7", 0},
        {"--7", 0},
        {"0x1A", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
        {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.text).ToInt(), c.value) << c.text;
}

TEST(CStringNumbers, ToFloatFollowsAtofInAnyLocale) {
    // A comma-decimal locale must not change the result; skip silently when none is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name setlocale returns can be overwritten by the next call, so it is copied before the
    // locale changes; a null result falls back to "C".
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    struct Case {
        const char* text;
        double value;
    };
    // The decimal point is always '.', so "1,5" reads as 1. Hexadecimal and hex-float forms parse,
    // underflow gives 0, and a lone "." or "0x" gives 0.
    const Case cases[] = {
        {"1.5", 1.5},   {"  -2.25xyz", -2.25}, {"abc", 0.0},   {"", 0.0},     {"+.5", 0.5},
        {"3e2", 300.0}, {"1,5", 1.0},          {"0x10", 16.0}, {"0x", 0.0},   {"-0x1p-2", -0.25},
        {"+-1", 0.0},   {"1e-400", 0.0},       {".", 0.0},     {"12.", 12.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.text).ToFloat(), c.value) << c.text;
    // Overflow returns plus or minus HUGE_VAL, and "inf" and "nan" are recognised.
    EXPECT_EQ(CString("1e400").ToFloat(), HUGE_VAL);
    EXPECT_EQ(CString("-1e400").ToFloat(), -HUGE_VAL);
    EXPECT_EQ(CString("inf").ToFloat(), HUGE_VAL);
    EXPECT_TRUE(std::isnan(CString("nan").ToFloat()));
    // Restores the saved numeric locale for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
