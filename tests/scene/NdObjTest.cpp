// The scene objects as records: factory, labels, copies, key paths, colours,
// archive forms (hostile input included), combine and split, grouping.
#include <json/json.h>

#include "base/Archive.h"
#include "scene/NdBitmap.h"
#include "scene/NdFactory.h"
#include "scene/StBase.h"
#include "scene/UiShape.h"
#include "SceneFixture.h"

using ObjTest = SceneTest;

TEST_F(ObjTest, FactoryMakesKnownCodesAndReportsOthers)
{
    NdGroup g;
    struct Row {
        int code;
        bool made;
    } rows[] = {{1, true}, {2, true}, {-1, true}, {5, false}, {-2, false}};
    for (const Row& row : rows) {
        NdObj* o = CreateObject(row.code, &g);
        EXPECT_EQ(o != nullptr, row.made) << row.code;
        if (o) {
            EXPECT_EQ(o->type, row.code);
        }
    }
    EXPECT_EQ(g.objs.size(), 3u);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("o!=NULL"), std::string::npos);
    reports.clear();
}

// The label is the type word, a space and the name, or "unnamed"; past 20 characters it is cut to
// 17 and "..." is added. Worked: "Shape " plus the 25-character name is 31 characters, so 17 are
// kept ("Shape abcdefghijk") and "..." makes 20.
TEST_F(ObjTest, Labels)
{
    NdShape s;
    EXPECT_EQ(s.Label(), "Shape unnamed");
    s.name = "abcdefghijklmnopqrstuvwxy";  // 25 characters
    EXPECT_EQ(s.Label(), "Shape abcdefghijk...");
    s.name = "exactly14chars";  // "Shape " + 14 = 20: not cut
    EXPECT_EQ(s.Label(), "Shape exactly14chars");
    NdGroup g;
    EXPECT_EQ(g.Label(), "Group unnamed");
    NdBitmap b;
    b.name = "logo";
    EXPECT_EQ(b.Label(), "Bitmap logo");
}

// Key paths have three parts: "styles", a block and a field. An unselected shape neither answers
// nor changes, so GetInt fails until selected is set.
TEST_F(ObjTest, KeyPathsActOnSelectedShapesOnly)
{
    NdShape s;
    s.opacity = 0.555f;
    int v = -1;
    EXPECT_FALSE(s.GetInt("styles.general.opacity", v));
    s.selected = 1;
    // Opacity is read as a rounded percentage: 0.555 gives 55.5, which rounds to 56.
    EXPECT_TRUE(s.GetInt("styles.general.opacity", v));
    EXPECT_EQ(v, 56);

    // valid is set first so the test can see that a change through a key path clears it.
    s.valid = 1;
    // Percent values are stored as fractions: 25 becomes 0.25.
    s.SetInt("styles.general.embolden", 25);
    EXPECT_FLOAT_EQ(s.embolden, 0.25f);
    EXPECT_EQ(s.valid, 0);
    s.SetInt("styles.outshad.enable", 1);
    EXPECT_EQ(s.outshad.enable, 1);
    EXPECT_TRUE(s.GetInt("styles.outshad.enable", v));
    // A first part other than "styles" changes nothing.
    s.SetInt("stylez.general.opacity", 10);
    EXPECT_FLOAT_EQ(s.opacity, 0.555f);
    // Opacity stays a fraction whatever the value.
    s.SetInt("styles.general.opacity", 400);
    EXPECT_FLOAT_EQ(s.opacity, 1.0f);
}

// A group passes key paths on to its selected children only; unselected children keep their
// values.
TEST_F(ObjTest, GroupRoutesKeyPathsToSelectedChildren)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 10, 10));
    g.Add(RectShape(0, 0, 10, 10));
    g.objs[1]->selected = 1;
    g.objs[1]->opacity = 0.3f;
    int v = 0;
    // Only child 1 is selected, so its opacity of 0.3 is the answer, as 30.
    EXPECT_TRUE(g.GetInt("styles.general.opacity", v));
    EXPECT_EQ(v, 30);
    g.SetInt("styles.general.blend", 3);
    EXPECT_EQ(g.objs[0]->blend, 0);
    EXPECT_EQ(g.objs[1]->blend, 3);
    EXPECT_TRUE(g.GetInt("styles.general.blend", v));
    EXPECT_EQ(v, 3);
    // The value 9 is refused, so child 1 keeps the blend of 3 set above.
    g.SetInt("styles.general.blend", 9);  // out of range: ignored
    EXPECT_EQ(g.objs[1]->blend, 3);
    g.SetInt("styles.reflect.enable", 1);
    EXPECT_EQ(g.objs[0]->reflect.enable, 0);
    EXPECT_EQ(g.objs[1]->reflect.enable, 1);
    g.SetValue("styles.general.objname", std::string("top"));
    // The name path carries a string, so it goes through StyleValue rather than GetInt.
    StyleValue name;
    EXPECT_TRUE(g.GetValue("styles.general.objname", name));
    EXPECT_EQ(std::get<std::string>(name), "top");
}

// Gloss and reflection speak for a group from the first selected child that
// has the block on, so a form shows the effect someone actually uses.
TEST_F(ObjTest, GroupAnswersGlossAndReflectionFromTheFirstChildWithTheBlockOn)
{
    // The same checks run once for the reflection block and once for the gloss block.
    for (const std::string block : {"reflect", "glitter"}) {
        SCOPED_TRACE(block);
        NdGroup g;
        const float opacities[3] = {0.9f, 0.1f, 0.6f};
        const int enabled[3] = {1, 0, 1};
        for (int i = 0; i < 3; ++i) {
            NdObj* o = g.Add(RectShape(0, 0, 10, 10));
            // Child 0 is unselected but on, and child 1 is selected but off, so child 2 is the
            // first selected child with the block on.
            o->selected = i > 0;  // the first child is not selected
            if (block == "reflect") {
                o->reflect.enable = enabled[i];
                o->reflect.opacity = opacities[i];
            } else {
                o->glitter.enable = enabled[i];
                // Gloss opacity is stored on a 0 to 240 scale, so 0.6 becomes 144 here.
                o->glitter.opacity = opacities[i] * 240;
            }
        }
        const std::string path = "styles." + block + ".opacity";
        StyleValue expected;
        // The expected value comes from child 2's own block, so the test holds whatever conversion
        // the block uses for its integer.
        ASSERT_TRUE(block == "reflect" ? g.objs[2]->reflect.GetValue("opacity", expected)
                                       : g.objs[2]->glitter.GetValue("opacity", expected));
        int v = -1;
        EXPECT_TRUE(g.GetInt(path, v));
        EXPECT_EQ(v, std::get<int>(expected));
        EXPECT_TRUE(g.GetInt("styles." + block + ".enable", v));
        EXPECT_EQ(v, 1);
        // With the block off everywhere selected the answer is false.
        (block == "reflect" ? g.objs[2]->reflect.enable : g.objs[2]->glitter.enable) = 0;
        EXPECT_FALSE(g.GetInt(path, v));
    }
}

// CopyTo builds new children with equal fields, so the copy equals the source but does not share
// objects with it.
TEST_F(ObjTest, CopyIsDeepAndEqual)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 10, 20))->name = "a";
    g.Add(CircleShape(5, 5, 4))->blend = BLEND_KNOCKOUT;
    g.objs[0]->opacity = 0.5f;
    NdGroup copy;
    g.CopyTo(copy);
    EXPECT_TRUE(copy.Equals(g));
    ASSERT_EQ(copy.objs.size(), 2u);
    // Different pointers show that the children were cloned rather than shared.
    EXPECT_NE(copy.objs[0].get(), g.objs[0].get());
    EXPECT_FLOAT_EQ(copy.objs[0]->opacity, 0.5f);
    // Changing the copy alone breaks equality and leaves the source's stroke at 0.
    static_cast<NdShape&>(*copy.objs[1]).stroke.enable = 1;
    EXPECT_FALSE(copy.Equals(g));
    EXPECT_EQ(static_cast<NdShape&>(*g.objs[1]).stroke.enable, 0);
}

// CollectColors(refs, true) gives nothing on a default shape; with false it gives every colour
// slot. The refs point into the shape, so writing through them changes it.
TEST_F(ObjTest, CollectColors)
{
    NdShape s;
    std::vector<ColorRef> refs;
    s.CollectColors(refs, true);
    EXPECT_TRUE(refs.empty());
    s.CollectColors(refs, false);
    // 2 fill stops, 2 stroke stops and six block colours.
    EXPECT_EQ(refs.size(), 10u);
    // Index 4 is the fill colour and component 0 is the hue; the write shows up in s.grad.color.h.
    refs[4][0] = 33;  // the fill colour's hue
    EXPECT_EQ(s.grad.color.h, 33);

    std::vector<HslColor> used;
    s.CollectUsedColors(used);
    // On a default shape only the solid fill is in use. Turning on the stroke and the outer shadow
    // adds one colour each, making 3.
    EXPECT_EQ(used.size(), 1u);  // only the solid fill is visible
    s.stroke.enable = 1;
    s.outshad.enable = 1;
    used.clear();
    s.CollectUsedColors(used);
    EXPECT_EQ(used.size(), 3u);
}

TEST_F(ObjTest, DescribeNamesTheParts)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 4, 4));
    // Describe is run after a successful Update.
    ASSERT_EQ(g.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    std::string text;
    g.Describe(text, true);
    // rfind with a start of 0 succeeds only when the text begins with the prefix; tp:-1 is the
    // group and tp:1 is its shape.
    EXPECT_EQ(text.rfind("tp:-1,op:1.00,bs:[{tp:1,op:1.00,ol:[", 0), 0u) << text;
    EXPECT_NE(text.find("fs:{en:0},fg:{fl:0"), std::string::npos) << text;
}

// --- archive ------------------------------------------------------------------

namespace {

// Writes one object to a new archive and returns the bytes.
std::vector<uint8_t> Written(NdObj& o)
{
    Archive ar;
    o.Write(ar);
    return ar.TakeData();
}

}  // namespace

TEST_F(ObjTest, ArchiveRoundTrip)
{
    NdGroup g;
    g.name = "root";
    auto* s = static_cast<NdShape*>(g.Add(RectShape(1, 2, 30, 40)));
    s->opacity = 0.25f;
    s->blur = 2;
    s->stroke.enable = 1;
    s->blend = BLEND_CLIP;
    auto* b = static_cast<NdBitmap*>(g.Add(std::make_unique<NdBitmap>()));
    b->bmid = "none";
    auto inner = std::make_unique<NdGroup>();
    inner->Add(CircleShape(5, 5, 3));
    g.Add(std::move(inner));

    Archive in(Written(g));
    NdGroup back;
    ASSERT_TRUE(back.Read(in));
    // Nothing is left over, so Read consumed exactly the bytes Write produced.
    EXPECT_EQ(in.Remaining(), 0u);
    // A picture object whose picture the store does not hold is dropped: it
    // could neither draw nor be saved again. The rest reads back equal.
    ASSERT_EQ(back.objs.size(), 2u);
    // The bitmap at index 1 is removed from the source so that it can be compared with what was
    // read back.
    g.objs.erase(g.objs.begin() + 1);
    EXPECT_TRUE(back.Equals(g));
    Archive again;
    // The group that was read back must also write out again and render without a report.
    back.Write(again);
    SImage img;
    EXPECT_EQ(RenderToImage(back, img, 50, 50), 0);
}

TEST_F(ObjTest, HostileArchivesAreRefusedOrRepaired)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 8, 8));
    const std::vector<uint8_t> good = Written(g);
    // Byte offsets: the group's NdObj part is version, name (1), blend,
    // 16 floats, then the two blocks; its own version and count follow.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    std::vector<Case> cases;
    {
        auto v = good;
        // The first byte is the NdObj version; 2 is newer than the reader accepts.
        v[0] = 2;  // NdObj version 2
        cases.push_back({"newer object version", v, false});
    }
    {
        // A group claiming a billion children.
        Archive ar;
        NdGroup empty;
        auto bytes = Written(empty);
        // The last 4 bytes of a written group are its child count, so cutting them leaves a prefix
        // to which any count can be appended.
        bytes.resize(bytes.size() - 4);
        Archive w;
        w.WriteBytes(bytes.data(), bytes.size());
        // A count of a billion must be refused.
        w.WriteInt32(1000000000);
        cases.push_back({"huge child count", w.TakeData(), false});
    }
    {
        NdGroup one;
        auto bytes = Written(one);
        bytes.resize(bytes.size() - 4);
        Archive w;
        w.WriteBytes(bytes.data(), bytes.size());
        w.WriteInt32(1);
        // Type 7 is not a code the factory makes, so the child cannot be created and the read
        // fails.
        w.WriteInt32(7);  // unknown type code
        w.WriteBytes(good.data(), good.size());
        cases.push_back({"unknown type code", w.TakeData(), false});
    }
    {
        // Groups nested deeper than any editor makes.
        NdGroup leaf;
        auto bytes = Written(leaf);
        // head is the leaf group's bytes without its trailing count of 0.
        const size_t head = bytes.size() - 4;  // up to the count
        Archive w;
        // Each of the 200 levels is a group head, a count of 1 and the type -1 (the group code in
        // the factory), so every group contains the next.
        for (int i = 0; i < 200; ++i) {
            w.WriteBytes(bytes.data(), head);
            w.WriteInt32(1);
            w.WriteInt32(-1);
        }
        // The innermost group is written whole, with its count of 0, which ends the chain.
        w.WriteBytes(bytes.data(), bytes.size());
        cases.push_back({"deep nesting", w.TakeData(), false});
    }
    {
        // A shape whose outline record holds no points.
        NdShape s;
        Archive w;
        NdGroup one;
        auto bytes = Written(one);
        bytes.resize(bytes.size() - 4);
        w.WriteBytes(bytes.data(), bytes.size());
        w.WriteInt32(1);
        // Type code 1 is a shape, followed by a default shape record whose outline has no points;
        // it is accepted.
        w.WriteInt32(1);
        s.Write(w);
        cases.push_back({"shape without outline", w.TakeData(), true});
    }
    {
        auto v = good;
        // Blend of the group itself: after version (4) and name (1).
        v[5] = 77;
        cases.push_back({"unknown blend repaired", v, true});
    }
    // Each case is read into a new group. Either a thrown ArchiveError or a false return counts as
    // refused.
    for (const Case& c : cases) {
        Archive in(c.bytes);
        NdGroup back;
        bool ok = false;
        try {
            ok = back.Read(in);
        } catch (const ArchiveError&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.accepted) << c.name;
        if (ok) {
            // Whatever is accepted renders without a report.
            EXPECT_GE(back.blend, 0);
            EXPECT_LE(back.blend, 4);
            SImage img;
            EXPECT_EQ(RenderToImage(back, img, 20, 20), 0) << c.name;
        }
    }
}

TEST_F(ObjTest, ReadJsonPlacesTheOutlineInDocumentCoordinates)
{
    Json::Value v;
    Json::Reader reader;
    // The path is (10,10) to (30,10) to (30,20) to (10,20), with m doubling x and adding 5.
    ASSERT_TRUE(reader.parse(R"({"d":[[0,10,10],[1,30,10],[1,30,20],[1,10,20]],
                                "m":{"a":2,"b":0,"c":0,"d":1,"tx":5,"ty":0},
                                "clr":{"b":0,"c":0,"d":255}})",
                             v));
    NdShape s;
    ASSERT_TRUE(s.ReadJson(v));
    EXPECT_EQ(s.grad.fill, FILL_SOLID);
    ASSERT_EQ(s.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    const FT_BBox box = s.wol.ControlBox();
    // x becomes 2 times 10 plus 5 = 25 and 2 times 30 plus 5 = 65, in 26.6 fixed point (times 64);
    // y keeps 10 to 20.
    EXPECT_EQ(box.xMin, 25 * 64);
    EXPECT_EQ(box.xMax, 65 * 64);
    EXPECT_EQ(box.yMin, 10 * 64);
    EXPECT_EQ(box.yMax, 20 * 64);
    Json::Value bad;
    // A "d" that is a string and not an array makes ReadJson fail.
    ASSERT_TRUE(reader.parse(R"({"d":"nope"})", bad));
    NdShape t;
    EXPECT_FALSE(t.ReadJson(bad));
}

// --- combine, split, grouping ---------------------------------------------------

TEST_F(ObjTest, RingSplitsIntoTwoShapesWithTheHoleUnfilled)
{
    // The ring is a circle of radius 40 with a reversed circle of radius 20 inside it, so the
    // inner one cuts a hole.
    Elements ring = CirclePath(50, 50, 40);
    for (const auto& e : CirclePath(50, 50, 20, /*reverse=*/true))
        ring.push_back(e);
    auto shape = PathShape(ring, {0, 240, 120});
    ASSERT_EQ(shape->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    const FT_BBox outer = shape->wol.ControlBox();

    std::vector<std::unique_ptr<NdObj>> list;
    // The two placeholders show where SplitContours inserts its parts: at index 1, between them,
    // so the list grows from 2 to 4.
    list.push_back(RectShape(0, 0, 1, 1));
    list.push_back(RectShape(0, 0, 1, 1));
    EXPECT_EQ(shape->SplitContours(list, 1), 2);
    ASSERT_EQ(list.size(), 4u);
    auto& a = static_cast<NdShape&>(*list[1]);
    auto& b = static_cast<NdShape&>(*list[2]);
    EXPECT_GT(a.grad.opacity, 0);
    // The part taken from the reversed contour is the hole and gets zero fill opacity.
    EXPECT_EQ(b.grad.opacity, 0);  // the hole
    // Both stay in place.
    ASSERT_EQ(a.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    ASSERT_EQ(b.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    const FT_BBox ab = a.wol.ControlBox(), bb = b.wol.ControlBox();
    EXPECT_NEAR(ab.xMin, outer.xMin, 2);
    EXPECT_NEAR(ab.yMax, outer.yMax, 2);
    // The inner circle of radius 20 around x = 50 spans 30 to 70, times 64.
    EXPECT_NEAR(bb.xMin, 30 * 64, 2);
    EXPECT_NEAR(bb.xMax, 70 * 64, 2);
}

TEST_F(ObjTest, CombineKeepsBothInPlace)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 10, 10));
    g.Add(RectShape(20, 30, 40, 50));
    auto combined = g.CombineShapes();
    ASSERT_TRUE(combined);
    ASSERT_EQ(combined->Update(Matrix4(), Matrix4(), Matrix4()), 0);
    // Each rectangle stays a separate contour of the combined shape.
    EXPECT_EQ(combined->wol.n_contours, 2);
    const FT_BBox box = combined->wol.ControlBox();
    EXPECT_NEAR(box.xMin, 0, 2);
    EXPECT_NEAR(box.yMin, 0, 2);
    // The union of (0,0,10,10) and (20,30,40,50) spans 0 to 40 by 0 to 50, times 64.
    EXPECT_NEAR(box.xMax, 40 * 64, 2);
    EXPECT_NEAR(box.yMax, 50 * 64, 2);
}

TEST_F(ObjTest, GroupingAndUngrouping)
{
    NdGroup scene;
    for (int i = 0; i < 4; ++i)
        scene.Add(RectShape(i * 10, 0, i * 10 + 8, 8));
    ASSERT_EQ(scene.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    NdObj* keep0 = scene.objs[0].get();
    scene.objs[1]->selected = 1;
    // Grouping needs at least two selected children.
    EXPECT_FALSE(scene.GroupSelected(1));  // a single selection does nothing
    scene.objs[3]->selected = 1;
    // Children 1 and 3 move into a new group, so 4 children become 3 and the unselected child 0
    // keeps its place.
    ASSERT_TRUE(scene.GroupSelected(1));
    ASSERT_EQ(scene.objs.size(), 3u);
    EXPECT_EQ(scene.objs[0].get(), keep0);
    // Child 3 stood at index 2 once child 1 had been taken out, so the new group takes index 2 and
    // is selected.
    EXPECT_EQ(scene.objs[2]->type, ND_GROUP);  // where the topmost moved child stood
    EXPECT_EQ(scene.objs[2]->selected, 1);
    EXPECT_EQ(static_cast<NdGroup&>(*scene.objs[2]).objs.size(), 2u);

    ASSERT_TRUE(scene.UngroupSelected());
    EXPECT_EQ(scene.objs.size(), 4u);

    NdGroup outer;
    auto mid = std::make_unique<NdGroup>();
    mid->Add(RectShape(0, 0, 5, 5))->name = "only";
    outer.Add(std::move(mid));
    // Simplify collapses a group that holds a group that holds one shape down to that shape, and
    // keeps its name.
    auto simple = NdGroup::Simplify(outer);
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->type, ND_SHAPE);
    EXPECT_EQ(simple->name, "only");
}

TEST_F(ObjTest, GroupBoundsFollowTheModes)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 50, 50))->blend = BLEND_KNOCKOUT;
    g.Add(RectShape(10, 10, 60, 60))->blend = BLEND_INTERSECTION;
    ASSERT_EQ(g.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    // The two blends together leave the group with empty bounds, and the render below has no ink
    // at any pixel.
    EXPECT_TRUE(g.bounds.IsEmpty());
    SImage img;
    ASSERT_EQ(RenderToImage(g, img, 64, 64), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixel(img, x, y), 0u);

    NdGroup h;
    h.Add(RectShape(0, 0, 50, 50));
    h.Add(RectShape(30, 30, 80, 80))->blend = BLEND_CLIP;
    h.Add(RectShape(100, 100, 110, 110))->blend = BLEND_ADD;
    ASSERT_EQ(h.Update(Matrix4(), Matrix4(), Matrix4()), 0);
    const IRect a = h.objs[0]->bounds, b = h.objs[1]->bounds, c = h.objs[2]->bounds;
    // A clip child narrows the bounds to its overlap with what lies below it, and an add child
    // widens them by its own box.
    EXPECT_EQ(h.bounds, a.Intersect(b).Union(c));
}

TEST_F(ObjTest, MaskGroupRecognition)
{
    NdGroup g;
    g.Add(RectShape(0, 0, 5, 5))->blend = BLEND_INTERSECTION;
    g.Add(RectShape(0, 0, 5, 5));
    int index = -1;
    // One intersection member and exactly one plain member make a mask group; index receives the
    // plain member's position, 1.
    EXPECT_TRUE(g.IsMaskGroup(&index));
    EXPECT_EQ(index, 1);
    g.Add(RectShape(0, 0, 5, 5));  // a second plain member
    // A second plain member means the group is no longer a mask group.
    EXPECT_FALSE(g.IsMaskGroup(&index));
}

TEST_F(ObjTest, UiShapeBuildsContoursOnTheCanvas)
{
    UiShape u;
    // A segment 6 wide from (10,20) to (50,20) is a quad of 4 points covering y from 17 to 23.
    u.ThickSegment(10, 20, 50, 20, 6);
    u.Close(false);
    EXPECT_EQ(u.wol.n_points, 4);
    SImage img;
    ASSERT_TRUE(img.Create(60, 40, 0, 1));
    EXPECT_EQ(u.Render(img, {0, 0}), 0);
    // (30,20) is on the segment's centre line, so it is fully covered; (30,10) lies 10 pixels off,
    // outside the half-width of 3.
    EXPECT_EQ(Alpha(img, 30, 20), 255);
    EXPECT_EQ(Alpha(img, 30, 10), 0);
    u.Close(true);
    EXPECT_FALSE(u.ol.IsEmpty());
}

// A blur from a file may be anything up to the reader's cap; on a tiny shape
// or in a view that cuts the mask short it leaves no room for the box filter,
// which must then draw nothing rather than report a failed step.
TEST_F(ObjTest, AnyBlurTheReaderAcceptsDrawsWithoutAReport)
{
    // 20 and 1000 are both tried on a shape only 2 pixels wide, with and without the four edge
    // effects.
    for (float blur : {20.0f, 1000.0f}) {
        for (bool effects : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blur " << blur << (effects ? " with effects" : ""));
            NdGroup g;
            auto* s = static_cast<NdShape*>(g.Add(RectShape(10, 10, 12, 12)));
            s->blur = blur;
            s->outshad.enable = s->outglow.enable = s->inshad.enable = s->inglow.enable = effects ? 1 : 0;
            // The effect sizes follow the blur, so their masks are just as large.
            s->outshad.size = s->outglow.size = s->inshad.size = s->inglow.size = blur;
            SImage img;
            EXPECT_EQ(RenderToImage(g, img, 40, 40), 0);
            // A one-row view through the middle of the shape.
            SImage row;
            // The one-row view at y = 11 passes through the shape, which spans y 10 to 12.
            EXPECT_EQ(RenderToImage(g, row, 40, 1, Matrix4(), {0, 11}), 0);
            Archive ar;
            g.Write(ar);
        }
    }
}
