// Reference pictures of every effect: one rounded shape with each effect
// alone and with all of them at once, at zoom 1 and at zoom 2 (the view
// scaled by two onto a canvas twice the size), compared exactly.
//
// VM_UPDATE_FIXTURES=1 rewrites the pictures (a deliberate act: look at every
// one before keeping it and say why in the commit). On a mismatch the actual
// picture is written to the test's working directory as
// effects-actual-<name>.png.
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "SceneFixture.h"

namespace {

const std::string kLooks = std::string(VM_FIXTURES_DIR) + "/effects-looks/";

// A rectangle with quarter-circle corners of radius `rad`, wound like RectPath.
Elements RoundedRectPath(double l, double t, double r, double b, double rad)
{
    const double k = 0.5522847498 * rad;
    return {{0, l + rad, t},
            {1, r - rad, t},
            {3, r - rad + k, t, r, t + rad - k, r, t + rad},
            {1, r, b - rad},
            {3, r, b - rad + k, r - rad + k, b, r - rad, b},
            {1, l + rad, b},
            {3, l + rad - k, b, l, b - rad + k, l, b - rad},
            {1, l, t + rad},
            {3, l, t + rad - k, l + rad - k, t, l + rad, t}};
}

// Canvas at zoom 1. The shape leaves room on every side for the blurred
// effects; below it the reflection needs the most: it mirrors the object's
// total bounds, blur margins included, so with every effect on it starts
// well below the visible glow and reaches row 170.
constexpr int kWidth = 160;
constexpr int kHeight = 192;

void DropShadow(NdShape& s)
{
    s.outshad.enable = 1;
    s.outshad.opacity = 0.6f;
    s.outshad.size = 4;
    s.outshad.distance = 6;
    s.outshad.angle = RadiansFromDegrees(45);
}

void OuterGlow(NdShape& s)
{
    s.outglow.enable = 1;
    s.outglow.color = {40, 240, 120};  // yellow
    s.outglow.size = 6;
    s.outglow.spread = 20;
}

void InnerShadow(NdShape& s)
{
    s.inshad.enable = 1;
    s.inshad.opacity = 0.7f;
    s.inshad.size = 4;
    s.inshad.distance = 4;
}

void InnerGlowEdge(NdShape& s)
{
    s.inglow.enable = 1;
    s.inglow.size = 6;
    s.inglow.choke = 20;
    s.inglow.style = INGLOW_EDGE;
}

void InnerGlowCentre(NdShape& s)
{
    InnerGlowEdge(s);
    s.inglow.style = INGLOW_CENTER;
}

void Stroke(NdShape& s)
{
    s.stroke.enable = 1;
    s.stroke.style = STROKE_OUTSIDE;
    s.stroke.size = 6;
    s.stroke.color = {0, 0, 40};
}

void Emboss(NdShape& s)
{
    s.emboss.enable = 1;
    s.emboss.size = 3;
    s.emboss.soften = 2;
    s.emboss.angle = RadiansFromDegrees(120);
}

void Gloss(NdShape& s)
{
    s.glitter.enable = 1;
}

void Reflection(NdShape& s)
{
    s.reflect.enable = 1;
    s.reflect.opacity = 0.4f;
    s.reflect.size = 0.5f;
    s.reflect.pos = 0.05f;
}

void AllEffects(NdShape& s)
{
    s.grad.fill = FILL_LINEAR;
    s.grad.gd = Gradient({150, 240, 150}, 1, {160, 240, 70}, 1);
    for (auto* add : {DropShadow, OuterGlow, InnerShadow, InnerGlowEdge, Stroke, Emboss, Gloss, Reflection})
        add(s);
}

struct Look {
    const char* name;
    void (*apply)(NdShape&);
};

const Look kLooksTable[] = {
    {"drop_shadow", DropShadow},
    {"outer_glow", OuterGlow},
    {"inner_shadow", InnerShadow},
    {"inner_glow_edge", InnerGlowEdge},
    {"inner_glow_centre", InnerGlowCentre},
    {"stroke", Stroke},
    {"emboss", Emboss},
    {"gloss", Gloss},
    {"reflection", Reflection},
    {"all", AllEffects},
};

using LookParam = std::tuple<Look, int>;  // the effect, the zoom

std::string LookName(const LookParam& p)
{
    return std::string(std::get<0>(p).name) + "_zoom" + std::to_string(std::get<1>(p));
}

class EffectLooksTest : public SceneTest, public ::testing::WithParamInterface<LookParam> {};

TEST_P(EffectLooksTest, MatchesReference)
{
    const Look& look = std::get<0>(GetParam());
    const int zoom = std::get<1>(GetParam());
    const std::string name = LookName(GetParam());

    NdGroup root;
    auto* s = static_cast<NdShape*>(root.Add(PathShape(RoundedRectPath(40, 26, 120, 86, 16), {150, 200, 110})));
    look.apply(*s);
    SImage img;
    ASSERT_EQ(RenderToImage(root, img, kWidth * zoom, kHeight * zoom, Matrix4::Scale(static_cast<float>(zoom))), 0);

    ExpectReferencePicture(img, kLooks, name, "effects-actual-");
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectLooksTest,
                         ::testing::Combine(::testing::ValuesIn(kLooksTable), ::testing::Values(1, 2)),
                         [](const auto& info) { return LookName(info.param); });

}  // namespace
