// One line of text laid out from a face's unscaled glyph outlines (loaded
// once per face, fonts/GlyphCache.h): kerning, letter spacing and the
// caret's position, all in font units with y up.
// Text objects bend, place and draw the result; the benchmark times it alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/FtLibrary.h"
#include "geometry/NdOutline.h"

struct TextLine {
    NdOutline outline;        // every glyph, orientation normalised
    long hf = 0;              // face box height (font units)
    long faceYMin = 0;        // face box, vertically
    long faceYMax = 0;
    long spacingAdvance = 0;  // truncate(hf x spacing), added after every glyph
    long pen = 0;             // advance of the whole line, trailing spacing included
    long caretX = 0;          // the caret's x before any slant or warp
    int characters = 0;       // converted characters
    bool complete = true;     // false when a glyph too big for the counts ended it
};

// The text's characters as code points: UTF-8 for the charset -1 (the
// system's), else 8-bit text in that Windows code page.
std::u32string TextCodePoints(std::string_view text, int charset);

// Lays out `codes` on one line starting at pen 0. `caret` is a character
// index; the caret sits half a spacing before the character it precedes (0
// when it is 0). False when the face has no usable height (nothing laid out).
[[nodiscard]] bool LayoutTextLine(FT_Face face, const std::u32string& codes, float spacing, int caret, TextLine& line);
