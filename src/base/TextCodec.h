// Text conversion. The program's strings are UTF-8; a font may carry a
// Windows code page (1250, 1251, ...) for 8-bit text stored in that page,
// which converts through iconv.
#pragma once

#include <string>
#include <string_view>

// Code points of UTF-8 text. Every ill-formed sequence (a stray continuation
// byte, a truncated or overlong form, a surrogate, a value above U+10FFFF)
// becomes one U+FFFD per maximal ill-formed subpart, as Unicode recommends,
// and decoding resumes at the next byte that can start a character.
std::u32string Utf8ToCodePoints(std::string_view text);

// UTF-8 of one code point; surrogates and values above U+10FFFF give U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// 8-bit text in Windows code page `codePage` to UTF-8. Bytes the page does not
// define become U+FFFD. A page iconv does not know is read as Latin-1. The
// values -1 (the system page), 0 and 65001 mean the text already is UTF-8 and
// return it unchanged.
std::string CodePageToUtf8(std::string_view text, int codePage);

// Each byte is the code point of the same value.
std::string Latin1ToUtf8(std::string_view text);

// Code points back to a font's encoding: UTF-8 for -1, 0 and 65001, else the
// Windows code page (Latin-1 for a page iconv lacks). A character the page
// cannot hold becomes "?".
std::string EncodeForCodePage(const std::u32string& codes, int codePage);
