/*
 * Tests saving, loading and rejecting gradient preset files through GradientPresets, with the
 * LibraryTest fixture collecting every shown message and failing the test on any report. Preset
 * builds one preset whose gradient depends only on a hue and a smooth value. The tests cover a
 * round trip, an empty list, failing paths, and files whose header or body has been altered.
 * Altered files are packed again in a sound container, so the preset reader is what rejects them.
 */
#include "library/GradientPresets.h"

#include "LibraryFixture.h"

namespace {

class GradientPresetsTest : public LibraryTest {};

std::unique_ptr<GradientPreset> Preset(const char* name, float hue, int smooth)
{
    auto p = std::make_unique<GradientPreset>();
    // Only the hue changes between presets, so two presets built with different hues have
    // different gradients.
    p->gd = Gradient(HslColor{hue, 200, 60}, 1.0f, HslColor{hue, 120, 200}, 0.5f);
    p->gd.AddPair(0.5f, 0.75f, HslColor{hue, 240, 120});
    // Set from the argument so the round trip can show that smooth is not kept.
    p->gd.smooth = smooth;
    p->name = name;
    return p;
}

TEST_F(GradientPresetsTest, RoundTripClearsTheSmoothFlag)
{
    GradientPresets saved;
    saved.presets.push_back(Preset("Sunset", 10, 1));
    saved.presets.push_back(Preset("Ocean Deep", 140, 0));
    const std::string path = TempPath("gset.dat");
    ASSERT_TRUE(saved.Save(path));

    GradientPresets loaded;
    ASSERT_TRUE(loaded.Load(path));
    ASSERT_EQ(loaded.presets.size(), 2u);
    EXPECT_EQ(loaded.presets[0]->name, "Sunset");
    EXPECT_EQ(loaded.presets[1]->name, "Ocean Deep");
    EXPECT_EQ(loaded.presets[0]->gd.smooth, 0);
    // The loaded gradient must equal the saved one in everything except smooth, which always comes
    // back as 0.
    Gradient expected = saved.presets[0]->gd;
    expected.smooth = 0;
    EXPECT_TRUE(loaded.presets[0]->gd == expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GradientPresetsTest, ZeroPresetsSaveAndLoad)
{
    GradientPresets empty;
    const std::string path = TempPath("gset.dat");
    ASSERT_TRUE(empty.Save(path));
    GradientPresets loaded;
    // A stale entry before loading shows that a successful Load replaces the list rather than
    // appending to it.
    loaded.presets.push_back(Preset("old", 0, 0));
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_TRUE(loaded.presets.empty());
}

TEST_F(GradientPresetsTest, FailuresShowTheirMessagesAndKeepTheList)
{
    GradientPresets list;
    list.presets.push_back(Preset("kept", 0, 0));
    // The folder does not exist, so Save fails and shows exactly one message naming the path.
    EXPECT_FALSE(list.Save("/nonexistent-folder/gset.dat"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Gradient presets file could not be saved: /nonexistent-folder/gset.dat");

    messages.clear();
    EXPECT_FALSE(list.Load(TempPath("missing.dat")));
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 checks only that the message starts with this prefix.
    EXPECT_EQ(messages[0].rfind("File could not be opened: ", 0), 0u);
    EXPECT_EQ(list.presets.size(), 1u);
}

TEST_F(GradientPresetsTest, HostileFilesAreRejected)
{
    GradientPresets good;
    good.presets.push_back(Preset("a", 0, 1));
    good.presets.push_back(Preset("b", 100, 0));
    // variant replaces the payload's first 12 bytes (magic, version and count) with chosen values,
    // keeps the rest, and repacks it so that only the header differs.
    const std::vector<uint8_t> payload = Unpacked(good.Pack(), kMagicGradientPresets, kStepGradientPresets);

    auto variant = [&](uint32_t magic, int32_t version, int32_t count) {
        Archive ar;
        ar.WriteUInt32(magic);
        ar.WriteInt32(version);
        ar.WriteInt32(count);
        ar.WriteBytes(payload.data() + 12, payload.size() - 12);
        return PackContainer(kMagicGradientPresets, ar.Data(), kStepGradientPresets);
    };
    GradientPresets p;
    EXPECT_TRUE(p.ReadFromMemory(variant(kMagicGradientPresets, 0, 2).data(), variant(kMagicGradientPresets, 0, 2).size()));
    // Rejected: versions 2 and -1, a foreign magic, a huge count, a count of 3 over two stored
    // presets, and a container carrying the styles magic.
    for (const auto& bad : {variant(kMagicGradientPresets, 2, 2), variant(kMagicGradientPresets, -1, 2),
                            variant(0x12345678u, 1, 2), variant(kMagicGradientPresets, 1, 0x7FFFFFFF),
                            variant(kMagicGradientPresets, 1, 3),
                            PackContainer(kMagicStyles, payload, kStepGradientPresets)}) {
        EXPECT_FALSE(p.ReadFromMemory(bad.data(), bad.size()));
    }
    // A damaged payload may load or fail, but any preset it does yield must hold a usable
    // gradient.
    ForEachDamagedPayload(payload, kMagicGradientPresets, kStepGradientPresets, [](const std::vector<uint8_t>& b) {
        GradientPresets q;
        if (q.ReadFromMemory(b.data(), b.size())) {
            for (const auto& preset : q.presets)
                EXPECT_TRUE(preset->gd.IsUsable());
        }
    });
}

}  // namespace
