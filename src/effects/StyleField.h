// One table per style block drives its key-path access, its archive form and
// its field-by-field copy, so the three can never disagree about a field.
// The table lists the stored fields in archive order.
//
// Used by the block sources only; not part of the blocks' interface.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "base/Archive.h"
#include "effects/StyleValue.h"

template <class Block>
struct StyleField {
    using Member = std::variant<int32_t Block::*, float Block::*, HslColor Block::*, Gradient Block::*,
                                GlossShape Block::*>;
    const char* key;
    Member member;
    ShownScale scale = kShownSame;  // float fields only
    int32_t lo = INT32_MIN;         // int fields only: the valid range, clamped on
    int32_t hi = INT32_MAX;         // every write and every read from a file
};

template <class... F>
struct StyleOverloads : F... {
    using F::operator()...;
};
// Older clang does not deduce aggregate template arguments by itself.
template <class... F>
StyleOverloads(F...) -> StyleOverloads<F...>;

template <class Block>
const StyleField<Block>* FindStyleField(std::span<const StyleField<Block>> fields, std::string_view key)
{
    for (const auto& field : fields)
        if (key == field.key)
            return &field;
    return nullptr;
}

// Writes the shown form of `key` into `out`; false (and `out` untouched) for an
// unknown key.
template <class Block>
bool GetStyleField(const Block& block, std::span<const StyleField<Block>> fields, std::string_view key,
                   StyleValue& out)
{
    const StyleField<Block>* field = FindStyleField(fields, key);
    if (!field)
        return false;
    std::visit(StyleOverloads{
                   [&](int32_t Block::*m) { out = static_cast<int>(block.*m); },
                   [&](float Block::*m) { out = ShownFromStored(block.*m, field->scale); },
                   [&](auto m) { out = block.*m; },
               },
               field->member);
    return true;
}

// Stores `value` into `key` when the key is known and the value has the
// field's kind; anything else changes nothing.
template <class Block>
void SetStyleField(Block& block, std::span<const StyleField<Block>> fields, std::string_view key,
                   const StyleValue& value)
{
    const StyleField<Block>* field = FindStyleField(fields, key);
    if (!field)
        return;
    std::visit(StyleOverloads{
                   [&](int32_t Block::*m) {
                       if (const int* v = std::get_if<int>(&value))
                           block.*m = std::clamp<int32_t>(*v, field->lo, field->hi);
                   },
                   [&](float Block::*m) {
                       if (const int* v = std::get_if<int>(&value))
                           block.*m = StoredFromShown(*v, field->scale);
                   },
                   [&]<class T>(T Block::*m) {
                       if (const T* v = std::get_if<T>(&value))
                           block.*m = *v;
                   },
               },
               field->member);
}

template <class Block>
void CopyStyleFields(Block& to, const Block& from, std::span<const StyleField<Block>> fields)
{
    for (const auto& field : fields)
        std::visit([&](auto m) { to.*m = from.*m; }, field.member);
}

template <class Block>
void WriteStyleFields(const Block& block, std::span<const StyleField<Block>> fields, Archive& ar)
{
    for (const auto& field : fields)
        std::visit(StyleOverloads{
                       [&](int32_t Block::*m) { ar.WriteInt32(block.*m); },
                       [&](float Block::*m) { ar.WriteFloat(block.*m); },
                       [&](HslColor Block::*m) {
                           ar.WriteFloat((block.*m).h);
                           ar.WriteFloat((block.*m).s);
                           ar.WriteFloat((block.*m).l);
                       },
                       [&](Gradient Block::*m) { WriteGradientRecord(ar, block.*m); },
                       [&](GlossShape Block::*m) { WriteGlossShape(ar, block.*m); },
                   },
                   field.member);
}

// Reads the fields in table order. Values no later step could use are
// repaired here: int fields are clamped into their range, non-finite floats
// take the field's default (`defaults` is a newly constructed block). Throws
// ArchiveError when the bytes run out, like every archive read.
template <class Block>
void ReadStyleFields(Block& block, std::span<const StyleField<Block>> fields, Archive& ar, const Block& defaults)
{
    for (const auto& field : fields)
        std::visit(StyleOverloads{
                       [&](int32_t Block::*m) { block.*m = std::clamp<int32_t>(ar.ReadInt32(), field.lo, field.hi); },
                       [&](float Block::*m) { block.*m = FiniteOr(ar.ReadFloat(), defaults.*m); },
                       [&](HslColor Block::*m) {
                           HslColor c;
                           c.h = ar.ReadFloat();
                           c.s = ar.ReadFloat();
                           c.l = ar.ReadFloat();
                           block.*m = FiniteOr(c, defaults.*m);
                       },
                       [&](Gradient Block::*m) { ReadGradientRecord(ar, block.*m); },
                       [&](GlossShape Block::*m) {
                           GlossShape shape = ReadGlossShape(ar);
                           for (int i = 0; i < 4; ++i) {
                               shape[i].x = FiniteOr(shape[i].x, (defaults.*m)[i].x);
                               shape[i].y = FiniteOr(shape[i].y, (defaults.*m)[i].y);
                               shape[i].z = FiniteOr(shape[i].z, (defaults.*m)[i].z);
                           }
                           block.*m = shape;
                       },
                   },
                   field.member);
}

// The version check every block reader starts with: a version above the one
// this program writes belongs to a newer program and is refused.
[[nodiscard]] inline bool ReadStyleVersion(Archive& ar, int32_t known, int32_t& version)
{
    version = ar.ReadInt32();
    return version <= known;
}
