/*
 * Holds the process-wide shape library, a group whose children are category groups of items.
 * Loading clears the library, unpacks and reads the whole group, requires every category to be a
 * group, and then gives every item the default gradient. Lookups go by category and item index,
 * CopyShape builds an independent object through the factory, and Pack writes the group back in
 * the same container.
 */
#include "library/ShapeLib.h"

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "imaging/Gradient.h"
#include "scene/NdFactory.h"

ShapeLib ShapeLib::slib;

// The result is discarded; Read itself shows the message on failure.
void LoadShapeLibrary(const std::string& ep) { (void)ShapeLib::slib.Read(ep + "/data/out7.dat"); }

void FreeShapeLibrary() { ShapeLib::slib.objs.clear(); }

bool ShapeLib::ReadFromMemory(const uint8_t* bytes, size_t size)
{
    // Clearing first means every failure below leaves the library empty.
    objs.clear();
    ByteBlock payload;
    if (size == 0 || !UnpackContainer(bytes, size, kMagicShapes, kStepShapes, payload))
        return false;
    bool ok = false;
    try {
        Archive ar(std::move(payload));
        ok = NdGroup::Read(ar);
    } catch (const ArchiveError&) {
        ok = false;
    }
    // Every category must be a group: the item lookups rely on it.
    for (const auto& cat : objs)
        if (cat->type != ND_GROUP)
            ok = false;
    if (!ok) {
        objs.clear();
        return false;
    }
    // Every item's fill starts with the default gradient, white to black.
    Select(1);
    SetValue("styles.gradient.gd", StyleValue(Gradient()));
    Select(0);
    return true;
}

bool ShapeLib::Read(const std::string& path)
{
    objs.clear();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || !ReadFromMemory(bytes.data(), bytes.size())) {
        ShowMessage("File could not be opened: " + path);
        return false;
    }
    return true;
}

int ShapeLib::CountShapes(int cat) const
{
    // An index outside the list gives 0 items instead of a report.
    if (cat < 0 || cat >= CountCats())
        return 0;
    return static_cast<int>(static_cast<const NdGroup&>(*objs[static_cast<size_t>(cat)]).objs.size());
}

NdObj* ShapeLib::GetShape(int cat, int n)
{
    // Bad indices raise a checked-step report and give null.
    if (!VM_CHECK_NAMED("cat<CountCats()", cat >= 0 && cat < CountCats()))
        return nullptr;
    if (!VM_CHECK_NAMED("n<CountShapes(cat)", n >= 0 && n < CountShapes(cat)))
        return nullptr;
    return static_cast<NdGroup&>(*objs[static_cast<size_t>(cat)]).objs[static_cast<size_t>(n)].get();
}

std::unique_ptr<NdObj> ShapeLib::CopyShape(int cat, int n)
{
    NdObj* item = GetShape(cat, n);
    if (!item)
        return nullptr;
    // A type the factory does not make gives null, and that null is returned.
    std::unique_ptr<NdObj> copy = MakeObject(item->type);
    if (copy)
        item->CopyTo(*copy);
    return copy;
}

std::vector<uint8_t> ShapeLib::Pack()
{
    Archive ar;
    // The payload is the bare group record, with no separate magic or version, matching the
    // NdGroup::Read in ReadFromMemory.
    Write(ar);
    return PackContainer(kMagicShapes, ar.Data(), kStepShapes);
}
