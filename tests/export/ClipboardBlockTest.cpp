// The private clipboard block: round trip and refusal of bad blocks.
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "base/Archive.h"
#include "base/PackedFile.h"
#include "export/ClipboardBlock.h"
#include "scene/NdSceneHolder.h"

using namespace export_test;

namespace {

// Two top-level objects, a rectangle and a group holding a rectangle and a stroked circle that
// blends by intersection, so the round trip covers nesting, a blend mode and a stroke flag.
void FillHolder(NdSceneHolder& holder)
{
    holder.Add(RectShape(0, 0, 40, 20));
    auto group = std::make_unique<NdGroup>();
    auto circle = CircleShape(10, 10, 8);
    circle->blend = BLEND_INTERSECTION;
    circle->stroke.enable = 1;
    group->Add(RectShape(0, 0, 20, 20));
    group->Add(std::move(circle));
    holder.Add(std::move(group));
}

TEST(ClipboardBlock, RoundTripKeepsTheObjects)
{
    Collector collector;
    NdSceneHolder copied;
    FillHolder(copied);
    const std::vector<uint8_t> block = EncodeClipboardBlock(copied);
    // The header takes 8 bytes, so a block of 8 or fewer holds no archive at all.
    ASSERT_GT(block.size(), 8u);

    // The header, unscrambled, is the clipboard magic and the archive length.
    std::vector<uint8_t> head(block.begin(), block.begin() + 8);
    // Only this copy of the header is unscrambled with the clipboard step; the block itself stays
    // as encoded and is what gets decoded below.
    ScrambleBytes(head.data(), head.size(), kStepClipboard, false);
    // The first four bytes are read little-endian.
    EXPECT_EQ(head[0] | head[1] << 8 | head[2] << 16 | head[3] << 24, 36202);

    NdSceneHolder pasted;
    ASSERT_TRUE(DecodeClipboardBlock(block.data(), block.size(), pasted));
    EXPECT_TRUE(pasted.Equals(copied));
    // Two top-level objects means the group came back as one object rather than being spread into
    // its children.
    EXPECT_EQ(pasted.objs.size(), 2u);
    EXPECT_TRUE(collector.messages.empty());
    EXPECT_TRUE(collector.reports.empty());
}

TEST(ClipboardBlock, BadBlocksAreInvalidClipboardData)
{
    NdSceneHolder source;
    FillHolder(source);
    const std::vector<uint8_t> good = EncodeClipboardBlock(source);
    ASSERT_FALSE(good.empty());

    std::vector<uint8_t> payload;
    Archive ar;
    // The source's own archive is the payload of the crafted rows, so each of them differs from a
    // good block in one respect only: the magic, the scramble step, the archive's length or its
    // content.
    source.Write(ar);
    struct Row {
        const char* name;
        std::vector<uint8_t> block;
    } rows[] = {
        {"empty", {}},
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"truncated stream", std::vector<uint8_t>(good.begin(), good.end() - 10)},
        {"another magic", PackContainer(kMagicProject, ar.Data(), kStepClipboard)},
        {"another step", PackContainer(kMagicClipboard, ar.Data(), kStepProject)},
        {"archive cut short",
         PackContainer(kMagicClipboard, std::vector<uint8_t>(ar.Data().begin(), ar.Data().begin() + 40), kStepClipboard)},
        {"not a scene archive", PackContainer(kMagicClipboard, std::vector<uint8_t>(64, 0x7F), kStepClipboard)},
    };
    for (const Row& r : rows) {
        // A fresh collector per row, so a message left by an earlier row cannot satisfy this one's
        // count of exactly one.
        Collector collector;
        NdSceneHolder pasted;
        EXPECT_FALSE(DecodeClipboardBlock(r.block.data(), r.block.size(), pasted)) << r.name;
        // A refused block must leave the holder empty, with no partly read objects.
        EXPECT_TRUE(pasted.objs.empty()) << r.name;
        ASSERT_EQ(collector.messages.size(), 1u) << r.name;
        EXPECT_EQ(collector.messages[0], "Invalid clipboard data");
        EXPECT_TRUE(collector.reports.empty()) << r.name << ": " << collector.reports[0];
    }
}

}  // namespace
