/*
 * Handles one template category file, a list of scenes each with a marker. Load stores the path
 * and then reads, and Save writes to that stored path, so a path must be set before saving.
 * ReadFromMemory builds the list locally and computes ratios only once all scenes are read.
 * Reorder and MoveTo edit the list and save at once. OpenTemplate moves a template's objects into
 * a scene, flattens small groups, scales by the interface, and centres the result.
 */
#include "library/TemplateFile.h"

#include <algorithm>
#include <sys/stat.h>

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "scene/NdScene.h"
#include "scene/StBase.h"

// Each category pairs a display name with a code, and CategoryPath turns the code into the
// category's file name.
const TemplateCategory kTemplateCategoryList[kTemplateCategories] = {
    {"Business, themed", "bst"},        {"Business, abstract", "bsa"}, {"Entertainment, themed", "ent"},
    {"Entertainment, abstract", "ena"}, {"3D style, glossy", "3d"},    {"Multicolor", "clr"},
    {"Mono, single color", "mon"},      {"Minimalist style", "min"},   {"Cartoon style", "crt"},
    {"Letter based", "let"},            {"Emblem style", "emb"},
};

namespace {

constexpr const char* kOpenError = "File could not be opened: ";
constexpr const char* kSaveError = "File could not be saved: ";
// Category files hold a few dozen small scenes; a far larger file is not one.
constexpr size_t kMaxFileBytes = size_t(256) << 20;
// The smallest scene record (magic and version) in bytes.
constexpr size_t kMinSceneBytes = 8;

bool FileExists(const std::string& p)
{
    struct stat st {};
    // Any stat failure counts as a missing file.
    return ::stat(p.c_str(), &st) == 0;
}

std::string FolderOf(const std::string& p)
{
    const size_t slash = p.find_last_of('/');
    // A path without a slash yields ".", the current directory.
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

std::string TemplateFile::CategoryPath(const std::string& code) { return StBase::exe_path + "/tmpf/" + code + ".dat"; }

bool TemplateFile::ReadFromMemory(const uint8_t* bytes, size_t size)
{
    ByteBlock payload;
    if (size == 0 || !UnpackContainer(bytes, size, kMagicTemplates, kStepTemplates, payload))
        return false;
    std::vector<std::unique_ptr<TmpScene>> read;
    try {
        Archive ar(std::move(payload));
        if (ar.ReadUInt32() != kMagicTemplates)
            return false;
        const int32_t version = ar.ReadInt32();
        if (version < 0 || version > kVersion)
            return false;
        const int32_t count = ar.ReadInt32();
        // The count is bounded by remaining bytes: 80 bytes allow at most 10 scenes.
        if (count < 0 || static_cast<size_t>(count) > ar.Remaining() / kMinSceneBytes)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            auto s = std::make_unique<TmpScene>();
            if (!s->Read(ar))
                return false;
            // From version 2 each scene is followed by an int32 marker; earlier files give every
            // scene the marker 1.
            s->marker = version >= 2 ? ar.ReadInt32() : 1;
            read.push_back(std::move(s));
        }
    } catch (const ArchiveError&) {
        return false;
    }
    // Ratios need every layout, so they are computed once the file is whole.
    for (auto& s : read)
        s->ComputeRatio();
    tmps = std::move(read);
    return true;
}

bool TemplateFile::Load(const std::string& filePath)
{
    path = filePath;
    // Clearing here means a failed Load leaves the list empty, unlike a failed ReadFromMemory
    // alone.
    tmps.clear();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxFileBytes) || !ReadFromMemory(bytes.data(), bytes.size())) {
        ShowMessage(kOpenError + path);
        return false;
    }
    return true;
}

std::vector<uint8_t> TemplateFile::Pack()
{
    Archive ar;
    ar.WriteUInt32(kMagicTemplates);
    ar.WriteInt32(kVersion);
    ar.WriteInt32(static_cast<int32_t>(tmps.size()));
    for (auto& s : tmps) {
        s->Write(ar);
        ar.WriteInt32(s->marker);
    }
    return PackContainer(kMagicTemplates, ar.Data(), kStepTemplates);
}

bool TemplateFile::Save()
{
    // Save needs a path from Load or set directly.
    if (!VM_CHECK_NAMED("path.IsEmpty()==0", !path.empty()))
        return false;
    const std::vector<uint8_t> packed = Pack();
    if (packed.empty() || !WriteFileAtomically(path, packed)) {
        ShowMessage(kSaveError + path);
        return false;
    }
    return true;
}

// Targets are clamped to the list, so with 5 templates, kTenDown on index 3 moves it to 4. An
// unknown operation returns false without saving, but a move that changes nothing still saves.
bool TemplateFile::Reorder(int index, int operation)
{
    const int n = Count();
    if (index < 0 || index >= n)
        return false;
    int to = index;
    switch (operation) {
    case kToFront:
        to = 0;
        break;
    case kToEnd:
        to = n - 1;
        break;
    case kUp:
        to = std::max(0, index - 1);
        break;
    case kDown:
        to = std::min(n - 1, index + 1);
        break;
    case kTenUp:
        to = std::max(0, index - 10);
        break;
    case kTenDown:
        to = std::min(n - 1, index + 10);
        break;
    default:
        return false;
    }
    if (to != index) {
        std::unique_ptr<TmpScene> moving = std::move(tmps[static_cast<size_t>(index)]);
        tmps.erase(tmps.begin() + index);
        // Since to is at most n - 1, it is still a valid insert position in the shortened list.
        tmps.insert(tmps.begin() + to, std::move(moving));
    }
    return Save();
}

bool TemplateFile::MoveTo(int index, const std::string& code)
{
    if (index < 0 || index >= Count())
        return false;
    // An empty code only deletes the template and saves.
    if (!code.empty()) {
        // The template goes into the other file first and leaves this one
        // only once it is safely there, so no failure can lose it. A missing
        // category file starts empty; one that exists but cannot be read is
        // not overwritten.
        TemplateFile target;
        // The target file sits in the same folder as this one.
        const std::string targetPath = FolderOf(path) + "/" + code + ".dat";
        if (FileExists(targetPath)) {
            if (!target.Load(targetPath))
                return false;
        } else {
            target.path = targetPath;
        }
        target.tmps.push_back(std::move(tmps[static_cast<size_t>(index)]));
        const bool saved = target.Save();
        // The template is moved back whether or not the save worked, so this list still holds it
        // if the function returns false.
        tmps[static_cast<size_t>(index)] = std::move(target.tmps.back());
        if (!saved)
            return false;
    }
    tmps.erase(tmps.begin() + index);
    return Save();
}

// This flattens the stored template itself: its small groups' members are moved out and its list
// is replaced, and only then is the template copied into the scene. A group with no members simply
// disappears.
bool TemplateFile::OpenTemplate(int index, NdScene& scene, float interfaceScale)
{
    if (index < 0 || index >= Count())
        return false;
    TmpScene& t = *tmps[static_cast<size_t>(index)];
    // A top-level group of fewer than two members is no group to the user:
    // its member (if any) takes its place. Members keep their own transforms
    // (a group's transform only places its gloss).
    std::vector<std::unique_ptr<NdObj>> top;
    for (auto& child : t.objs) {
        if (child->type == ND_GROUP) {
            auto& g = static_cast<NdGroup&>(*child);
            if (g.objs.size() < 2) {
                for (auto& inner : g.objs)
                    top.push_back(std::move(inner));
                continue;
            }
        }
        top.push_back(std::move(child));
    }
    t.objs = std::move(top);

    scene.Reset();
    t.CopyTo(scene);
    // The scene is marked a holder whatever type the copy gave it.
    scene.type = ND_HOLDER;
    scene.Select(0);
    // The scale lies halfway between 1 and the interface scale: 2 gives 1.5, and 1 skips scaling.
    const float k = (interfaceScale + 1) / 2;
    if (k != 1)
        for (auto& child : scene.objs)
            child->Transform(Matrix4::Scale(k, k));
    (void)scene.Update();
    const IRect r = scene.GetExportRect(1);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // Translating by the integer midpoint moves the export rectangle's centre to the origin; for
    // example, left 100 and right 300 give a shift of -200.
    if (cx != 0 || cy != 0)
        for (auto& child : scene.objs)
            child->Transform(Matrix4::Translate(static_cast<float>(-cx), static_cast<float>(-cy)));
    scene.Invalidate();
    return true;
}
