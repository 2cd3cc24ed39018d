// The private clipboard block, both ways.
#include "export/ClipboardBlock.h"

#include "base/Archive.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "scene/NdSceneHolder.h"

// The holder is archived, then the archive is packed. Either failure shows the copy-error message
// and gives an empty vector, so an empty result has already been reported.
std::vector<uint8_t> EncodeClipboardBlock(NdSceneHolder& holder)
{
    std::vector<uint8_t> archiveBytes;
    try {
        Archive ar;
        holder.Write(ar);
        archiveBytes = ar.TakeData();
    } catch (const ArchiveError&) {
        ShowMessage(kSceneCopyErrorText);
        return {};
    }
    std::vector<uint8_t> block = PackContainer(kMagicClipboard, archiveBytes, kStepClipboard);
    if (block.empty())
        ShowMessage(kSceneCopyErrorText);
    return block;
}

bool DecodeClipboardBlock(const uint8_t* data, size_t size, NdSceneHolder& holder)
{
    std::vector<uint8_t> archiveBytes;
    // An unpack failure skips the archive read and reaches the same clear and message as a read
    // failure.
    bool ok = UnpackContainer(data, size, kMagicClipboard, kStepClipboard, archiveBytes);
    if (ok) {
        try {
            Archive ar(std::move(archiveBytes));
            // A false result from holder.Read and an ArchiveError thrown inside it are treated
            // alike.
            ok = holder.Read(ar);
        } catch (const ArchiveError&) {
            ok = false;
        }
    }
    if (!ok) {
        // Whatever was read before the failure is not pasted.
        holder.objs.clear();
        ShowMessage(kInvalidClipboardText);
    }
    return ok;
}
