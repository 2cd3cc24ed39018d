// Project files: the packed round trip, legacy versions, the JSON variant and
// damaged input.
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

class ProjectTest : public SceneTest {
protected:
    std::vector<std::string> messages;
    MessageHook previousMessages;
    std::filesystem::path dir;

    void SetUp() override
    {
        SceneTest::SetUp();
        previousMessages = SetMessageHook([this](const std::string& m) { messages.push_back(m); });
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
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // A packed project file around an archive.
    void WriteProject(const std::string& path, const Archive& ar, uint32_t magic = kMagicProject)
    {
        WriteBytes(path, PackContainer(magic, ar.Data(), kStepProject));
    }
};

// A scene with every object type, every style block switched on, a picture
// and groups nested three deep.
void BuildRichScene(NdScene& scene, const std::string& pictureId)
{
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
    picture->bmid = pictureId;
    picture->cshift[0] = 10;
    scene.Add(std::move(picture));

    auto outer = std::make_unique<NdGroup>();
    auto inner = std::make_unique<NdGroup>();
    auto innermost = std::make_unique<NdGroup>();
    innermost->Add(CircleShape(10, 10, 5));
    innermost->Add(RectShape(0, 0, 5, 5))->blend = BLEND_INTERSECTION;
    inner->Add(std::move(innermost));
    inner->Add(RectShape(5, 5, 9, 9));
    outer->Add(std::move(inner));
    outer->name = "nest";
    scene.Add(std::move(outer));
}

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
    ar.WriteInt32(entryVersion);
    ar.WriteInt32(styleVersion);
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
    ar.WriteInt32(type);
}

}  // namespace

TEST_F(ProjectTest, RoundTripEqualsTheOriginal)
{
    const std::string id = AddTestPicture();
    NdScene original;
    BuildRichScene(original, id);
    const std::string path = Path("rich.vm4");
    original.SaveProject(path);
    ASSERT_TRUE(messages.empty());
    EXPECT_FALSE(original.IsModified());

    NdScene loaded;
    ASSERT_TRUE(loaded.OpenProject(path));
    EXPECT_TRUE(messages.empty());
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
        p[find("CHILD") - 4] = 2;
        cases.push_back({"failed child read", p, kMagicProject});
    }
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), kMagicProject});
    cases.push_back({"empty archive", {}, kMagicProject});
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
        EXPECT_EQ(messages, std::vector<std::string>{"File could not be opened: " + path});
    }
}

TEST_F(ProjectTest, DeepNestingIsRefusedNotOverflowed)
{
    NdScene source;
    std::unique_ptr<NdObj> node = RectShape(0, 0, 4, 4);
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
    ASSERT_EQ(scene.objs.size(), 2u);

    auto* text = dynamic_cast<NdText*>(scene.objs[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Hi");
    EXPECT_EQ(text->font, "Foo");
    EXPECT_FLOAT_EQ(text->spacing, 8.0f / 40);
    EXPECT_EQ(text->transform, Matrix4::Scale(40 * 1.5f, 40) * Matrix4::Translate(100, 200));
    EXPECT_EQ(text->grad.fill, FILL_LINEAR);
    ASSERT_EQ(text->grad.gd.colors.size(), 2u);
    EXPECT_FLOAT_EQ(text->grad.gd.opacs[1].opacity, 0.9f);
    EXPECT_FLOAT_EQ(text->stroke.size, 5.0f);
    EXPECT_FLOAT_EQ(text->outshad.size, 3.0f);
    EXPECT_FLOAT_EQ(text->outshad.distance, 4.0f);

    auto& shape = static_cast<NdShape&>(*scene.objs[1]);
    EXPECT_EQ(shape.type, ND_SHAPE);
    EXPECT_EQ(shape.name, "star");
    EXPECT_EQ(shape.ol.n_points, 4);
    const Matrix4 want = Matrix4::RotateY(static_cast<float>(M_PI)) * Matrix4::Scale(80, 40) *
                         Matrix4::RotateZ(static_cast<float>(M_PI / 2)) * Matrix4::Translate(100, 200);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(shape.transform.m[i], want.m[i], 1e-4) << i;
    EXPECT_EQ(shape.stroke.color, (HslColor{4, 5, 6}));
}

TEST_F(ProjectTest, LegacyFontNameLosesItsWinSuffix)
{
    Archive ar;
    ar.WriteInt32(kMagicProject);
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
    EXPECT_EQ(pattern.transform, Matrix4::Scale(20, 40) * Matrix4::Translate(20, 40));

    // Parse failures and unusable descriptions fail quietly.
    for (const std::string& bad : {std::string("{\"obj\":["), std::string(R"({"obj":[{"typ":1,"d":5}]})"),
                                   std::string("[1,2]")}) {
        WriteText(Path("bad.json"), bad);
        EXPECT_FALSE(scene.OpenProject(Path("bad.json"))) << bad;
    }
    EXPECT_TRUE(messages.empty());
}
