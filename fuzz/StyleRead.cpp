// Feeds bytes to every style block's archive reader in turn, each continuing
// where the previous one stopped, the way object records chain them.
#include <cstddef>
#include <cstdint>

#include "base/Archive.h"
#include "effects/StyleRecord.h"

namespace {

template <class Block>
void ReadOne(Archive& ar)
{
    Block block;
    try {
        if (!block.Read(ar))
            return;
    } catch (const ArchiveError&) {
        return;
    }
    // Whatever was accepted must be usable: show every field and describe it.
    StyleValue out;
    for (const char* field : {"enable", "fill", "style", "contour", "opacity", "size", "angle", "depth", "pos"})
        block.GetValue(field, out);
    Archive again;
    block.Write(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Archive ar(data, size);
    ReadOne<FiGradient>(ar);
    ReadOne<FiEmboss>(ar);
    ReadOne<FiOutShad>(ar);
    ReadOne<FiInShad>(ar);
    ReadOne<FiStroke>(ar);
    ReadOne<FiOutGlow>(ar);
    ReadOne<FiInGlow>(ar);
    ReadOne<FiReflect>(ar);
    ReadOne<FiGlitter>(ar);

    Archive whole(data, size);
    ShapeStyle style;
    try {
        if (style.Read(whole)) {
            std::string text;
            style.grad.Describe(text);
            style.stroke.Describe(text);
        }
    } catch (const ArchiveError&) {
    }
    return 0;
}
