// A group in plain mode draws its plain children straight onto the target and
// composes only the children that act on what lies below them (with whatever
// they overlap) in layer images. Every scene here is also composed the slow,
// obvious way, in one image of the whole group, and the two must agree: bit
// for bit on a cleared target, within rounding over a backdrop.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "SceneFixture.h"

namespace {

using GroupRenderTest = SceneTest;

// The group's children composed in one image of the group's visible part,
// which then lands on the target "over".
void RenderThroughOneImage(NdGroup& g, SImage& target, IPoint zpos)
{
    const IRect rc = NdObj::TargetRect(target, zpos).Intersect(g.bounds);
    if (rc.IsEmpty())
        return;
    SImage whole;
    ASSERT_TRUE(whole.Create(rc.Width(), rc.Height(), 0, 1));
    for (auto& child : g.objs)
        ASSERT_EQ(child->Render(whole, {-rc.left, -rc.top}), 0);
    target.Overlay(whole, {rc.left + zpos.x, rc.top + zpos.y}, BLEND_OVER);
}

NdShape* AddShape(NdGroup& g, std::unique_ptr<NdShape> s, int mode, float opacity = 1)
{
    s->blend = mode;
    s->opacity = opacity;
    return static_cast<NdShape*>(g.Add(std::move(s)));
}

struct SceneCase {
    const char* name;
    std::function<void(NdGroup&)> build;
};

const SceneCase kScenes[] = {
    {"half transparent overs overlapping",
     [](NdGroup& g) {
         AddShape(g, RectShape(5, 5, 60, 50), BLEND_OVER, 0.6f);
         AddShape(g, CircleShape(50, 40, 25, {160, 240, 120}), BLEND_OVER, 0.5f);
         AddShape(g, RectShape(70, 60, 115, 95, {40, 240, 120}), BLEND_OVER, 0.8f);
     }},
    {"knockout over two shapes, a shape apart and one on top",
     [](NdGroup& g) {
         AddShape(g, RectShape(5, 5, 60, 60), BLEND_OVER, 0.7f);
         AddShape(g, RectShape(90, 5, 115, 30, {160, 240, 120}), BLEND_OVER);
         AddShape(g, CircleShape(40, 40, 20, {80, 240, 120}), BLEND_OVER, 0.9f);
         AddShape(g, CircleShape(35, 35, 15), BLEND_KNOCKOUT);
         AddShape(g, RectShape(30, 50, 100, 90, {200, 240, 120}), BLEND_OVER, 0.5f);
     }},
    {"plain shape below a knockout and overlapping another layered shape",
     [](NdGroup& g) {
         AddShape(g, RectShape(40, 10, 110, 80, {120, 240, 120}), BLEND_OVER, 0.6f);
         AddShape(g, RectShape(5, 5, 60, 60), BLEND_OVER);
         AddShape(g, CircleShape(30, 30, 15), BLEND_KNOCKOUT);
         AddShape(g, RectShape(80, 60, 118, 98, {40, 240, 120}), BLEND_OVER, 0.7f);
     }},
    {"plain shape over a layered one that a knockout cuts elsewhere",
     [](NdGroup& g) {
         AddShape(g, RectShape(5, 5, 50, 50), BLEND_OVER);
         AddShape(g, RectShape(40, 40, 80, 80, {80, 240, 120}), BLEND_OVER);
         AddShape(g, CircleShape(15, 15, 10), BLEND_KNOCKOUT);
     }},
    {"intersection and addition with shapes above and below",
     [](NdGroup& g) {
         AddShape(g, RectShape(5, 5, 50, 50), BLEND_OVER, 0.8f);
         AddShape(g, CircleShape(40, 40, 20, {160, 240, 120}), BLEND_INTERSECTION);
         AddShape(g, RectShape(60, 10, 100, 60, {40, 240, 120}), BLEND_OVER, 0.6f);
         AddShape(g, CircleShape(85, 50, 18, {200, 240, 100}), BLEND_ADD, 0.7f);
         AddShape(g, RectShape(20, 70, 110, 95, {100, 240, 120}), BLEND_OVER, 0.5f);
     }},
    {"clipping mask in the middle of the stack",
     [](NdGroup& g) {
         AddShape(g, RectShape(5, 5, 60, 60), BLEND_OVER);
         AddShape(g, RectShape(90, 70, 115, 95, {160, 240, 120}), BLEND_OVER);
         AddShape(g, CircleShape(40, 40, 30, {80, 240, 120}), BLEND_CLIP);
         AddShape(g, RectShape(50, 50, 110, 90, {40, 240, 120}), BLEND_OVER, 0.6f);
     }},
    {"nested group with a knockout and a reflected shape",
     [](NdGroup& g) {
         AddShape(g, RectShape(0, 0, 120, 20, {30, 240, 120}), BLEND_OVER, 0.5f);
         auto inner = std::make_unique<NdGroup>();
         AddShape(*inner, RectShape(10, 10, 60, 50), BLEND_OVER);
         AddShape(*inner, CircleShape(35, 30, 12), BLEND_KNOCKOUT);
         g.Add(std::move(inner));
         NdShape* s = AddShape(g, RectShape(70, 20, 100, 50, {160, 240, 120}), BLEND_OVER, 0.9f);
         s->reflect.enable = 1;
         s->reflect.opacity = 0.6f;
         AddShape(g, CircleShape(85, 75, 14, {220, 240, 120}), BLEND_OVER, 0.6f);
     }},
};

struct View {
    const char* name;
    int width, height;
    IPoint zpos;
};

const View kViews[] = {
    {"whole", 120, 100, {0, 0}},
    {"moved and cut", 70, 55, {-37, -23}},
    {"left part only", 32, 100, {0, 0}},
    {"right part only", 25, 100, {-95, 0}},
    {"beyond the scene", 40, 40, {-200, 0}},
};

// The pixels of a render of g into a target filled with `backdrop`.
void Render(NdGroup& g, const View& v, uint32_t backdrop, bool slow, SImage& out)
{
    ASSERT_TRUE(out.Create(v.width, v.height, backdrop, 1));
    if (slow)
        RenderThroughOneImage(g, out, v.zpos);
    else
        ASSERT_EQ(g.Render(out, v.zpos), 0);
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

TEST_F(GroupRenderTest, MatchesTheWholeGroupImage)
{
    const Matrix4 view;
    // Cleared: exact. Over an opaque or a half transparent backdrop, plain
    // children land one by one instead of as one image: rounding only.
    const struct {
        uint32_t color;
        int tolerance;
    } backdrops[] = {{0, 0}, {0xFF2040C0, 1}, {0x80404000, 1}};
    for (const SceneCase& scene : kScenes) {
        NdGroup g;
        scene.build(g);
        ASSERT_EQ(g.Update(view, view, view), 0);
        for (const View& v : kViews) {
            for (const auto& backdrop : backdrops) {
                SCOPED_TRACE(std::string(scene.name) + ", view " + v.name + ", backdrop " +
                             std::to_string(backdrop.color));
                SImage fast, slow;
                Render(g, v, backdrop.color, false, fast);
                Render(g, v, backdrop.color, true, slow);
                for (int y = 0; y < v.height; ++y)
                    for (int x = 0; x < v.width; ++x)
                        ASSERT_LE(ChannelDistance(Pixel(fast, x, y), Pixel(slow, x, y)), backdrop.tolerance)
                            << x << "," << y << ": " << std::hex << Pixel(fast, x, y) << " against "
                            << Pixel(slow, x, y);
            }
        }
    }
}

TEST_F(GroupRenderTest, TopLevelKnockoutLeavesTheBackdrop)
{
    NdGroup g;
    AddShape(g, RectShape(0, 0, 60, 60), BLEND_OVER);
    AddShape(g, CircleShape(30, 30, 15), BLEND_KNOCKOUT);
    // Far from both, a plain shape goes straight onto the target.
    AddShape(g, RectShape(100, 0, 120, 20, {80, 240, 120}), BLEND_OVER);
    ASSERT_EQ(g.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    SImage target;
    ASSERT_TRUE(target.Create(120, 60, 0xFF0000FF, 1));
    ASSERT_EQ(g.Render(target, {}), 0);
    EXPECT_EQ(Pixel(target, 30, 30), 0xFF0000FFu);  // the hole shows the backdrop
    EXPECT_EQ(Pixel(target, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(Pixel(target, 110, 10) >> 24, 255u);
    EXPECT_NE(Pixel(target, 110, 10), 0xFF0000FFu);
}

TEST_F(GroupRenderTest, PlainGroupKeepsNoImageOfItsOwn)
{
    NdGroup g;
    AddShape(g, RectShape(0, 0, 60, 60), BLEND_OVER, 0.5f);
    AddShape(g, CircleShape(50, 50, 20), BLEND_OVER);
    ASSERT_EQ(g.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    SImage target;
    ASSERT_TRUE(target.Create(80, 80, 0, 1));
    ASSERT_EQ(g.Render(target, {}), 0);
    EXPECT_EQ(g.gimg.buf, nullptr);
    EXPECT_EQ(Pixel(target, 50, 50) >> 24, 255u);

    // Its own gloss needs the whole group image.
    g.glitter.enable = 1;
    ASSERT_EQ(g.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(g.Render(target, {}), 0);
    ASSERT_NE(g.gimg.buf, nullptr);
    EXPECT_EQ(g.gimg.w, g.grect.Width());
}

}  // namespace
