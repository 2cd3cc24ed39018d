/*
 * Reads and writes the gradient editor's named presets as a packed container whose payload is an
 * archive of magic, version, count, and then each gradient followed by its name. ReadFromMemory
 * parses into a local list and moves it into presets only after every record has been read, so a
 * failed read leaves the list as it was. Load and Save wrap ReadFromMemory and Pack with
 * whole-file input and output, and show a message on failure.
 */
#include "library/GradientPresets.h"

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "scene/StBase.h"

namespace {

// The smallest preset record: a gradient with two stops of each kind
// (16 + 2 x 16 + 2 x 8 bytes) and an empty name (1 byte).
constexpr size_t kMinPresetBytes = 65;
// The file is a few kilobytes; anything far larger is not a presets file.
constexpr size_t kMaxFileBytes = size_t(64) << 20;

}  // namespace

std::string GradientPresets::DefaultPath() { return StBase::exe_path + "/data/gset.dat"; }

bool GradientPresets::ReadFromMemory(const uint8_t* bytes, size_t size)
{
    ByteBlock payload;
    // Zero bytes are rejected before unpacking, and the container must carry this file's magic and
    // key-stream step.
    if (size == 0 || !UnpackContainer(bytes, size, kMagicGradientPresets, kStepGradientPresets, payload))
        return false;
    std::vector<std::unique_ptr<GradientPreset>> read;
    try {
        Archive ar(std::move(payload));
        // The payload repeats the magic, and it must match as well.
        if (ar.ReadUInt32() != kMagicGradientPresets)
            return false;
        const int32_t version = ar.ReadInt32();
        // Versions from 0 up to kVersion are accepted and all read the same way.
        if (version < 0 || version > kVersion)
            return false;
        const int32_t count = ar.ReadInt32();
        // This bounds count by the bytes left, so a forged count cannot make reserve allocate a
        // huge block: with 650 bytes remaining, at most 10 presets pass.
        if (count < 0 || static_cast<size_t>(count) > ar.Remaining() / kMinPresetBytes)
            return false;
        read.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            auto p = std::make_unique<GradientPreset>();
            p->gd.Read(ar);
            p->name = ar.ReadString();
            // The editor offers straight transitions only for presets.
            p->gd.smooth = 0;
            read.push_back(std::move(p));
        }
    } catch (const ArchiveError&) {
        return false;
    }
    presets = std::move(read);
    return true;
}

std::vector<uint8_t> GradientPresets::Pack() const
{
    Archive ar;
    ar.WriteUInt32(kMagicGradientPresets);
    ar.WriteInt32(kVersion);
    ar.WriteInt32(static_cast<int32_t>(presets.size()));
    for (const auto& p : presets) {
        p->gd.Write(ar);
        ar.WriteString(p->name);
    }
    return PackContainer(kMagicGradientPresets, ar.Data(), kStepGradientPresets);
}

bool GradientPresets::Load(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // ReadWholeFile is capped at kMaxFileBytes, and either failure gives the same message.
    if (!ReadWholeFile(path, bytes, kMaxFileBytes) || !ReadFromMemory(bytes.data(), bytes.size())) {
        ShowMessage("File could not be opened: " + path);
        return false;
    }
    return true;
}

bool GradientPresets::Save(const std::string& path) const
{
    const std::vector<uint8_t> packed = Pack();
    // An empty result from Pack counts as a failed save.
    if (packed.empty() || !WriteFileAtomically(path, packed)) {
        ShowMessage("Gradient presets file could not be saved: " + path);
        return false;
    }
    return true;
}
