// Typing into the active text object on the canvas: characters go in at the
// caret; Left, Right, Home and End move it; Backspace and Delete remove the
// character before or after it. Enter, Tab and the vertical keys are not the
// text's: the canvas uses them to move between the selected texts.
//
// The caret counts characters as the layout does (code points after the
// font's code page, if it has one), so editing works on those characters
// and writes the text back in the font's encoding.
#pragma once

#include <string>
#include <string_view>

class NdText;

namespace ui {

// True when the text used the key (even where it changed nothing, as Left at
// the start of the line does); the text is invalidated when it changed.
bool TextKeyDown(NdText& text, int key);
// Inserts typed characters (UTF-8) at the caret; characters below 32 are
// ignored. True when anything went in.
bool TextChar(NdText& text, std::string_view typed);

}  // namespace ui
