// Project files: the packed round trip, legacy versions, the JSON variant and
// damaged input.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/Archive.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "scene/LegacyImport.h"
#include "scene/NdBitmap.h"
#include "scene/NdScene.h"
#include "scene/NdText.h"
#include "scene/StBase.h"
#include "SceneFixture.h"

namespace {

// Exercises how NdScene loads and saves projects, using files in a temporary folder for each
// process: a packed round trip compared with Equals, legacy archives written field by field, JSON
// descriptions, and damaged, very deep or numerically absurd input. During each test the fixture
// catches every user message through the message hook and puts the previous hook back afterwards,
// so a test can assert exactly which open or save message appeared. Helpers build archives and
// wrap them in the project container before the scene reads them back. Several tests also use
// CapturedReports and require that nothing is reported to it.
class ProjectTest : public SceneTest {
protected:
    // Every message shown during the test, in order; tests clear it before each open whose
    // messages they check.
    std::vector<std::string> messages;
    // The hook that was in place before SetUp; TearDown puts it back so the capture doesn't
    // outlive the test.
    MessageHook previousMessages;
    std::filesystem::path dir;

    void SetUp() override
    {
        SceneTest::SetUp();
        previousMessages = SetMessageHook([this](const std::string& m) { messages.push_back(m); });
        // The folder name carries the process id so separate test processes never share files;
        // remove_all in TearDown deletes the folder with everything written into it.
        dir = std::filesystem::temp_directory_path() / ("vm_project_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        SetMessageHook(previousMessages);
        std::filesystem::remove_all(dir);
        SceneTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
        // before the caller opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // A packed project file around an archive.
    void WriteProject(const std::string& path, const Archive& ar, uint32_t magic = kMagicProject)
    {
        // Passing a different magic here produces a container the project reader has to reject.
        WriteBytes(path, PackContainer(magic, ar.Data(), kStepProject));
    }
};

// A scene with every object type, every style block switched on, a picture
// and groups nested three deep.
void BuildRichScene(NdScene& scene, const std::string& pictureId)
{
    // The scene settings are set too, so Equals after a round trip covers them as well as the
    // objects.
    scene.fixedCanvas = 1;
    scene.canvasWidth = 1024;
    scene.canvasHeight = 512;
    scene.unitChoice = 2;
    scene.resolution = 300;
    scene.bgColor = {20, 100, 200};
    scene.transparent = 1;

    auto shape = RectShape(0, 0, 50, 30);
    shape->name = "box";
    shape->blend = BLEND_ADD;
    shape->blur = 2;
    shape->embolden = 0.1f;
    shape->grad.fill = FILL_RADIAL;
    shape->grad.gd = Gradient({10, 240, 120}, 1, {100, 240, 60}, 0.5f);
    // The chained assignments switch on all eight effect blocks on this one shape.
    shape->stroke.enable = shape->outshad.enable = shape->outglow.enable = 1;
    shape->inshad.enable = shape->inglow.enable = shape->emboss.enable = 1;
    shape->reflect.enable = shape->glitter.enable = 1;
    shape->stroke.size = 7;
    scene.Add(std::move(shape));

    auto text = std::make_unique<NdText>();
    text->text = "Velmora";
    text->font = "Roboto Bold";
    text->spacing = 0.25f;
    text->warp0 = 3;
    scene.Add(std::move(text));

    auto picture = std::make_unique<NdBitmap>();
    // The object refers to the stored image by the id from AddTestPicture; after loading, the
    // round-trip test checks that bitman still returns an image for that id.
    picture->bmid = pictureId;
    picture->cshift[0] = 10;
    scene.Add(std::move(picture));

    auto outer = std::make_unique<NdGroup>();
    auto inner = std::make_unique<NdGroup>();
    auto innermost = std::make_unique<NdGroup>();
    innermost->Add(CircleShape(10, 10, 5));
    // Intersection mode on the second member makes the innermost group a mask group, the third
    // level of nesting.
    innermost->Add(RectShape(0, 0, 5, 5))->blend = BLEND_INTERSECTION;
    inner->Add(std::move(innermost));
    inner->Add(RectShape(5, 5, 9, 9));
    outer->Add(std::move(inner));
    outer->name = "nest";
    scene.Add(std::move(outer));
}

// Adds an 8 by 6 opaque image to the shared bitmap store and returns its id; it uses EXPECT rather
// than ASSERT because gtest's ASSERT only works in functions that return void.
std::string AddTestPicture()
{
    SImage img;
    (void)img.Create(8, 6, 0xFF336699u);
    EXPECT_TRUE(img.IsValid());
    return StBase::bitman.AddImage(img);
}

void WriteColor(Archive& ar, float h, float s, float l)
{
    ar.WriteFloat(h);
    ar.WriteFloat(s);
    ar.WriteFloat(l);
}

// A legacy entry; style record version 0 stores the font name shifted.
void WriteLegacyEntry(Archive& ar, int entryVersion, int styleVersion, int type, const std::string& name,
                      const std::vector<uint8_t>& fontBytes, const NdOutline* ol, int mirror)
{
    // The field order must match the legacy reader's exactly. The versions choose the layout: a
    // style version above 2 stores the two sizes as floats and lower versions as ints, and entry
    // version 1 stores the position as floats rather than ints.
    ar.WriteInt32(entryVersion);
    ar.WriteInt32(styleVersion);
    // The outline kind flag precedes the name and tells the reader whether an outline follows the
    // font field.
    ar.WriteInt32(ol ? LegacyEntry::kOutlineKind : 0);
    ar.WriteString(name);
    ar.WriteFloat(1.5f);  // aspect
    if (styleVersion > 2) {
        ar.WriteFloat(40);
        ar.WriteFloat(80);
    } else {
        ar.WriteInt32(40);
        ar.WriteInt32(80);
    }
    ar.WriteInt32(8);          // spacing numerator
    ar.WriteFloat(0.25f);      // a quarter turn
    ar.WriteInt32(0);
    ar.WriteInt32(mirror);
    ar.WriteInt32(0);
    ar.WriteInt32(1);          // rotation enabled
    WriteColor(ar, 1, 2, 3);   // fill
    ar.WriteInt32(1);          // stroke on
    ar.WriteInt32(1);          // shadow on
    ar.WriteInt32(6);          // shadow size
    ar.WriteFloat(0.5f);       // stroke opacity
    ar.WriteFloat(0.25f);      // stroke width
    WriteColor(ar, 4, 5, 6);   // stroke
    ar.WriteInt32(90);         // shadow angle
    ar.WriteInt32(4);          // shadow distance
    ar.WriteFloat(0.75f);      // shadow opacity
    WriteColor(ar, 7, 8, 9);   // shadow
    ar.WriteInt32(1);          // gradient on
    ar.WriteInt32(180);
    WriteColor(ar, 10, 11, 12);
    WriteColor(ar, 13, 14, 15);
    ar.WriteFloat(0.2f);
    ar.WriteFloat(0.9f);
    // Style version 0 stores a length and raw bytes, which the reader shifts to get the font name;
    // later versions store a string, and versions above 1 add one more int after it.
    if (styleVersion == 0) {
        ar.WriteInt32(static_cast<int32_t>(fontBytes.size()));
        ar.WriteBytes(fontBytes.data(), fontBytes.size());
    } else {
        ar.WriteString(std::string(fontBytes.begin(), fontBytes.end()));
        if (styleVersion > 1)
            ar.WriteInt32(0);
    }
    if (ol)
        ol->Write(ar);
    ar.WriteString("unused");
    if (entryVersion == 1) {
        ar.WriteFloat(100);
        ar.WriteFloat(200);
        ar.WriteFloat(0);
        ar.WriteFloat(0);
    } else {
        ar.WriteInt32(100);
        ar.WriteInt32(200);
        ar.WriteInt32(0);
        ar.WriteInt32(0);
    }
    // The object type comes last, after the position, so the reader only learns it once the whole
    // entry has been read.
    ar.WriteInt32(type);
}

}  // namespace

TEST_F(ProjectTest, RoundTripEqualsTheOriginal)
{
    const std::string id = AddTestPicture();
    NdScene original;
    BuildRichScene(original, id);
    const std::string path = Path("rich.vm4");
    // A successful save shows no message and clears the modified flag.
    original.SaveProject(path);
    ASSERT_TRUE(messages.empty());
    EXPECT_FALSE(original.IsModified());

    NdScene loaded;
    ASSERT_TRUE(loaded.OpenProject(path));
    EXPECT_TRUE(messages.empty());
    // Checked in both directions, so a member that only one side's comparison looks at can't hide
    // a difference.
    EXPECT_TRUE(loaded.Equals(original));
    EXPECT_TRUE(original.Equals(loaded));
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_NE(StBase::bitman.GetBitmap(id, nullptr), nullptr);

    // The ".vm8" name is read the same way; a changed setting is a difference.
    std::filesystem::copy_file(path, Path("rich.vm8"));
    NdScene other;
    ASSERT_TRUE(other.OpenProject(Path("rich.vm8")));
    other.resolution = 72;
    EXPECT_FALSE(other.Equals(original));
}

TEST_F(ProjectTest, DamagedFilesEndInTheOpenMessage)
{
    NdScene source;
    source.Add(RectShape(0, 0, 10, 10))->name = "MARK";
    auto group = std::make_unique<NdGroup>();
    group->Add(RectShape(0, 0, 5, 5))->name = "CHILD";
    group->Add(RectShape(0, 0, 6, 6));
    source.Add(std::move(group));
    Archive ar;
    source.Write(ar);
    std::vector<uint8_t> good = ar.Data();

    // Finds a name as the archive stores it, behind a single length byte, which holds for names
    // shorter than 256 bytes; the offset returned is that of the length byte.
    auto find = [&](const std::string& s) {
        const std::string needle = std::string(1, static_cast<char>(s.size())) + s;
        auto it = std::search(good.begin(), good.end(), needle.begin(), needle.end());
        EXPECT_NE(it, good.end());
        return static_cast<size_t>(it - good.begin());
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        uint32_t magic;
    };
    std::vector<Case> cases;
    // Only the container magic is wrong here; the payload itself is intact.
    cases.push_back({"wrong container magic", good, 14816});
    {
        auto p = good;
        p[0] ^= 1;  // the archive's own magic
        cases.push_back({"wrong archive magic", p, kMagicProject});
    }
    {
        auto p = good;
        p[4] = 11;  // format version above 10
        cases.push_back({"newer version", p, kMagicProject});
    }
    {
        // The group's first child has a newer record version: the group and
        // the load fail.
        auto p = good;
        // This is the byte four before CHILD's length byte, where this layout keeps the child's
        // record version; the value 2 is newer than the reader accepts.
        p[find("CHILD") - 4] = 2;
        cases.push_back({"failed child read", p, kMagicProject});
    }
    // Half of the archive's bytes, so the read runs out part-way through.
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), kMagicProject});
    cases.push_back({"empty archive", {}, kMagicProject});
    // Whatever the cause, each case must end in exactly one message, the generic open message with
    // the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("bad.vm4");
        WriteBytes(path, PackContainer(c.magic, c.payload, kStepProject));
        messages.clear();
        NdScene scene;
        EXPECT_FALSE(scene.OpenProject(path));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "File could not be opened: " + path);
    }
    // An empty file and a missing one.
    WriteBytes(Path("empty.vm4"), {});
    for (const std::string& path : {Path("empty.vm4"), Path("missing.vm4")}) {
        messages.clear();
        NdScene scene;
        EXPECT_FALSE(scene.OpenProject(path));
        // Comparing the whole vector also checks that exactly one message appeared.
        EXPECT_EQ(messages, std::vector<std::string>{"File could not be opened: " + path});
    }
}

TEST_F(ProjectTest, DeepNestingIsRefusedNotOverflowed)
{
    NdScene source;
    std::unique_ptr<NdObj> node = RectShape(0, 0, 4, 4);
    // 300 groups, each wrapping the previous one, around a single rectangle. Writing such a tree
    // succeeds, but reading it must fail with one message rather than recursing without bound.
    for (int i = 0; i < 300; ++i) {
        auto g = std::make_unique<NdGroup>();
        g->Add(std::move(node));
        node = std::move(g);
    }
    source.Add(std::move(node));
    const std::string path = Path("deep.vm4");
    Archive ar;
    source.Write(ar);
    WriteProject(path, ar);
    NdScene scene;
    EXPECT_FALSE(scene.OpenProject(path));
    EXPECT_EQ(messages.size(), 1u);

    // The same depth as JSON; that reader refuses it too, but without showing any message.
    std::string json = R"({"typ":1,"d":[[0,0,0],[1,4,0],[1,4,4]]})";
    for (int i = 0; i < 300; ++i)
        json = R"({"typ":0,"obj":[)" + json + "]}";
    WriteText(Path("deep.json"), R"({"obj":[)" + json + "]}");
    messages.clear();
    EXPECT_FALSE(scene.OpenProject(Path("deep.json")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProjectTest, SaveFailureShowsTheMessage)
{
    NdScene scene;
    scene.Add(RectShape(0, 0, 10, 10));
    // The folders don't exist inside the temporary directory, so the save fails; the scene stays
    // modified because nothing was stored.
    const std::string path = Path("no/such/folder/x.vm4");
    scene.SaveProject(path);
    EXPECT_EQ(messages, std::vector<std::string>{"File could not be saved: " + path});
    EXPECT_TRUE(scene.IsModified());
}

TEST_F(ProjectTest, LegacyEntriesBecomeShapesAndTexts)
{
    NdOutline ol;
    ASSERT_TRUE(ol.FromJson(RectPath(0, 0, 10, 10)));
    Archive ar;
    // A legacy archive built by hand: magic, version 0, background colour, an entry count of 4,
    // then a zero before the entries.
    ar.WriteInt32(kMagicProject);
    ar.WriteInt32(0);  // legacy version 0
    WriteColor(ar, 0, 0, 200);
    ar.WriteInt32(4);  // entries
    ar.WriteInt32(0);
    WriteLegacyEntry(ar, 0, 0, ND_TEXT, "Hi", {70, 112, 113}, nullptr, 0);
    WriteLegacyEntry(ar, 1, 3, ND_SHAPE, "star", {}, &ol, 1);
    WriteLegacyEntry(ar, 1, 2, ND_TEXT, "", {'A'}, nullptr, 0);  // empty text: skipped
    WriteLegacyEntry(ar, 1, 1, ND_BITMAP, "pic", {'A'}, nullptr, 0);  // picture: skipped
    const std::string path = Path("old.vm4");
    WriteProject(path, ar);

    NdScene scene;
    ASSERT_TRUE(scene.OpenProject(path));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(scene.bgColor, (HslColor{0, 0, 200}));
    // Two of the four entries remain, because the empty text and the picture are dropped.
    ASSERT_EQ(scene.objs.size(), 2u);

    auto* text = dynamic_cast<NdText*>(scene.objs[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Hi");
    EXPECT_EQ(text->font, "Foo");
    // The spacing is the stored numerator 8 divided by the first size, 40.
    EXPECT_FLOAT_EQ(text->spacing, 8.0f / 40);
    // The width is height 40 times aspect 1.5, which is 60, and the result is then moved to the
    // stored position 100, 200.
    EXPECT_EQ(text->transform, Matrix4::Scale(40 * 1.5f, 40) * Matrix4::Translate(100, 200));
    EXPECT_EQ(text->grad.fill, FILL_LINEAR);
    ASSERT_EQ(text->grad.gd.colors.size(), 2u);
    EXPECT_FLOAT_EQ(text->grad.gd.opacs[1].opacity, 0.9f);
    // The expected sizes pin how the reader converts the stored stroke width 0.25, shadow size 6
    // and shadow distance 4.
    EXPECT_FLOAT_EQ(text->stroke.size, 5.0f);
    EXPECT_FLOAT_EQ(text->outshad.size, 3.0f);
    EXPECT_FLOAT_EQ(text->outshad.distance, 4.0f);

    auto& shape = static_cast<NdShape&>(*scene.objs[1]);
    EXPECT_EQ(shape.type, ND_SHAPE);
    EXPECT_EQ(shape.name, "star");
    EXPECT_EQ(shape.ol.n_points, 4);
    // Mirror 1 adds a half turn about Y, the sizes 80 by 40 scale the outline, the stored quarter
    // turn 0.25 becomes pi/2 about Z, and the position comes last.
    const Matrix4 want = Matrix4::RotateY(static_cast<float>(M_PI)) * Matrix4::Scale(80, 40) *
                         Matrix4::RotateZ(static_cast<float>(M_PI / 2)) * Matrix4::Translate(100, 200);
    // Compared element by element with a tolerance, since the rotations leave rounding errors in
    // their sines and cosines.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(shape.transform.m[i], want.m[i], 1e-4) << i;
    EXPECT_EQ(shape.stroke.color, (HslColor{4, 5, 6}));
}

// A legacy shape entry may carry no outline: it loads as a shape that draws
// nothing, never as one whose drawing reports a missing outline.
TEST_F(ProjectTest, LegacyShapeWithoutOutlineDrawsNothing)
{
    Archive ar;
    ar.WriteInt32(kMagicProject);
    ar.WriteInt32(0);
    WriteColor(ar, 0, 0, 200);
    ar.WriteInt32(1);
    ar.WriteInt32(0);
    WriteLegacyEntry(ar, 1, 3, ND_SHAPE, "blank", {}, nullptr, 0);
    WriteProject(Path("blank.vm4"), ar);

    NdScene scene;
    ASSERT_TRUE(scene.OpenProject(Path("blank.vm4")));
    ASSERT_EQ(scene.objs.size(), 1u);
    // empty set to 1 marks the shape as having nothing to draw; the export rect call below must
    // still work on it.
    EXPECT_EQ(scene.objs[0]->empty, 1);
    (void)scene.GetExportRect(1);
}

TEST_F(ProjectTest, LegacyFontNameLosesItsWinSuffix)
{
    Archive ar;
    ar.WriteInt32(kMagicProject);
    // Version 5 is new enough to carry the canvas fields that the test checks after loading.
    ar.WriteInt32(5);
    WriteColor(ar, 0, 0, 240);
    ar.WriteInt32(1);
    ar.WriteInt32(0);
    for (int i = 0; i < 6; ++i)
        ar.WriteInt32(i == 0 ? 1 : 100);  // fixed canvas, size, three ignored
    const std::string font = "Arial (win)";
    WriteLegacyEntry(ar, 1, 1, ND_TEXT, "T", {font.begin(), font.end()}, nullptr, 0);
    WriteProject(Path("win.vm4"), ar);
    NdScene scene;
    ASSERT_TRUE(scene.OpenProject(Path("win.vm4")));
    EXPECT_EQ(scene.fixedCanvas, 1);
    EXPECT_EQ(scene.canvasWidth, 100);
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_EQ(static_cast<NdText&>(*scene.objs[0]).font, "Arial");
}

TEST_F(ProjectTest, JsonVariant)
{
    const std::string shape = R"({"typ":1,"d":[[0,0,0],[1,10,0],[1,10,10],[1,0,10]],
        "m":{"a":2,"b":0,"c":0,"d":2,"tx":5,"ty":6},"clr":{"b":255,"c":0,"d":0}})";
    const std::string text = R"({"typ":2,"d":[[0,0,0],[1,10,0],[1,10,10]]})";
    const std::string patterned = R"({"typ":1,"d":[[0,0,0],[1,1,0],[1,1,1]],
        "bb":{"v0":{"x":10,"y":20},"v1":{"x":30,"y":60}},
        "pat":{"g":{"obj":[{"d":[[0,0,0],[1,2,0],[1,2,2]]},{"d":[[0,0,0],[1,3,0],[1,3,3]]}]}}})";
    // The upper-case .JSON extension still selects the JSON reader. The object of typ 7 is
    // dropped, so three objects remain: a shape, a group and the patterned shape.
    WriteText(Path("logo.JSON"), "{\"obj\":[" + shape + ",\n{\"typ\":7}," + R"({"typ":0,"obj":[)" +
                                     text + "]}," + patterned + "]}");
    NdScene scene;
    ASSERT_TRUE(scene.OpenProject(Path("logo.JSON")));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(scene.objs.size(), 3u);
    EXPECT_EQ(scene.objs[0]->type, ND_SHAPE);
    EXPECT_EQ(scene.objs[1]->type, ND_GROUP);
    auto& group = static_cast<NdGroup&>(*scene.objs[1]);
    ASSERT_EQ(group.objs.size(), 1u);
    EXPECT_EQ(group.objs[0]->type, ND_TEXT);
    auto& pattern = static_cast<NdGroup&>(*scene.objs[2]);
    ASSERT_EQ(pattern.objs.size(), 3u);
    EXPECT_EQ(pattern.objs[0]->blend, BLEND_OVER);
    EXPECT_EQ(pattern.objs[2]->blend, BLEND_INTERSECTION);
    // The bounding box from 10,20 to 30,60 gives a size of 20 by 40 for the scale and a centre of
    // (10+30)/2, (20+60)/2 = 20, 40 for the translate.
    EXPECT_EQ(pattern.transform, Matrix4::Scale(20, 40) * Matrix4::Translate(20, 40));

    // Parse failures and unusable descriptions fail quietly.
    for (const std::string& bad : {std::string("{\"obj\":["), std::string(R"({"obj":[{"typ":1,"d":5}]})"),
                                   std::string("[1,2]")}) {
        WriteText(Path("bad.json"), bad);
        EXPECT_FALSE(scene.OpenProject(Path("bad.json"))) << bad;
    }
    EXPECT_TRUE(messages.empty());
}

// --- hostile files -----------------------------------------------------------------

TEST_F(ProjectTest, JsonNestingBeyondTheParserLimitFailsQuietly)
{
    CapturedReports cap;
    NdScene scene;
    // Brackets alone, 2 KB of them, and groups deeper than the tree may hold
    // but shallower than the JSON library's own limit.
    std::string deepGroups = R"({"typ":1,"d":[[0,0,0],[1,4,0],[1,4,4]]})";
    for (int i = 0; i < 400; ++i)
        deepGroups = R"({"typ":0,"obj":[)" + deepGroups + "]}";
    // Three texts: 2048 bare opening brackets, 3000 nested arrays under obj, and 400 nested
    // groups. Each must be refused, leave the scene with no objects and report nothing.
    for (const std::string& text :
         {std::string(2048, '['), R"({"obj":)" + std::string(3000, '[') + std::string(3000, ']') + "}",
          R"({"obj":[)" + deepGroups + "]}"}) {
        EXPECT_FALSE(scene.ReadJsonText(text));
        EXPECT_TRUE(scene.objs.empty());
    }
    EXPECT_TRUE(cap.reports.empty());
}

TEST_F(ProjectTest, JsonNumbersOfEveryKindInEveryNumericField)
{
    // Each value goes into each numeric field of a valid description; the
    // reader keeps or refuses the object but never throws or reports, and
    // what it keeps saves and draws.
    const std::string values[] = {"18446744073709551615", "9223372036854775808", "-9223372036854775809",
                                  "1e300",  "-1e300", "1e39", "1.5", "-1", "0.0", "\"1\"", "true", "null", "[]", "{}"};
    // Placeholder keys in the pattern; in each case only the named field takes the test value, and
    // all the others keep their defaults.
    const std::string fields[] = {"TYP", "X", "Y", "CMD", "A", "B", "C", "D", "TX", "TY", "R", "G", "BL"};
    const std::string pattern =
        R"({"obj":[{"typ":@TYP@,"d":[[@CMD@,@X@,0],[1,10,@Y@],[1,10,10]],"m":{"a":@A@,"b":@B@,"c":@C@,"d":@D@,)"
        R"("tx":@TX@,"ty":@TY@},"clr":{"b":@R@,"c":@G@,"d":@BL@}}]})";
    const std::map<std::string, std::string> defaults = {{"TYP", "1"}, {"X", "0"},  {"Y", "0"},  {"CMD", "0"},
                                                         {"A", "1"},   {"B", "0"},  {"C", "0"},  {"D", "1"},
                                                         {"TX", "0"},  {"TY", "0"}, {"R", "255"}, {"G", "0"},
                                                         {"BL", "0"}};
    CapturedReports cap;
    for (const std::string& field : fields) {
        for (const std::string& value : values) {
            SCOPED_TRACE(field + " = " + value);
            std::string text = pattern;
            // Each key occurs once in the pattern; the ASSERT catches a key that is missing from
            // it.
            for (const auto& [key, fallback] : defaults) {
                const size_t at = text.find("@" + key + "@");
                ASSERT_NE(at, std::string::npos);
                text.replace(at, key.size() + 2, key == field ? value : fallback);
            }
            NdScene scene;
            // Only a scene the reader accepted is written and rendered, so both of those paths see
            // every value the reader lets through.
            if (scene.ReadJsonText(text)) {
                Archive ar;
                scene.Write(ar);
                SImage img;
                (void)img.Create(64, 64, 0);
                scene.Invalidate();
                (void)scene.ExportRender(img, {-32, -32}, 1);
            }
            EXPECT_TRUE(cap.reports.empty()) << (cap.reports.empty() ? "" : cap.reports.front());
            // Cleared after each case, so a report is blamed on the value that caused it.
            cap.reports.clear();
        }
    }
}

TEST_F(ProjectTest, PictureObjectWithoutItsPictureIsDropped)
{
    CapturedReports cap;
    NdScene source;
    const std::string id = AddTestPicture();
    auto picture = std::make_unique<NdBitmap>();
    picture->bmid = id;
    source.Add(std::move(picture));
    source.Add(RectShape(0, 0, 10, 10))->name = "KEPT";
    Archive ar;
    source.Write(ar);
    source.objs.clear();
    // Clearing the store leaves the file as the only source of the picture.
    StBase::bitman.Clear();
    // The object's id (the last copy of it) names a picture the file lacks.
    std::vector<uint8_t> bytes = ar.Data();
    // Changing one character leaves the stored picture under its own id and points the object at
    // an id that no picture has.
    const auto at = std::find_end(bytes.begin(), bytes.end(), id.begin(), id.end());
    ASSERT_NE(at, bytes.end());
    *at = 'X';
    WriteProject(Path("orphan.vm4"), Archive(bytes));

    NdScene scene;
    // The open still succeeds, with only the orphaned picture object dropped, and saving the
    // result raises no message or report.
    ASSERT_TRUE(scene.OpenProject(Path("orphan.vm4")));
    ASSERT_EQ(scene.objs.size(), 1u);
    EXPECT_EQ(scene.objs[0]->name, "KEPT");
    scene.SaveProject(Path("again.vm4"));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(cap.reports.empty()) << (cap.reports.empty() ? "" : cap.reports.front());
}

TEST_F(ProjectTest, FailedOpenKeepsTheSceneItsHistoryAndPictures)
{
    CapturedReports cap;
    NdScene scene;
    BuildRichScene(scene, AddTestPicture());
    scene.SaveProject(Path("good.vm4"));
    NdScene edited;
    ASSERT_TRUE(edited.OpenProject(Path("good.vm4")));
    // The undo step is saved before the edit, so the Undo at the end can return to the loaded
    // state.
    ASSERT_TRUE(edited.SaveUndo());
    edited.objs[0]->name = "EDITED";
    NdSceneHolder before;
    // before is a copy to compare against after each failed open.
    edited.CopyTo(before);
    const size_t undoSteps = edited.undoes.size();
    const size_t pictures = StBase::bitman.Count();

    // A file whose pictures read but whose objects are cut short, a damaged
    // stream, and a JSON file that fails half-way.
    NdScene other;
    other.Add(RectShape(0, 0, 4, 4));
    SImage img;
    (void)img.Create(4, 4, 0xFF00FF00u);
    auto picture = std::make_unique<NdBitmap>();
    picture->bmid = StBase::bitman.AddImage(img);
    other.Add(std::move(picture));
    Archive ar;
    other.Write(ar);
    other.objs.clear();
    edited.FreeBitmaps();  // the store holds the live scene's pictures only
    ASSERT_EQ(StBase::bitman.Count(), pictures);
    std::vector<uint8_t> cut = ar.Data();
    cut.resize(cut.size() - 20);
    WriteProject(Path("cut.vm4"), Archive(cut));
    std::vector<uint8_t> damaged = PackContainer(kMagicProject, ar.Data(), kStepProject);
    // Flips one bit in the middle of the packed container.
    damaged[damaged.size() / 2] ^= 0x40;
    WriteBytes(Path("damaged.vm4"), damaged);
    WriteText(Path("half.json"), R"({"obj":[{"typ":1,"d":[[0,0,0],[1,4,0],[1,4,4]]},{"typ":1,"d":5}]})");

    // Each failed open must leave the scene, its undo history, its modified flag and the picture
    // count unchanged. The two packed files and the missing one show one message, while the JSON
    // file shows none.
    for (const char* name : {"cut.vm4", "damaged.vm4", "half.json", "missing.vm4"}) {
        SCOPED_TRACE(name);
        messages.clear();
        EXPECT_FALSE(edited.OpenProject(Path(name)));
        EXPECT_TRUE(edited.Equals(before));
        EXPECT_EQ(edited.objs[0]->name, "EDITED");
        EXPECT_EQ(edited.undoes.size(), undoSteps);
        EXPECT_TRUE(edited.IsModified());
        EXPECT_EQ(StBase::bitman.Count(), pictures);
        const bool json = std::string(name).ends_with(".json");
        EXPECT_EQ(messages.size(), json ? 0u : 1u);
    }
    // The kept history still works: Undo takes back the rename.
    edited.Undo();
    EXPECT_NE(edited.objs[0]->name, "EDITED");
    EXPECT_TRUE(cap.reports.empty()) << (cap.reports.empty() ? "" : cap.reports.front());
}

TEST_F(ProjectTest, AbsurdPlacementsAreRefusedOnReading)
{
    CapturedReports cap;
    // Each value goes into the first matrix entry: very large, minus two million, infinity and
    // NaN. Writing works for all of them, but the read refuses the placement with one message.
    for (float entry : {3e38f, -2e6f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        SCOPED_TRACE(entry);
        NdScene source;
        source.Add(RectShape(0, 0, 2, 2))->transform.m[0] = entry;
        Archive ar;
        source.Write(ar);
        WriteProject(Path("far.vm4"), ar);
        messages.clear();
        NdScene scene;
        EXPECT_FALSE(scene.OpenProject(Path("far.vm4")));
        EXPECT_EQ(messages.size(), 1u);
    }
    // The JSON variant, where the matrix times the outline's frame overflows.
    NdScene scene;
    // A scale of 3e38 times the outline's frame of 4 gives about 1.2e39, beyond the largest float.
    EXPECT_FALSE(scene.ReadJsonText(R"({"obj":[{"typ":1,"d":[[0,0,0],[1,4,0],[1,4,4]],"m":{"a":3e38,"d":3e38}}]})"));
    EXPECT_TRUE(cap.reports.empty());
}

TEST_F(ProjectTest, LegacyTextWhoseSizeOverflowsIsRefused)
{
    // Height 3e38 times the aspect 1.5 overflows single precision.
    Archive ar;
    ar.WriteInt32(14815);
    ar.WriteInt32(3);  // legacy version
    WriteColor(ar, 0, 0, 240);
    ar.WriteInt32(1);
    ar.WriteInt32(0);
    ar.WriteInt32(0);
    ar.WriteInt32(800);
    ar.WriteInt32(600);
    WriteLegacyEntry(ar, 1, 3, ND_TEXT, "Hi", {'A'}, nullptr, 0);
    std::vector<uint8_t> bytes = ar.Data();
    // The entry's height (the first of the two floats after the aspect).
    const float aspect = 1.5f;
    // Finds the first 1.5 in the bytes, which is the entry's aspect because nothing before it
    // holds that value; the four bytes after it are the height float.
    auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&aspect),
                          reinterpret_cast<const uint8_t*>(&aspect) + 4);
    ASSERT_NE(at, bytes.end());
    const float huge = 3e38f;
    // 3e38 times 1.5 is 4.5e38, above the largest float of about 3.4e38.
    std::memcpy(&*(at + 4), &huge, 4);
    WriteProject(Path("legacy.vm4"), Archive(bytes));
    NdScene scene;
    EXPECT_FALSE(scene.OpenProject(Path("legacy.vm4")));
    EXPECT_EQ(messages.size(), 1u);
}
