/*
 * Reads a face's table directory, finds the tables it needs, and checks the bounds of every table
 * it cares about. It then picks family and style strings the way FreeType does. Reader does no
 * checking of its own, so each read is preceded by a Has check on the same bytes. FindName chooses
 * one record per name ID, and Ascii narrows that record's string. Whenever a case is in doubt, the
 * function returns false instead of guessing.
 */
#include "fonts/SfntNames.h"

#include <vector>

namespace {

// Packs four characters big-endian, the way U32 reads a tag from the directory, so Tag("OTTO")
// equals the bytes 'O','T','T','O'.
constexpr uint32_t Tag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// Name record identifiers and platforms used by the choice below.
enum : uint16_t {
    kFamily = 1,
    kSubfamily = 2,
    kTypographicFamily = 16,
    kTypographicSubfamily = 17,
    kWwsFamily = 21,
    kWwsSubfamily = 22,
};
enum : uint16_t { kAppleUnicode = 0, kMacintosh = 1, kIso = 2, kMicrosoft = 3 };

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Written as a subtraction so that a huge offset or length cannot wrap a sum; offset == size
    // with length 0 passes.
    bool Has(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }
    uint16_t U16(size_t o) const { return uint16_t(data_[o] << 8 | data_[o + 1]); }
    uint32_t U32(size_t o) const { return uint32_t(U16(o)) << 16 | U16(o + 2); }
    const uint8_t* At(size_t o) const { return data_ + o; }

private:
    const uint8_t* data_;
    size_t size_;
};

struct Table {
    size_t offset = 0;
    size_t length = 0;  // 0: missing (an empty table counts as missing)
};

struct NameRecord {
    uint16_t platform, encoding, language, nameId;
    size_t offset, length;  // within the file
};

// ASCII as FreeType makes it: the string ends at a NUL, and every code
// outside 32..127 becomes '?'.
std::string Ascii(const Reader& r, const NameRecord& rec, bool utf16)
{
    std::string s;
    if (utf16) {
        // The test i + 1 < length drops an odd trailing byte; for example, code units 0x0041,
        // 0x00E9 give "A?".
        for (size_t i = 0; i + 1 < rec.length; i += 2) {
            const uint16_t code = r.U16(rec.offset + i);
            if (code == 0)
                break;
            s += (code < 32 || code > 127) ? '?' : char(code);
        }
    } else {
        for (size_t i = 0; i < rec.length; ++i) {
            const uint8_t code = *r.At(rec.offset + i);
            if (code == 0)
                break;
            s += (code < 32 || code > 127) ? '?' : char(code);
        }
    }
    return s;
}

// The record FreeType picks for `nameId`: an English Windows Unicode name
// first, then a Macintosh English or Roman one, then a Unicode-platform one;
// a non-English Windows name only when nothing else is there.
bool FindName(const Reader& r, const std::vector<NameRecord>& records, uint16_t nameId, std::string& out)
{
    int win = -1, apple = -1, appleRoman = -1, appleEnglish = -1, unicode = -1;
    bool english = false;
    for (size_t n = 0; n < records.size(); ++n) {
        const NameRecord& rec = records[n];
        if (rec.nameId != nameId)
            continue;
        switch (rec.platform) {
        case kAppleUnicode:
        case kIso:
            unicode = int(n);
            break;
        case kMacintosh:
            if (rec.language == 0)
                appleEnglish = int(n);
            else if (rec.encoding == 0)
                appleRoman = int(n);
            break;
        case kMicrosoft:
            // The low ten bits of the language ID are the primary language, and 0x009 is English.
            // The first Windows record with encoding 0, 1 or 10 is kept until an English one
            // replaces it: 0x040C followed by 0x0409 ends with the 0x0409 record and english set.
            if ((win == -1 || (rec.language & 0x3FF) == 0x009) &&
                (rec.encoding == 0 || rec.encoding == 1 || rec.encoding == 10)) {
                english = (rec.language & 0x3FF) == 0x009;
                win = int(n);
            }
            break;
        default:
            break;
        }
    }
    apple = appleEnglish >= 0 ? appleEnglish : appleRoman;
    // A non-English Windows record loses to any Macintosh record: with a French Windows record and
    // a Roman Macintosh record, the Macintosh string is read as single bytes.
    if (win >= 0 && !(apple >= 0 && !english))
        out = Ascii(r, records[size_t(win)], true);
    else if (apple >= 0)
        out = Ascii(r, records[size_t(apple)], false);
    else if (unicode >= 0)
        out = Ascii(r, records[size_t(unicode)], true);
    else
        return false;
    return true;
}

}  // namespace

bool ReadSfntFaceInfo(const uint8_t* data, size_t size, long index, SfntFaceInfo& info)
{
    const Reader r(data, size);
    if (!data || index < 0 || !r.Has(0, 12))
        return false;
    size_t font = 0;
    if (r.U32(0) == Tag("ttcf")) {
        // Named instances of variable fonts take their names elsewhere.
        if ((index >> 16) != 0 || static_cast<uint32_t>(index) >= r.U32(8) ||
            !r.Has(12 + 4 * size_t(index), 4))
            return false;
        font = r.U32(12 + 4 * size_t(index));
    } else if (index != 0) {
        return false;
    }
    if (!r.Has(font, 12))
        return false;
    const uint32_t version = r.U32(font);
    // Only the 0x00010000 and 'OTTO' versions are answered; any other version returns false.
    if (version != 0x00010000u && version != Tag("OTTO"))
        return false;

    const uint16_t numTables = r.U16(font + 4);
    // Each directory entry is 16 bytes after the 12-byte header: tag, checksum, offset and length.
    if (numTables == 0 || !r.Has(font + 12, size_t(numTables) * 16))
        return false;
    Table name, os2, head, hhea, hmtx, maxp;
    bool outlines = false, bitmapsOnly = false;
    for (size_t i = 0; i < numTables; ++i) {
        const size_t rec = font + 12 + i * 16;
        const uint32_t tag = r.U32(rec);
        const Table t{r.U32(rec + 8), r.U32(rec + 12)};
        if (t.length == 0)
            continue;
        // A repeated tag overwrites the earlier entry, so the last nonempty one counts.
        Table* wanted = tag == Tag("name")   ? &name
                        : tag == Tag("OS/2") ? &os2
                        : tag == Tag("head") ? &head
                        : tag == Tag("hhea") ? &hhea
                        : tag == Tag("hmtx") ? &hmtx
                        : tag == Tag("maxp") ? &maxp
                                             : nullptr;
        const bool outline = tag == Tag("glyf") || tag == Tag("CFF ") || tag == Tag("CFF2");
        // Any of these tables makes scalable false at the end, even when an outline table is
        // present as well.
        const bool bitmaps = tag == Tag("sbix") || tag == Tag("CBLC") || tag == Tag("CBDT");
        if ((wanted || outline || bitmaps) && !r.Has(t.offset, t.length))
            return false;  // how FreeType treats a table past the end is its business
        if (wanted)
            *wanted = t;
        outlines |= outline;
        bitmapsOnly |= bitmaps;
    }
    // The tables FreeType needs to open a face at all; without them it decides.
    if (!name.length || !head.length || !hhea.length || !hmtx.length || !maxp.length || !r.Has(head.offset, 54))
        return false;
    const uint16_t unitsPerEm = r.U16(head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
        return false;

    // OS/2 counts as missing when its fields for the stated version cannot
    // all be read; then the WWS bit is not looked at.
    bool wws = false;
    if (os2.length && r.Has(os2.offset, 78)) {
        const uint16_t v = r.U16(os2.offset);
        // Version 0 needs 78 bytes, version 1 needs 86, versions 2 to 4 need 96, and 5 or later
        // needs 100. fsSelection sits at offset 62, and its bit 8 is tested.
        const size_t need = v >= 5 ? 100 : v >= 2 ? 96 : v >= 1 ? 86 : 78;
        if (r.Has(os2.offset, need))
            wws = (r.U16(os2.offset + 62) & 256) != 0;
    }

    // Name records with a usable string; the others are ignored.
    if (!r.Has(name.offset, 6) || r.U16(name.offset) != 0)
        return false;
    // The count at offset 2 and the storage offset at 4 are both relative to the start of the
    // table.
    const size_t count = r.U16(name.offset + 2);
    const size_t storage = name.offset + r.U16(name.offset + 4);
    const size_t storageStart = name.offset + 6 + 12 * count;
    const size_t storageLimit = name.offset + name.length;
    // The 12-byte records must fit in the table. Each string must start at or after the end of the
    // records and end inside the table; a record that fails this is dropped.
    if (storageStart > storageLimit)
        return false;
    std::vector<NameRecord> records;
    records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t p = name.offset + 6 + 12 * i;
        // In the file the fields run platform, encoding, language and name ID, then the length at
        // 8 and the offset at 10; the struct stores the offset first.
        NameRecord rec{r.U16(p), r.U16(p + 2), r.U16(p + 4), r.U16(p + 6), storage + r.U16(p + 10), r.U16(p + 8)};
        if (rec.length == 0 || rec.offset < storageStart || rec.offset + rec.length > storageLimit)
            continue;
        records.push_back(rec);
    }

    std::string family, style;
    bool haveFamily = false, haveStyle = false;
    // With the bit set, name IDs 21 and 22 are never tried; without it they come first. Both paths
    // fall back to the typographic name, then to the plain family or subfamily.
    if (wws) {
        haveFamily = FindName(r, records, kTypographicFamily, family) || FindName(r, records, kFamily, family);
        haveStyle = FindName(r, records, kTypographicSubfamily, style) || FindName(r, records, kSubfamily, style);
    } else {
        haveFamily = FindName(r, records, kWwsFamily, family) || FindName(r, records, kTypographicFamily, family) ||
                     FindName(r, records, kFamily, family);
        haveStyle = FindName(r, records, kWwsSubfamily, style) ||
                    FindName(r, records, kTypographicSubfamily, style) || FindName(r, records, kSubfamily, style);
    }
    if (!haveFamily || !haveStyle)
        return false;
    info.name = family + " " + style;
    info.scalable = outlines && !bitmapsOnly;
    return true;
}
