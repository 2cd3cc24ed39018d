/*
 * Edits an NdText at its caret. Each call decodes the stored text through the code page of its
 * font into code points and clamps the caret into their range. Store encodes the edited code
 * points back, clamps the caret again and invalidates the text. Caret moves only assign the caret.
 */
#include "ui/canvas/TextKeys.h"

#include <QtCore/qnamespace.h>

#include <algorithm>

#include "base/TextCodec.h"
#include "fonts/FtLib.h"
#include "scene/NdText.h"

namespace ui {

namespace {

// The code page the layout reads this text with.
int CodePageOf(const NdText& text)
{
    int charset = -1;
    // If the text's own font is not available, the shipped face name for it is looked up instead.
    const std::string& name = FtLib::HasFont(text.font) ? text.font : NdText::ShippedFaceName(text.font);
    // If no font is found, the code page is -1, and that value is passed on to the codec.
    if (FtLib::GetFont(name, &charset) == nullptr)
        return -1;
    return charset;
}

std::u32string CodesOf(const NdText& text, int codePage)
{
    return Utf8ToCodePoints(CodePageToUtf8(text.text, codePage));
}

// Writes the edited characters back and keeps the caret inside them.
void Store(NdText& text, const std::u32string& codes, int codePage, int caret)
{
    text.text = EncodeForCodePage(codes, codePage);
    text.caret = std::clamp(caret, 0, static_cast<int>(codes.size()));
    text.Invalidate();
}

}  // namespace

bool TextKeyDown(NdText& text, int key)
{
    const int page = CodePageOf(text);
    std::u32string codes = CodesOf(text, page);
    const int n = static_cast<int>(codes.size());
    // A caret left past the end by an edit elsewhere (the style dialog) is
    // taken back to the end first.
    const int caret = std::clamp(static_cast<int>(text.caret), 0, n);
    int moved = caret;
    switch (key) {
    case Qt::Key_Left: moved = std::max(caret - 1, 0); break;
    case Qt::Key_Right: moved = std::min(caret + 1, n); break;
    case Qt::Key_Home: moved = 0; break;
    case Qt::Key_End: moved = n; break;
    // Example: with "abcd" and the caret at 3, 'c' is erased and the caret becomes 2.
    case Qt::Key_Backspace:
        if (caret > 0) {
            codes.erase(static_cast<size_t>(caret - 1), 1);
            Store(text, codes, page, caret - 1);
        }
        // Backspace at 0 and Delete at the end are still consumed.
        return true;
    case Qt::Key_Delete:
        if (caret < n) {
            codes.erase(static_cast<size_t>(caret), 1);
            Store(text, codes, page, caret);
        }
        return true;
    // Any other key returns false, which leaves Tab, Enter and the vertical keys to the caller.
    default: return false;
    }
    // The comparison is against the stored caret, so a caret clamped back from past the end is
    // written back even when the key moved nothing.
    if (moved != text.caret) {
        text.caret = moved;
        text.Invalidate();
    }
    return true;
}

bool TextChar(NdText& text, std::string_view typed)
{
    std::u32string added;
    // Code points below 32 and 127 are dropped. A tab alone yields nothing and returns false.
    for (char32_t c : Utf8ToCodePoints(typed))
        if (c >= 32 && c != 127)
            added.push_back(c);
    if (added.empty())
        return false;
    const int page = CodePageOf(text);
    std::u32string codes = CodesOf(text, page);
    const int caret = std::clamp(static_cast<int>(text.caret), 0, static_cast<int>(codes.size()));
    codes.insert(static_cast<size_t>(caret), added);
    // Example: two characters inserted at caret 2 leave the caret at 4.
    Store(text, codes, page, caret + static_cast<int>(added.size()));
    return true;
}

}  // namespace ui
