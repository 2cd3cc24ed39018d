// The project reader (NdScene::ReadPacked, NdScene::ReadJsonText) on hostile
// input.
//
// The first input byte picks the form: 0 mod 3, the rest is a scene archive
// packed here first, so mutations reach the archive readers behind the
// scrambler and zlib; 1 mod 3, the rest is the packed file itself; 2 mod 3,
// the rest is JSON text. A checked-failure report is a finding: no file may
// cause one. The program never keeps what a failed read left behind (it
// reads into a scene of its own and drops it), so only an accepted scene
// must copy, compare and write again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Archive.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "scene/NdScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageHook([](const std::string&) {});
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    NdScene scene;
    bool accepted = false;
    switch (data[0] % 3) {
    case 0:
        accepted = scene.ReadPacked(PackContainer(kMagicProject, data + 1, size - 1, kStepProject));
        break;
    case 1:
        accepted = scene.ReadPacked(std::vector<uint8_t>(data + 1, data + size));
        break;
    default:
        accepted = scene.ReadJsonText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        break;
    }
    if (!accepted) {
        // As a failed open does: the pictures it read go again.
        scene.objs.clear();
        scene.FreeBitmaps();
        return 0;
    }
    // Whatever was accepted can be copied, compared and written again.
    NdSceneHolder copy;
    scene.CopyTo(copy);
    if (!copy.Equals(scene))
        std::abort();
    Archive ar;
    scene.Write(ar);
    scene.objs.clear();
    scene.FreeBitmaps();
    return 0;
}
