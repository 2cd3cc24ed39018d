/*
 * Edits the active text object from key presses and typed input. Each edit decodes the stored
 * bytes to code points using the code page of the object's font, changes the code points and the
 * caret, and then re-encodes and invalidates through Store. Pure caret moves only update and
 * invalidate when the caret actually changes. EncodeForCodePage writes code points back as UTF-8,
 * or through iconv into the font's code page.
 */
#include "ui/TextKeys.h"

#include <QtCore/qnamespace.h>
#include <iconv.h>

#include <algorithm>

#include "base/TextCodec.h"
#include "fonts/FtLib.h"
#include "scene/NdText.h"

namespace ui {

namespace {

// -1, 0 and 65001 are all read and written as UTF-8.
bool IsUtf8Page(int codePage) { return codePage == -1 || codePage == 0 || codePage == 65001; }

// The code page the layout reads this text with.
int CodePageOf(const NdText& text)
{
    int charset = -1;
    // A name that is not a loaded font is looked up as a shipped face. If neither lookup yields a
    // font, the text is treated as UTF-8.
    const std::string& name = FtLib::HasFont(text.font) ? text.font : NdText::ShippedFaceName(text.font);
    if (FtLib::GetFont(name, &charset) == nullptr)
        return -1;
    return charset;
}

std::u32string CodesOf(const NdText& text, int codePage)
{
    return Utf8ToCodePoints(IsUtf8Page(codePage) ? text.text : CodePageToUtf8(text.text, codePage));
}

// Writes the edited characters back and keeps the caret inside them.
void Store(NdText& text, const std::u32string& codes, int codePage, int caret)
{
    text.text = EncodeForCodePage(codes, codePage);
    // The caret is clamped to the new length, so it cannot point past the end after an edit.
    text.caret = std::clamp(caret, 0, static_cast<int>(codes.size()));
    text.Invalidate();
}

}  // namespace

std::string EncodeForCodePage(const std::u32string& codes, int codePage)
{
    std::string out;
    if (IsUtf8Page(codePage)) {
        for (char32_t c : codes)
            AppendUtf8(out, c);
        return out;
    }
    const std::string name = "CP" + std::to_string(codePage);
    // The converter is opened by the name "CP" plus the page number. If it cannot be opened, each
    // code point below 256 is written as its low byte and every other one becomes '?'.
    iconv_t cd = iconv_open(name.c_str(), "UTF-8");
    for (char32_t c : codes) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
            continue;
        }
        std::string one;
        AppendUtf8(one, c);
        char bytes[8];
        char* in = one.data();
        size_t inLeft = one.size();
        char* dst = bytes;
        size_t outLeft = sizeof bytes;
        // The shift state is reset before each character, so every character converts on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A character the page cannot represent, or one converted only in part, becomes a single
        // '?'. At most 8 output bytes are kept per character.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            out.push_back('?');
        else
            out.append(bytes, static_cast<size_t>(dst - bytes));
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return out;
}

bool TextKeyDown(NdText& text, int key)
{
    const int page = CodePageOf(text);
    std::u32string codes = CodesOf(text, page);
    const int n = static_cast<int>(codes.size());
    // A caret left past the end by an edit elsewhere (the style dialog) is
    // taken back to the end first.
    const int caret = std::clamp(static_cast<int>(text.caret), 0, n);
    // Movement keys only compute a new caret. Backspace and Delete store their edit and return
    // early.
    int moved = caret;
    switch (key) {
    case Qt::Key_Left: moved = std::max(caret - 1, 0); break;
    case Qt::Key_Right: moved = std::min(caret + 1, n); break;
    case Qt::Key_Home: moved = 0; break;
    case Qt::Key_End: moved = n; break;
    case Qt::Key_Backspace:
        if (caret > 0) {
            // The character before the caret is removed and the caret moves back by one. At
            // position 0 nothing changes, but the key still counts as handled.
            codes.erase(static_cast<size_t>(caret - 1), 1);
            Store(text, codes, page, caret - 1);
        }
        return true;
    case Qt::Key_Delete:
        // The character at the caret is removed and the caret stays put. At the end of the text
        // the key is handled without effect.
        if (caret < n) {
            codes.erase(static_cast<size_t>(caret), 1);
            Store(text, codes, page, caret);
        }
        return true;
    // Any other key returns false so the caller can handle it.
    default: return false;
    }
    // Only an actual move invalidates, so Home at position 0 returns true without a redraw.
    if (moved != text.caret) {
        text.caret = moved;
        text.Invalidate();
    }
    return true;
}

bool TextChar(NdText& text, std::string_view typed)
{
    std::u32string added;
    // Control characters below 32 and DEL are dropped, so typing "a\tb" inserts "ab". Input with
    // nothing left returns false and leaves the text unchanged.
    for (char32_t c : Utf8ToCodePoints(typed))
        if (c >= 32 && c != 127)
            added.push_back(c);
    if (added.empty())
        return false;
    const int page = CodePageOf(text);
    std::u32string codes = CodesOf(text, page);
    const int caret = std::clamp(static_cast<int>(text.caret), 0, static_cast<int>(codes.size()));
    // The characters are inserted at the clamped caret, which then moves past all of them: caret 2
    // with 3 added characters goes to 5.
    codes.insert(static_cast<size_t>(caret), added);
    Store(text, codes, page, caret + static_cast<int>(added.size()));
    return true;
}

}  // namespace ui
