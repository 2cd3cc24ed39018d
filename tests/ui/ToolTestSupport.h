// Shared helpers of the tool-window tests: the interface images from the
// build's data folder, a small shape library and style library made in
// memory, a scene's archive bytes, and slider drags by scripted mouse input.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "base/Archive.h"
#include "base/Settings.h"
#include "library/NdStyleLib.h"
#include "library/ShapeLib.h"
#include "scene/NdScene.h"
#include "scene/UiText.h"
#include "support/Shapes.h"
#include "ui/controls/SMenu.h"
#include "ui/platform/ResManager.h"

// The interface images the build writes into data/ beside the test program.
inline bool LoadInterfaceImages()
{
    if (AppResources().IsLoaded())
        return true;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    if (!std::filesystem::exists(folder / "data" / "ires.dat"))
        return false;
    return AppResources().Load(folder.string());
}

// Categories of unit-sized items: category c holds `counts[c]` shapes, item
// n a square of half side 1 (n even) or a circle of radius 1 (n odd); item 1
// of category 0 has two contours.
inline void MakeShapeLibrary(ShapeLib& lib, const std::vector<int>& counts)
{
    lib.objs.clear();
    for (size_t c = 0; c < counts.size(); ++c) {
        auto cat = std::make_unique<NdGroup>();
        cat->name = "Category " + std::to_string(c);
        for (int n = 0; n < counts[c]; ++n) {
            std::unique_ptr<NdShape> s;
            if (c == 0 && n == 1) {
                Elements two = RectPath(-1, -1, -0.2, 1);
                const Elements right = RectPath(0.2, -1, 1, 1);
                two.insert(two.end(), right.begin(), right.end());
                s = PathShape(two, {0, 0, 120});
            } else {
                s = n % 2 == 0 ? RectShape(-1, -1, 1, 1) : CircleShape(0, 0, 1);
            }
            s->name = "Item " + std::to_string(n);
            cat->Add(std::move(s));
        }
        lib.Add(std::move(cat));
    }
}

// Entry 0 ("Last Styles & Solid") and two named styles with a stroke.
inline void MakeStyleLibrary(NdStyleLib& lib)
{
    lib.objs.clear();
    const HslColor fills[3] = {{0, 0, 120}, {150, 200, 100}, {20, 240, 90}};
    const char* names[3] = {NdStyleLib::kFirstCategory, "Blue Glass", "Red Brick"};
    for (int k = 0; k < 3; ++k) {
        auto s = RectShape(-1, -1, 1, 1, fills[k]);
        s->name = names[k];
        if (k > 0) {
            s->stroke.enable = 1;
            s->stroke.size = 2;
            s->stroke.color = HslColor{static_cast<float>(40 * k), 240, 60};
        }
        lib.Add(std::move(s));
    }
}

inline std::vector<uint8_t> ArchiveOf(NdScene& scene)
{
    Archive ar;
    scene.Write(ar);
    return ar.Data();
}

// One drag of a menu slider to `pos`: press there, release; the messages
// it posts are delivered.
inline void DragSlider(ui::SMenu& menu, int id, int pos)
{
    for (int i = 0; i < menu.ItemCount(); ++i) {
        ui::MenuButton* item = menu.ItemAt(i);
        if (item->Number() != id || item->ItemKind() != ui::MenuButton::kSlider)
            continue;
        Mouse(*item, QEvent::MouseButtonPress, 30 + pos, 5);
        Mouse(*item, QEvent::MouseButtonRelease, 30 + pos, 5);
        Deliver();
        return;
    }
    ADD_FAILURE() << "no slider " << id;
}

// Clicks text item `id` of a menu.
inline void ClickItem(ui::SMenu& menu, int id)
{
    for (int i = 0; i < menu.ItemCount(); ++i) {
        ui::MenuButton* item = menu.ItemAt(i);
        if (item->Number() != id || item->ItemKind() != ui::MenuButton::kText)
            continue;
        Mouse(*item, QEvent::MouseButtonPress, 40, 5);
        Mouse(*item, QEvent::MouseButtonRelease, 40, 5);
        Deliver();
        return;
    }
    ADD_FAILURE() << "no item " << id;
}

// The interface scale for one test.
class ScaleGuard {
public:
    explicit ScaleGuard(float s) : saved_(UiText::interfaceScale) { UiText::interfaceScale = s; }
    ~ScaleGuard() { UiText::interfaceScale = saved_; }

private:
    float saved_;
};

class ToolTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (!LoadInterfaceImages())
            GTEST_SKIP() << "data/ires.dat not built";
        SetAppSettings(std::make_unique<MemorySettings>());
    }
};
