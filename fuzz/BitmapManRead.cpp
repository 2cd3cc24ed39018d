// The picture section of a project (BitmapMan::LoadAll) on hostile input.
// Whatever it accepts must serve every level choice and save again; a
// checked-step report is a finding, so it aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "imaging/BitmapMan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageHook([](const std::string&) {});
        SetReporterHook([](const std::string&) -> ReportChoice { std::abort(); });
        return true;
    }();
    (void)ready;
    BitmapMan store;
    Archive in(data, size);
    (void)store.LoadAll(in);
    std::vector<std::string> ids;
    for (size_t i = 0; i < store.Count(); ++i) {
        const std::string& id = store.Entry(i)->id;
        ids.push_back(id);
        for (float scale : {1.0f, 0.5f, 0.2f, 0.01f}) {
            float s = scale;
            if (!store.GetBitmap(id, &s))
                std::abort();
        }
    }
    Archive out;
    store.SaveUsed(out, ids);
    BitmapMan again;
    Archive back(out.Data());
    if (!again.LoadAll(back) || again.Count() != store.Count())
        std::abort();
    return 0;
}
