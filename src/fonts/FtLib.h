// The font library: the process-wide table of font faces that text objects
// use, looked up by display name (family, a blank, style).
//
// Faces come, in this order, from system fonts the user registered (resolved
// through fontconfig), from the user's font files in the fonts folder beside
// the program, and from the shipped font library file data/stdfs.dat. One
// extra slot, TMP_FONT, holds a face previewed by the font installation
// dialog until it is installed.
//
// Everything here runs on the user-interface thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteBlock.h"
#include "geometry/FtLibrary.h"

class Settings;

struct FontData {
    // Null until the face is first asked for: startup only indexes the faces
    // (name and where the bytes are); FreeType opens one when a text uses it
    // or a list shows it.
    FT_Face face = nullptr;
    std::string name;  // family + " " + style; empty while the entry is free
    // Where the face came from: a font file's base name, a system face name,
    // or the name stored in the font library file.
    std::string file;
    // The whole font file for faces opened from memory; lives as long as the
    // face and is never resized while it does.
    std::vector<uint8_t> data;
    int32_t reserved = 0;  // always 0 once loaded
    // Code page hint for text conversion; -1 means the system's.
    int32_t charset = -1;

    // Where the face is opened from: a span of the font library's payload
    // (kept by FtLib), else `path` (read whole into `data` when `wholeFile`,
    // else opened by FreeType from the file), face `index` in it.
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::string path;
    long index = 0;
    bool wholeFile = false;
    bool refused = false;  // FreeType could not open it: never tried again
};

// A system font asked for by face name, the way the font settings describe it.
struct SystemFontRequest {
    std::string faceName;
    int weight = 400;  // 400 regular, 700 bold (OpenType weight scale)
    bool italic = false;
    int charSet = 1;  // Windows character-set byte; 1 is "the default"
};

// What fontconfig answered for a request: the file and the face in it
// (FreeType's face index, named instance in the upper 16 bits).
struct SystemFontFile {
    std::string path;
    long index = 0;
};

// Resolves a request to a scalable font file; false when none fits.
using SystemFontMatcher = std::function<bool(const SystemFontRequest& request, SystemFontFile& found)>;

// Shows a startup status text and redraws the status window at once.
using FontStatus = std::function<void(const std::string& text)>;

class FtLib : public FtLibrary {
public:
    static constexpr int kTableSize = 1000;
    static constexpr int TMP_FONT = 999;  // the temporary slot, also its index in the font lists
    static constexpr int kMaxUserFonts = 500;

    // The display names of the two default faces in the shipped library.
    // Deliberately the library's own regular/bold pair.
    static constexpr const char* kDefaultRegularName = "Roboto Regular";
    static constexpr const char* kDefaultBoldName = "Roboto Bold";

    // The startup sequence; `ep` is the executable's folder. False when it
    // could not complete (the library file failure has then been shown).
    [[nodiscard]] static bool InitFt(const std::string& ep, const FontStatus& status = {});
    // The startup sequence in two halves, for a window that shows before the
    // whole font library file is read. BeginInitFt runs InitFt's steps, but
    // the faces of a prefetched library file (Prefetch) enter the table as it
    // inflates, and it returns as soon as the default faces and every face
    // named in `needed` are in; the rest follow in FinishInitFt, which also
    // reports a damaged file. The table ends in InitFt's order, and a lookup
    // that reaches past what is in finishes first, so that every caller sees
    // the whole table. Without a prefetch, BeginInitFt is InitFt.
    [[nodiscard]] static bool BeginInitFt(const std::string& ep, const std::vector<std::string>& needed);
    [[nodiscard]] static bool FinishInitFt();
    // Closes every face, the temporary one too, and the FreeType library.
    static void FreeFt();

    // The face named `name` ("TMP_FONT" names the temporary slot), else the
    // table's first face. `charset` receives the entry's code page hint.
    // Both open the face named when it is not open yet.
    static FT_Face GetFont(const std::string& name, int* charset = nullptr);
    static bool HasFont(const std::string& name);
    // Entry `index`'s face, opened now if need be; null for a free entry or
    // one FreeType refuses.
    static FT_Face Face(int index);
    // Whether entry `index` names a face a list may show.
    static bool Listed(int index);
    static std::string FontName(int index);
    static int FontCount();

    // A user font file. Fails silently when the path has no usable base name.
    [[nodiscard]] static bool AddFont(const std::string& path, bool temporary, int charset);
    // A system font resolved through fontconfig. Fails silently when it cannot
    // be matched or loaded.
    [[nodiscard]] static bool AddFont(const SystemFontRequest& request, bool temporary, int charset);
    // Moves the temporary face into the table.
    static void InstallTmpFont();

    // Loads the registered system fonts, then the font files in `folder`.
    static void LoadUFonts(const std::string& folder, const FontStatus& status = {});
    // Reads the font library file. A missing or damaged file shows the message
    // and ends the process through the exit hook; false if the hook returns.
    [[nodiscard]] static bool ReadLib(const std::string& path, const FontStatus& status = {});
    [[nodiscard]] static bool ReadLibFromMemory(const uint8_t* bytes, size_t size);
    // Starts inflating the font library file of the program folder `ep` on a
    // helper thread, so that it overlaps the rest of the start; ReadLib then
    // takes the payload, or BeginInitFt reads it while it inflates. The
    // thread touches nothing but the file, the payload and its progress.
    static void Prefetch(const std::string& ep);

    // The default faces (null before anything is loaded), opened on first use.
    static FT_Face DefaultFace(bool bold) { return Face(bold ? defBold : defRegular); }
    // How many table faces FreeType has opened so far.
    static int OpenFaceCount();

    // First run: writes the default system font entries when "wFonts"/"num" is 0.
    static void WriteDefaultFontEntries(Settings& settings);

    // Test seams: what ends the process after a fatal library file failure,
    // and how system fonts are matched. An empty function restores the
    // default (std::exit, fontconfig). Each returns the previous one.
    static std::function<void(int code)> SetExitHook(std::function<void(int code)> hook);
    static SystemFontMatcher SetSystemFontMatcher(SystemFontMatcher matcher);
    // fontconfig's answer, the default matcher.
    [[nodiscard]] static bool MatchWithFontconfig(const SystemFontRequest& request, SystemFontFile& found);

    // One table entry, 0 <= index < kTableSize, as it stands: its face may
    // not be open yet (Face opens it).
    static const FontData& Entry(int index) { return fonts[static_cast<size_t>(index)]; }

private:
    // InitFt's steps before the font library file.
    [[nodiscard]] static bool StartFt(const std::string& ep, const FontStatus& status);
    // The default faces fall back to the last face loaded.
    static void SettleDefaults();
    // The library file BeginInitFt left to read, if any.
    struct LibStream;
    static std::unique_ptr<LibStream>& PendingLib();
    // Finishes a library file still being read (BeginInitFt).
    static void Complete();
    // The first entry named `name` among those in, or -1.
    static int Find(const std::string& name);
    // Appends a library face (dropped once the table is full).
    static void EnterLibraryFace(FontData&& fd);
    // Closes and clears the entries from `first` on.
    static void DropEntries(int first);
    // False once the user-font limit has refused a font.
    static bool LoadSystemFonts();
    static void LoadFontFiles(const std::string& folder);
    static FontData* Target(bool temporary);
    static void ClearEntry(FontData& entry);
    static void LibraryFailure();
    static int IndexOf(const std::string& name);
    [[nodiscard]] static bool ReadPayload(ByteBlock payload);
    static bool Open(FontData& entry);

    static inline std::array<FontData, kTableSize> fonts;
    static inline int n_fonts = 0;
    static inline int defRegular = -1;  // table indices of the default faces
    static inline int defBold = -1;
    // The payloads of the font library files read: library faces are opened
    // from spans of them.
    static inline std::vector<ByteBlock> payloads;
};

// The file name between the last '/' and the last dot; empty when either is
// missing, the dot comes first, or nothing lies between them.
std::string FontFileBaseName(const std::string& path);
