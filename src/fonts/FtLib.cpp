// The font table. Sections: lookups; adding faces (font files, system fonts,
// the temporary slot); startup and shutdown; the font library file; the
// default system font entries of the first run.
#include "fonts/FtLib.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/MappedFile.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "base/Settings.h"
#include "fonts/SfntNames.h"

namespace {

constexpr const char* kTmpFontName = "TMP_FONT";
constexpr const char* kLibraryCorrupt =
    "Data file (stdfs.dat) is not valid or corrupted, please reinstall software from the official website";
constexpr const char* kFileNotFont = "Not enough memory or the file is not valid true type font (TTF): ";
constexpr const char* kTooManyFonts = "No more than 500 fonts are allowed to load";

// Sizes a system font file may have to be taken (the range the font data
// query accepted on the original platform).
constexpr size_t kMinSystemFontSize = 10;
constexpr size_t kMaxSystemFontSize = 100'000'000;

// A corrupted settings store could announce billions of entry sections;
// reading them all would hang startup. Far above anything the font dialog writes.
constexpr int kMaxFontSettingEntries = 65536;

std::function<void(int)>& ExitHook()
{
    static std::function<void(int)> hook;
    return hook;
}

SystemFontMatcher& Matcher()
{
    static SystemFontMatcher matcher;
    return matcher;
}

std::string DisplayName(FT_Face face)
{
    std::string name = face->family_name ? face->family_name : "";
    name += ' ';
    name += face->style_name ? face->style_name : "";
    return name;
}

// Owns a face until it is handed to the table.
struct FaceOwner {
    FT_Face face = nullptr;
    FaceOwner() = default;
    FaceOwner(const FaceOwner&) = delete;
    FaceOwner& operator=(const FaceOwner&) = delete;
    ~FaceOwner()
    {
        if (face)
            FT_Done_Face(face);
    }
    FT_Face Release() { return std::exchange(face, nullptr); }
};

// The display name of face `index` of a font in memory, without keeping it
// open; false when it is no font FreeType can draw. The name tables answer
// for ordinary fonts; FreeType, opening the face briefly, for the rest.
bool IndexFace(FT_Library library, const uint8_t* bytes, size_t size, long index, std::string& name)
{
    SfntFaceInfo info;
    if (ReadSfntFaceInfo(bytes, size, index, info)) {
        name = std::move(info.name);
        return info.scalable;
    }
    FaceOwner face;
    if (FT_New_Memory_Face(library, bytes, static_cast<FT_Long>(size), index, &face.face) != 0 ||
        !FT_IS_SCALABLE(face.face))
        return false;
    name = DisplayName(face.face);
    return true;
}

bool EndsWithTf(const std::string& name)
{
    if (name.size() < 2)
        return false;
    const char t = name[name.size() - 2], f = name[name.size() - 1];
    return (t == 't' || t == 'T') && (f == 'f' || f == 'F');
}

// The language a Windows character-set byte stands for, so fontconfig prefers
// a face covering that script. Default, ANSI and symbol sets ask for nothing.
const char* CharSetLanguage(int charSet)
{
    switch (charSet) {
    case 128: return "ja";     // SHIFTJIS
    case 129: return "ko";     // HANGUL
    case 134: return "zh-cn";  // GB2312
    case 136: return "zh-tw";  // CHINESEBIG5
    case 161: return "el";     // GREEK
    case 162: return "tr";     // TURKISH
    case 163: return "vi";     // VIETNAMESE
    case 177: return "he";     // HEBREW
    case 178: return "ar";     // ARABIC
    case 186: return "lt";     // BALTIC
    case 204: return "ru";     // RUSSIAN
    case 222: return "th";     // THAI
    case 238: return "pl";     // EASTEUROPE
    default: return nullptr;
    }
}

}  // namespace

std::string FontFileBaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (slash == std::string::npos || dot == std::string::npos || dot <= slash)
        return {};
    return path.substr(slash + 1, dot - slash - 1);
}

// ---------------------------------------------------------------- lookups

int FtLib::Find(const std::string& name)
{
    for (int n = 0; n < n_fonts; ++n)
        if (fonts[n].name == name)
            return n;
    return -1;
}

int FtLib::IndexOf(const std::string& name)
{
    // Entries keep their places once in, so a name found among them is
    // found where the whole table has it; only a miss needs the rest.
    int found = Find(name);
    if (found < 0) {
        Complete();
        found = Find(name);
    }
    return found;
}

FT_Face FtLib::GetFont(const std::string& name, int* charset)
{
    int found = 0;
    if (name == kTmpFontName) {
        found = TMP_FONT;
    } else {
        found = IndexOf(name);
        // A face FreeType refuses when it is first opened counts as missing.
        if (found < 0 || !Face(found))
            found = 0;
    }
    if (charset)
        *charset = fonts[found].charset;
    return Face(found);
}

bool FtLib::HasFont(const std::string& name)
{
    if (name == kTmpFontName)
        return fonts[TMP_FONT].face != nullptr;
    const int found = IndexOf(name);
    return found >= 0 && Face(found) != nullptr;
}

FT_Face FtLib::Face(int index)
{
    if (index < 0 || index >= kTableSize)
        return nullptr;
    if (index >= n_fonts)
        Complete();
    FontData& entry = fonts[static_cast<size_t>(index)];
    if (entry.face || entry.refused || entry.name.empty() || index == TMP_FONT)
        return entry.face;
    return Open(entry) ? entry.face : nullptr;
}

bool FtLib::Listed(int index)
{
    if (index < 0 || index >= kTableSize)
        return false;
    if (index >= n_fonts)
        Complete();
    const FontData& entry = fonts[static_cast<size_t>(index)];
    return !entry.name.empty() && !entry.refused;
}

int FtLib::OpenFaceCount()
{
    int count = 0;
    for (int n = 0; n < n_fonts; ++n)
        count += fonts[n].face != nullptr;
    return count;
}

std::string FtLib::FontName(int index)
{
    if (index < 0 || index >= kTableSize)
        return {};
    if (index >= n_fonts)
        Complete();
    return fonts[index].name;
}

int FtLib::FontCount()
{
    Complete();
    VM_CHECK_NAMED("nf>0", n_fonts > 0);
    return n_fonts;
}

// ---------------------------------------------------------------- adding faces

void FtLib::ClearEntry(FontData& entry) { entry = FontData{}; }

// Opens an indexed face from where its bytes are. A face FreeType refuses is
// marked so and not tried again.
bool FtLib::Open(FontData& fd)
{
    if (fd.face)
        return true;
    if (fd.refused || !Init())
        return false;
    FaceOwner face;
    bool opened = false;
    if (fd.bytes) {
        opened = FT_New_Memory_Face(library, fd.bytes, static_cast<FT_Long>(fd.size), fd.index, &face.face) == 0;
    } else if (fd.wholeFile) {
        // Kept in memory, as a system font always was: the file may change
        // while the program runs.
        opened = ReadWholeFile(fd.path, fd.data, kMaxSystemFontSize) && fd.data.size() >= kMinSystemFontSize &&
                 FT_New_Memory_Face(library, fd.data.data(), static_cast<FT_Long>(fd.data.size()), fd.index,
                                    &face.face) == 0;
    } else {
        opened = FT_New_Face(library, fd.path.c_str(), fd.index, &face.face) == 0;
    }
    if (!opened || !FT_IS_SCALABLE(face.face)) {
        fd.refused = true;
        fd.data = {};
        return false;
    }
    fd.face = face.Release();
    return true;
}

// The entry a new face goes to, or null when the user-font limit is reached.
FontData* FtLib::Target(bool temporary)
{
    // A new face goes after the whole library.
    Complete();
    if (temporary) {
        FontData& fd = fonts[TMP_FONT];
        if (fd.face)
            VM_CHECK_CODE_NAMED("FT_Done_Face(fd->face)", FT_Done_Face(fd.face));
        ClearEntry(fd);
    }
    // At or above the limit rather than exactly at it: library fonts enter
    // the table without this check, so the count can already be past 500 when
    // the installation dialog adds one, and an equality test would let the
    // table run into the temporary slot.
    if (n_fonts >= kMaxUserFonts) {
        ShowMessage(kTooManyFonts);
        return nullptr;
    }
    return temporary ? &fonts[TMP_FONT] : &fonts[n_fonts];
}

bool FtLib::AddFont(const std::string& path, bool temporary, int charset)
{
    FontData* fd = Target(temporary);
    if (!fd)
        return false;
    fd->charset = charset;
    const std::string base = FontFileBaseName(path);
    if (base.empty())
        return false;
    // Indexed now, opened when used; the preview of the installation dialog
    // is used at once. A face without outlines (bitmap strikes only) could not
    // be laid out as text, so it is refused like any other unusable file.
    std::string name;
    bool usable = false;
    if (Init()) {
        // Mapped: only the table directory and the name tables are read.
        const MappedFile file(path);
        usable = file.data() && IndexFace(library, file.data(), file.size(), 0, name);
    }
    if (usable) {
        fd->name = name;
        fd->path = path;
        fd->index = 0;
        usable = !temporary || Open(*fd);
    }
    if (!usable) {
        ClearEntry(*fd);
        ShowMessage(kFileNotFont + path);
        return false;
    }
    fd->file = base;
    fd->reserved = 0;
    fd->charset = charset;
    if (!temporary)
        ++n_fonts;
    return true;
}

bool FtLib::AddFont(const SystemFontRequest& request, bool temporary, int charset)
{
    FontData* fd = Target(temporary);
    if (!fd)
        return false;
    fd->charset = charset;

    SystemFontFile found;
    const SystemFontMatcher& matcher = Matcher();
    if (!(matcher ? matcher(request, found) : MatchWithFontconfig(request, found)))
        return false;
    std::string name;
    {
        const MappedFile file(found.path);
        if (file.size() < kMinSystemFontSize || file.size() > kMaxSystemFontSize || !Init() ||
            !IndexFace(library, file.data(), file.size(), found.index, name))
            return false;
    }
    // fontconfig answers several missing faces with the same substitute
    // (Tahoma and Verdana may both become DejaVu Sans). A second copy could
    // never be found by name, so only the first one enters the table.
    if (!temporary && IndexOf(name) >= 0)
        return false;
    fd->name = name;
    fd->path = found.path;
    fd->index = found.index;
    fd->wholeFile = true;
    if (temporary && !Open(*fd)) {
        ClearEntry(*fd);
        return false;
    }
    fd->file = request.faceName;
    fd->reserved = 0;
    fd->charset = charset;
    if (!temporary)
        ++n_fonts;
    return true;
}

void FtLib::InstallTmpFont()
{
    Complete();
    FontData& tmp = fonts[TMP_FONT];
    if (!VM_CHECK_NAMED("fonts[TMP_FONT].face!=NULL", tmp.face != nullptr))
        return;
    if (!VM_CHECK(n_fonts < TMP_FONT))
        return;
    fonts[n_fonts] = std::move(tmp);
    ++n_fonts;
    ClearEntry(tmp);
}

bool FtLib::MatchWithFontconfig(const SystemFontRequest& request, SystemFontFile& found)
{
    if (request.faceName.empty() || !FcInit())
        return false;
    struct PatternOwner {
        FcPattern* p;
        ~PatternOwner()
        {
            if (p)
                FcPatternDestroy(p);
        }
    };
    PatternOwner pattern{FcPatternCreate()};
    if (!pattern.p)
        return false;
    FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName.c_str()));
    FcPatternAddInteger(pattern.p, FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddInteger(pattern.p, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.p, FC_SCALABLE, FcTrue);
    if (const char* language = CharSetLanguage(request.charSet))
        FcPatternAddString(pattern.p, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    if (!FcConfigSubstitute(nullptr, pattern.p, FcMatchPattern))
        return false;
    FcDefaultSubstitute(pattern.p);

    FcResult result = FcResultNoMatch;
    PatternOwner match{FcFontMatch(nullptr, pattern.p, &result)};
    if (!match.p)
        return false;
    FcBool scalable = FcFalse;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetBool(match.p, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
        FcPatternGetString(match.p, FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    FcPatternGetInteger(match.p, FC_INDEX, 0, &index);
    found.path = reinterpret_cast<const char*>(file);
    found.index = index;
    return true;
}

// ---------------------------------------------------------------- startup and shutdown

bool FtLib::LoadSystemFonts()
{
    Settings& settings = AppSettings();
    const int num = std::min(settings.GetInt("wFonts", "num", 0), kMaxFontSettingEntries);
    for (int i = 0; i < num; ++i) {
        const std::string section = "wFont" + std::to_string(i);
        SystemFontRequest request;
        request.faceName = settings.GetString(section, "font", "");
        if (request.faceName.empty())
            continue;
        const int style = settings.GetInt(section, "style", 0);
        request.weight = (style == 2 || style == 3) ? 700 : 400;
        request.italic = style == 1 || style == 3;
        request.charSet = settings.GetInt(section, "cs1", 1);
        const int charset = settings.GetInt(section, "cs2", -1);
        const bool full = n_fonts >= kMaxUserFonts;
        (void)AddFont(request, false, charset);
        if (full)
            return false;  // refused with the message once; the rest would only repeat it
    }
    return true;
}

void FtLib::LoadFontFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Regular files only (links followed): opening a pipe that happens to
        // be named like a font would block startup.
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (EndsWithTf(name) && it->is_regular_file(typeError))
            names.push_back(name);
    }
    // Directory order is arbitrary on Linux; sorted, the table is the same on every start.
    std::sort(names.begin(), names.end());
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    for (const std::string& name : names) {
        const bool full = n_fonts >= kMaxUserFonts;
        (void)AddFont(prefix + name, false, -1);
        if (full)
            return;
    }
}

void FtLib::LoadUFonts(const std::string& folder, const FontStatus& status)
{
    if (status)
        status("Loading Installed Fonts...");
    if (LoadSystemFonts())
        LoadFontFiles(folder);
}

bool FtLib::StartFt(const std::string& ep, const FontStatus& status)
{
    if (!VM_CHECK(n_fonts == 0))
        return false;
    for (FontData& fd : fonts)
        ClearEntry(fd);
    defRegular = defBold = -1;
    if (!Init())  // reports "FT_Init_FreeType(&library)" itself
        return false;

    // The shape library (data/out7.dat) is loaded here, first: its lifetime is
    // tied to the font library's. It lives in a higher layer
    // (library/ShapeLib.cpp), so the step is reached through a weak reference;
    // a program that does not link the library skips it.
    {
        extern void LoadShapeLibrary(const std::string& ep) __attribute__((weak));
        if (LoadShapeLibrary)
            LoadShapeLibrary(ep);
    }

    LoadUFonts(ep + "/fonts/", status);
    return true;
}

void FtLib::SettleDefaults()
{
    if (n_fonts > 0) {
        if (defRegular < 0)
            defRegular = n_fonts - 1;
        if (defBold < 0)
            defBold = n_fonts - 1;
    }
}

bool FtLib::InitFt(const std::string& ep, const FontStatus& status)
{
    if (!StartFt(ep, status) || !ReadLib(ep + "/data/stdfs.dat", status))
        return false;
    SettleDefaults();
    return true;
}

void FtLib::FreeFt()
{
    // A library file still being read is dropped unread: its helper thread
    // is waited for, and its payload goes after the faces reading from it.
    std::unique_ptr<LibStream> unread = std::move(PendingLib());
    for (int n = 0; n < n_fonts; ++n) {
        if (fonts[n].face)
            VM_CHECK_CODE_NAMED("FT_Done_Face(fonts[n].face)", FT_Done_Face(fonts[n].face));
        ClearEntry(fonts[n]);
    }
    if (fonts[TMP_FONT].face)
        VM_CHECK_CODE_NAMED("FT_Done_Face(fonts[TMP_FONT].face)", FT_Done_Face(fonts[TMP_FONT].face));
    ClearEntry(fonts[TMP_FONT]);
    n_fonts = 0;
    defRegular = defBold = -1;
    payloads.clear();  // after the faces that read from them
    unread.reset();

    // The shape library is emptied here.
    {
        extern void FreeShapeLibrary() __attribute__((weak));
        if (FreeShapeLibrary)
            FreeShapeLibrary();
    }

    Done();
}

// ---------------------------------------------------------------- the font library file

std::function<void(int)> FtLib::SetExitHook(std::function<void(int)> hook)
{
    return std::exchange(ExitHook(), std::move(hook));
}

SystemFontMatcher FtLib::SetSystemFontMatcher(SystemFontMatcher matcher)
{
    return std::exchange(Matcher(), std::move(matcher));
}

void FtLib::LibraryFailure()
{
    ShowMessage(kLibraryCorrupt);
    if (ExitHook())
        ExitHook()(0);
    else
        std::exit(0);
}

namespace {

// How far the helper thread has inflated the font library file: written by
// it, read by the user-interface thread.
struct InflateProgress {
    std::mutex mutex;
    std::condition_variable changed;
    const uint8_t* data = nullptr;
    size_t size = 0;     // bytes of `data` final so far
    bool ended = false;  // the inflater has returned
};

struct Inflated {
    ByteBlock payload;  // on failure, what was inflated (faces may point into it)
    bool ok = false;
};

// The font library file being inflated ahead by Prefetch.
struct Prefetched {
    std::string path;
    std::shared_ptr<InflateProgress> progress;
    std::future<Inflated> result;
};

Prefetched& PrefetchSlot()
{
    static Prefetched slot;
    return slot;
}

// Where reading a library payload stands.
struct LibCursor {
    size_t pos = 0;
    int32_t count = -1;  // unknown until its four bytes are read
    int32_t read = 0;
};

enum class Scan { Entry, More, End };

// An entry's head (file name, length) is read from a copy of the bytes ahead:
// a few dozen, unless a name is absurdly long.
constexpr size_t kEntryHeadWindow = 4096;

// The library entry at `at` when the whole of it lies in the payload's first
// `available` bytes: Entry, with `fd` holding its file name and its span.
// More when it does not (yet); End after the announced count. With `whole`
// the payload ends there, and an entry it cannot hold throws ArchiveError.
Scan NextLibraryEntry(const uint8_t* data, size_t available, bool whole, LibCursor& at, FontData& fd)
{
    try {
        if (at.count < 0) {
            Archive head(data, std::min<size_t>(available, 4));
            const int32_t count = head.ReadInt32();
            if (count < 0)
                throw ArchiveError("negative font count");
            at.count = count;
            at.pos = 4;
        }
        if (at.read == at.count)
            return Scan::End;
        const size_t left = available - at.pos;
        size_t window = std::min(left, kEntryHeadWindow);
        std::string file;
        int32_t length = 0;
        size_t headSize = 0;
        for (;;) {
            try {
                Archive head(data + at.pos, window);
                file = head.ReadString();
                length = head.ReadInt32();
                headSize = head.Position();
                break;
            } catch (const ArchiveError&) {
                // Only the final reading looks further: before it, "not yet"
                // is always a safe answer, and copying megabytes at every
                // step of a damaged stream is not.
                if (window == left || !whole)
                    throw;
                window = left;
            }
        }
        if (length < 0 || static_cast<size_t>(length) > left - headSize)
            throw ArchiveError("font length past the end");
        fd = FontData{};
        fd.file = std::move(file);
        fd.bytes = data + at.pos + headSize;
        fd.size = static_cast<size_t>(length);
        fd.reserved = 0;
        fd.charset = -1;
        at.pos += headSize + fd.size;
        ++at.read;
        return Scan::Entry;
    } catch (const ArchiveError&) {
        if (whole)
            throw;
        return Scan::More;
    }
}

// Hands each face FreeType can use among the entries from `at` on, as far as
// `available` bytes go, to `take`. A font FreeType would refuse, or one
// without outlines, is left out; the rest of the library stays usable.
template <typename Take>
void IndexLibraryEntries(FT_Library library, const uint8_t* data, size_t available, bool whole, LibCursor& at,
                         Take take)
{
    FontData fd;
    while (NextLibraryEntry(data, available, whole, at, fd) == Scan::Entry)
        if (IndexFace(library, fd.bytes, fd.size, 0, fd.name))
            take(std::move(fd));
}

}  // namespace

// The font library file taken from the prefetch by BeginInitFt and read as
// it inflates.
struct FtLib::LibStream {
    std::string path;
    std::shared_ptr<InflateProgress> progress;
    std::future<Inflated> result;
    LibCursor cursor;
    int first = 0;  // the table index of its first face
    int faces = 0;  // faces read from it (entered or not)
};

std::unique_ptr<FtLib::LibStream>& FtLib::PendingLib()
{
    static std::unique_ptr<LibStream> pending;
    return pending;
}

void FtLib::Prefetch(const std::string& ep)
{
    Prefetched& slot = PrefetchSlot();
    if (slot.result.valid())
        return;
    slot.path = ep + "/data/stdfs.dat";
    slot.progress = std::make_shared<InflateProgress>();
    try {
        slot.result = std::async(std::launch::async, [path = slot.path, progress = slot.progress] {
            Inflated inflated;
            try {
                // Mapped rather than read: inflating reads it once, front to back.
                const MappedFile file(path, true);
                inflated.ok = file.data() &&
                              UnpackContainerInStages(file.data(), file.size(), kMagicFonts, kStepFonts,
                                                      inflated.payload, [&](const uint8_t* data, size_t size) {
                                                          const std::lock_guard<std::mutex> lock(progress->mutex);
                                                          progress->data = data;
                                                          progress->size = size;
                                                          progress->changed.notify_all();
                                                      });
            } catch (const std::bad_alloc&) {
                inflated.ok = false;  // read again in place, where the failure is reported
            }
            const std::lock_guard<std::mutex> lock(progress->mutex);
            progress->ended = true;
            progress->changed.notify_all();
            return inflated;
        });
    } catch (const std::system_error&) {
        // No thread to be had: ReadLib reads the file itself.
        slot = Prefetched{};
    }
}

bool FtLib::ReadLib(const std::string& path, const FontStatus& status)
{
    if (status)
        status("Loading FontLib 2...");
    Prefetched& slot = PrefetchSlot();
    if (slot.result.valid() && slot.path == path) {
        Inflated inflated = slot.result.get();
        slot = Prefetched{};
        // A failed prefetch says nothing: the file is read again below and
        // its failure shown from here.
        if (inflated.ok && !inflated.payload.empty())
            return ReadPayload(std::move(inflated.payload));
    }
    const MappedFile file(path, true);
    if (!file.data()) {
        LibraryFailure();
        return false;
    }
    return ReadLibFromMemory(file.data(), file.size());
}

bool FtLib::ReadLibFromMemory(const uint8_t* bytes, size_t size)
{
    ByteBlock payload;
    if (size == 0 || !UnpackContainer(bytes, size, kMagicFonts, kStepFonts, payload)) {
        LibraryFailure();
        return false;
    }
    return ReadPayload(std::move(payload));
}

bool FtLib::ReadPayload(ByteBlock payload)
{
    if (!Init())
        return false;

    // The faces are indexed where they lie in the payload, which the table
    // keeps: nothing is copied and FreeType opens a face only when it is
    // used. They enter the table only once the whole file has been read, so a
    // damaged file leaves the table as it was.
    std::vector<FontData> loaded;
    try {
        LibCursor at;
        IndexLibraryEntries(library, payload.data(), payload.size, true, at,
                            [&](FontData&& fd) { loaded.push_back(std::move(fd)); });
    } catch (const ArchiveError&) {
        LibraryFailure();
        return false;
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
        return false;
    }
    // The program cannot draw text without a face; a library that yields none
    // is as unusable as a damaged one.
    if (loaded.empty()) {
        LibraryFailure();
        return false;
    }

    payloads.push_back(std::move(payload));
    for (FontData& fd : loaded)
        EnterLibraryFace(std::move(fd));
    return true;
}

void FtLib::EnterLibraryFace(FontData&& fd)
{
    // The table keeps its last slot for the temporary face; fonts beyond it
    // are dropped.
    if (n_fonts >= TMP_FONT)
        return;
    if (fd.name == kDefaultRegularName)
        defRegular = n_fonts;
    if (fd.name == kDefaultBoldName)
        defBold = n_fonts;
    fonts[n_fonts] = std::move(fd);
    ++n_fonts;
}

void FtLib::DropEntries(int first)
{
    for (int n = first; n < n_fonts; ++n) {
        if (fonts[n].face)
            VM_CHECK_CODE_NAMED("FT_Done_Face(fonts[n].face)", FT_Done_Face(fonts[n].face));
        ClearEntry(fonts[n]);
    }
    n_fonts = std::min(n_fonts, first);
    if (defRegular >= n_fonts)
        defRegular = -1;
    if (defBold >= n_fonts)
        defBold = -1;
}

bool FtLib::BeginInitFt(const std::string& ep, const std::vector<std::string>& needed)
{
    const std::string path = ep + "/data/stdfs.dat";
    Prefetched& slot = PrefetchSlot();
    if (!slot.result.valid() || slot.path != path)
        return InitFt(ep);
    if (!StartFt(ep, {}))
        return false;
    auto taken = std::make_unique<LibStream>();
    taken->path = path;
    taken->progress = std::move(slot.progress);
    taken->result = std::move(slot.result);
    taken->first = n_fonts;
    slot = Prefetched{};
    LibStream& lib = *taken;
    PendingLib() = std::move(taken);

    const auto ready = [&] {
        if (defRegular < 0 || defBold < 0)
            return false;
        return std::all_of(needed.begin(), needed.end(), [](const std::string& name) { return Find(name) >= 0; });
    };
    InflateProgress& progress = *lib.progress;
    size_t seen = 0;
    try {
        while (!ready()) {
            std::unique_lock<std::mutex> lock(progress.mutex);
            progress.changed.wait(lock, [&] { return progress.size > seen || progress.ended; });
            if (progress.ended)
                break;  // the rest, and any failure, is the finishing half's
            const uint8_t* data = progress.data;
            seen = progress.size;
            lock.unlock();
            IndexLibraryEntries(library, data, seen, false, lib.cursor, [&](FontData&& fd) {
                ++lib.faces;
                EnterLibraryFace(std::move(fd));
            });
        }
    } catch (const std::bad_alloc&) {
        // Left to the finishing half, which reports it.
    }
    return ready() || FinishInitFt();
}

bool FtLib::FinishInitFt()
{
    // Taken first: a failure report below runs an event loop, whose painting
    // must find the table settled, not come back here.
    const std::unique_ptr<LibStream> lib = std::move(PendingLib());
    if (!lib)
        return true;
    Inflated inflated = lib->result.get();  // the helper thread is done after this
    bool damaged = !inflated.ok || inflated.payload.empty();
    if (!damaged) {
        try {
            IndexLibraryEntries(library, inflated.payload.data(), inflated.payload.size, true, lib->cursor,
                                [&](FontData&& fd) {
                                    ++lib->faces;
                                    EnterLibraryFace(std::move(fd));
                                });
        } catch (const ArchiveError&) {
            damaged = true;
        } catch (const std::bad_alloc&) {
            DropEntries(lib->first);
            ReportNoMemory();
            return false;
        }
        // A library that yields no face is as unusable as a damaged one.
        damaged = damaged || lib->faces == 0;
    }
    if (damaged) {
        // A damaged file leaves the table as it was before it, and the
        // faces read from it go before their bytes do.
        DropEntries(lib->first);
        inflated.payload = {};
        // Inflating failed: the file is read again in place, where the
        // failure is shown (as ReadLib does).
        if (!inflated.ok) {
            if (!ReadLib(lib->path))
                return false;
            SettleDefaults();
            return true;
        }
        LibraryFailure();
        return false;
    }
    payloads.push_back(std::move(inflated.payload));
    SettleDefaults();
    return true;
}

void FtLib::Complete()
{
    if (PendingLib())
        (void)FinishInitFt();
}

// ---------------------------------------------------------------- first run

void FtLib::WriteDefaultFontEntries(Settings& settings)
{
    if (settings.GetInt("wFonts", "num", 0) != 0)
        return;
    static constexpr const char* kFaces[] = {"Arial",           "Comic Sans MS", "Courier New",
                                             "Georgia",         "Palatino Linotype", "Tahoma",
                                             "Times New Roman", "Trebuchet MS",  "Verdana"};
    int n = 0;
    for (const char* face : kFaces) {
        for (const int style : {0, 2}) {
            const std::string section = "wFont" + std::to_string(n++);
            settings.SetString(section, "font", face);
            settings.SetInt(section, "style", style);
            settings.SetInt(section, "cs1", 1);
            settings.SetInt(section, "cs2", -1);
        }
    }
    settings.SetInt("wFonts", "num", n);
}
