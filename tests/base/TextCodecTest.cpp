/*
 * Tests decoding UTF-8 into code points with U+FFFD for ill-formed input, and converting code-page
 * text to UTF-8 through iconv.
 */
#include <gtest/gtest.h>

#include "base/TextCodec.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

TEST(TextCodec, Utf8DecodesAndReplacesIllFormedSequences)
{
    // Overlong forms, surrogates and values beyond U+10FFFF give one U+FFFD per byte. A valid but
    // cut-off prefix gives a single one: E2 82 followed by "A" becomes U+FFFD then "A".
    const Utf8Case cases[] = {
        {"ascii", "Ab", U"Ab"},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"overlong two-byte lead", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xF5\xFF", U"\uFFFD\uFFFD"},
        {"truncated, then ascii", "\xE2\x82" "A", U"\uFFFDA"},
        {"truncated at the end", "A\xF0\x9F\x98", U"A\uFFFD"},
        {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCodePoints(c.bytes), c.expected) << c.name;
}

TEST(TextCodec, CodePagesConvertThroughIconv)
{
    struct Case {
        int page;
        std::string bytes;
        std::string utf8;
    };
    // Page -1 passes the text through unchanged, an unknown page is read as Latin-1, and a byte
    // the page leaves undefined becomes U+FFFD.
    const Case cases[] = {
        {1251, "\xC0\xE1", "\xD0\x90\xD0\xB1"},     // А б
        {1252, "\x80 \xE9", "\xE2\x82\xAC \xC3\xA9"},  // € é
        {1250, "\x8A", "\xC5\xA0"},                  // Š
        {1253, "\xC1", "\xCE\x91"},                  // Α
        {1252, "a\x81" "b", "a\xEF\xBF\xBD" "b"},      // undefined in the page
        {99999, "\xE9", "\xC3\xA9"},                 // unknown page: Latin-1
        {-1, "\xC3\xA9", "\xC3\xA9"},                // already UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.page), c.utf8) << c.page;

    // Long enough to make the output buffer grow.
    const std::string many(5000, '\xE0');
    std::string expected;
    for (int i = 0; i < 5000; ++i)
        expected += "\xD0\xB0";
    // Each of the 5000 input bytes becomes two output bytes, so 10000 bytes in all.
    EXPECT_EQ(CodePageToUtf8(many, 1251), expected);
}

}  // namespace
