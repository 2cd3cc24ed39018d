/*
 * Converts between UTF-8, code points and Windows code pages. Code-page work goes through iconv
 * descriptors named "CP<page>". Each is opened on first use for its page and direction and kept in
 * one cache. Both code-page functions hold the cache's mutex for the whole conversion, because
 * each descriptor carries shift state and is reset before use. A page iconv cannot open is cached
 * as the failure value, so it is never retried and the Latin-1 fallbacks apply.
 */
#include "base/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the form 10xxxxxx, that is 0x80..0xBF.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// iconv descriptors are costly to open; text layout converts often, so each
// page's descriptor is opened once and kept for the life of the process.
class IconvCache {
public:
    ~IconvCache()
    {
        for (auto& [key, cd] : open_) {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    }
    // The descriptor from `codePage` to UTF-8 (or back with `toPage`), or
    // (iconv_t)-1 when iconv lacks the page.
    iconv_t Get(int codePage, bool toPage = false)
    {
        auto it = open_.find({codePage, toPage});
        if (it == open_.end()) {
            const std::string name = "CP" + std::to_string(codePage);
            const iconv_t cd = toPage ? iconv_open(name.c_str(), "UTF-8") : iconv_open("UTF-8", name.c_str());
            // The failure value is stored as well, so a missing page costs one iconv_open call
            // rather than one per conversion.
            it = open_.emplace(std::make_pair(codePage, toPage), cd).first;
        }
        return it->second;
    }
    // Get does not lock; callers hold this around Get and around every use of the descriptor it
    // returns.
    std::mutex lock;

private:
    std::map<std::pair<int, bool>, iconv_t> open_;
};

IconvCache& Cache()
{
    static IconvCache cache;
    return cache;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    // These values have no UTF-8 form, so they are written as U+FFFD (EF BF BD).
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // E.g. U+20AC: 0xE0|0x2 = E2, 0x80|(0x82&0x3F) = 82, 0x80|0x2C = AC, giving E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string Utf8ToCodePoints(std::string_view text)
{
    std::u32string out;
    // Each step consumes at least one byte and appends one code point, so the result never
    // outgrows this reserve.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        int length;
        char32_t c;
        // The second byte's range excludes overlong forms, surrogates and
        // values above U+10FFFF (Unicode table 3-7).
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 could only start overlong two-byte forms. They fall to the replacement branch,
        // along with F5..FF and stray continuation bytes.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool good = true;
        for (int k = 1; k < length; ++k, ++j) {
            // Past the end this reads 0, which fails both range tests.
            const unsigned char next = j < n ? s[j] : 0;
            const bool inRange = k == 1 ? (next >= low && next <= high) : IsContinuation(next);
            if (j >= n || !inRange) {
                good = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        out += good ? c : kReplacement;
        // The loop breaks before advancing j, so the bad byte is not consumed and is decoded
        // afresh; e.g. E2 82 41 gives U+FFFD, then 'A'.
        i = j;
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string out;
    // Bytes 0x80..0xFF take two UTF-8 bytes each, so twice the input is the largest possible
    // result.
    out.reserve(text.size() * 2);
    for (const char ch : text)
        AppendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string CodePageToUtf8(std::string_view text, int codePage)
{
    if (codePage == -1 || codePage == 0 || codePage == 65001)
        return std::string(text);
    IconvCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    const iconv_t cd = cache.Get(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Latin1ToUtf8(text);

    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    std::string out;
    // Three output bytes per input byte plus slack. If iconv still runs short (E2BIG), the loop
    // doubles the buffer and resumes where it stopped.
    out.resize(text.size() * 3 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t produced = 0;
    while (inLeft > 0) {
        char* dst = out.data() + produced;
        size_t outLeft = out.size() - produced;
        const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
        // iconv advances in, inLeft, dst and outLeft past what it converted even when it fails, so
        // produced is recomputed from outLeft after every call.
        produced = out.size() - outLeft;
        // A return other than -1 means all the input was converted.
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // EILSEQ: a byte the page leaves undefined; EINVAL: a multibyte
            // character cut off at the end. Either way one replacement, move on.
            if (out.size() - produced < 3)
                out.resize(out.size() * 2 + 16);
            out[produced++] = '\xEF';  // U+FFFD
            out[produced++] = '\xBF';
            out[produced++] = '\xBD';
            // Skips exactly one input byte and retries from the next one.
            ++in;
            --inLeft;
        }
    }
    // Drops the unused slack.
    out.resize(produced);
    return out;
}

std::string EncodeForCodePage(const std::u32string& codes, int codePage)
{
    std::string out;
    if (codePage == -1 || codePage == 0 || codePage == 65001) {
        for (const char32_t c : codes)
            AppendUtf8(out, c);
        return out;
    }
    IconvCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    const iconv_t cd = cache.Get(codePage, true);
    for (const char32_t c : codes) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // Without a descriptor, code points 0..255 become the byte of the same value and
            // anything larger becomes '?'.
            out.push_back(c < 256 ? static_cast<char>(c) : '?');
            continue;
        }
        // One character at a time, so that one the page lacks becomes "?"
        // and the rest still convert.
        std::string one;
        AppendUtf8(one, c);
        // A character whose bytes do not fit in eight fails with E2BIG and becomes '?' as well.
        char bytes[8];
        char* in = one.data();
        size_t inLeft = one.size();
        char* dst = bytes;
        size_t outLeft = sizeof bytes;
        // Resets the shift state so each character converts on its own, independent of the one
        // before.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            out.push_back('?');
        else
            out.append(bytes, static_cast<size_t>(dst - bytes));
    }
    return out;
}
