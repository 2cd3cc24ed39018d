// The installed system fonts as the font installation dialog lists them:
// scalable TrueType/OpenType families that cover a character set's language,
// found through fontconfig.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One entry of the character-set list: its text, the Windows character-set
// byte kept in the font settings, the code page for text conversion (-1: the
// system's), and the fontconfig language that stands for it.
struct CharsetChoice {
    const char* text;
    int charset;
    int codePage;
    const char* language;
};

inline constexpr CharsetChoice kCharsetChoices[] = {
    {"ANSI", 0, -1, "en"},          {"East Europe", 238, 1250, "pl"}, {"Russian", 204, 1251, "ru"},
    {"Greek", 161, 1253, "el"},     {"Hebrew", 177, 1255, "he"},      {"Turkish", 162, 1254, "tr"},
    {"Arabic", 178, 1256, "ar"},    {"Baltic", 186, 1257, "lt"},      {"Chinese BIG5", 136, 950, "zh-tw"},
    {"GB2312", 134, 936, "zh-cn"},  {"Hangul", 129, 949, "ko"},       {"Thai", 222, 874, "th"},
    {"Shift JIS", 128, 932, "ja"},
};
inline constexpr int kCharsetChoiceCount = static_cast<int>(sizeof kCharsetChoices / sizeof kCharsetChoices[0]);

struct SystemFamily {
    std::string family;
    std::vector<std::string> styles;  // as the font files name them, sorted
};

// Families covering `language`, sorted by name, at most `limit`. Fonts that
// are not scalable or not TrueType/OpenType are left out.
std::vector<SystemFamily> ListSystemFamilies(const char* language, size_t limit);
