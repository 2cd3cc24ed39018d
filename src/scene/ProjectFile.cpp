// Project files: the packed form (".vm4", ".vm8") written and read through
// the scene archive, and the read-only JSON variant (".json").
#include <json/json.h>

#include <algorithm>
#include <cctype>

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Messages.h"
#include "base/PackedFile.h"
#include "scene/NdFactory.h"
#include "scene/NdScene.h"
#include "scene/NdShape.h"

namespace {

constexpr const char* kOpenError = "File could not be opened: ";
constexpr const char* kSaveError = "File could not be saved: ";
constexpr size_t kMaxJsonText = 16u << 20;

bool IsJsonPath(const std::string& path)
{
    if (path.size() < 5)
        return false;
    std::string tail = path.substr(path.size() - 5);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".json";
}

// Map from the JSON "typ" to type codes: 0 group, 1 shape, 2 text.
bool TypeFromJson(const Json::Value& typ, int& code)
{
    // isInt before asInt: an integer beyond 32 bits (or a huge integral
    // double) would make the conversion throw.
    if (!typ.isInt())
        return false;
    switch (typ.asInt()) {
    case 0:
        code = ND_GROUP;
        return true;
    case 1:
        code = ND_SHAPE;
        return true;
    case 2:
        code = ND_TEXT;
        return true;
    default:
        return false;
    }
}

double Number(const Json::Value& v, const char* key)
{
    return v.isObject() && v[key].isNumeric() ? v[key].asDouble() : 0.0;
}

// A shape description with a pattern: the shape and the pattern's shapes in
// one group, the pattern shapes intersecting the first.
bool ReadPatternGroup(NdGroup& parent, const Json::Value& desc, const Json::Value& pat)
{
    auto group = std::make_unique<NdGroup>();
    auto base = std::make_unique<NdShape>();
    if (!base->ReadJson(desc))
        return false;
    group->Add(std::move(base));
    const Json::Value& g = pat["g"];
    const Json::Value& list = g.isObject() ? g["obj"] : Json::Value::nullSingleton();
    // An empty pattern list is damage in the file, not a program error: the
    // group keeps its base shape alone.
    if (list.isArray()) {
        for (const Json::Value& item : list) {
            auto member = std::make_unique<NdShape>();
            if (!member->ReadJson(item))
                return false;
            member->blend = BLEND_INTERSECTION;
            group->Add(std::move(member));
        }
    }
    const Json::Value& bb = desc["bb"];
    const Json::Value& v0 = bb.isObject() ? bb["v0"] : Json::Value::nullSingleton();
    const Json::Value& v1 = bb.isObject() ? bb["v1"] : Json::Value::nullSingleton();
    const float x0 = static_cast<float>(Number(v0, "x")), y0 = static_cast<float>(Number(v0, "y"));
    const float x1 = static_cast<float>(Number(v1, "x")), y1 = static_cast<float>(Number(v1, "y"));
    group->transform = Matrix4::Scale(FiniteOr(x1 - x0, 1.0f), FiniteOr(y1 - y0, 1.0f)) *
                       Matrix4::Translate(FiniteOr((x0 + x1) / 2, 0.0f), FiniteOr((y0 + y1) / 2, 0.0f));
    if (!IsSoundTransform(group->transform))
        return false;
    parent.Add(std::move(group));
    return true;
}

}  // namespace

bool ReadJsonChildren(NdGroup& group, const Json::Value& value, int depth)
{
    // Each nesting level costs stack in this reader: deep files are refused.
    if (depth > NdGroup::kMaxReadDepth || !value.isObject())
        return false;
    const Json::Value& list = value["obj"];
    if (!list.isArray())
        return false;
    for (const Json::Value& desc : list) {
        if (!desc.isObject())
            return false;
        int code = 0;
        // A type code the program does not know is skipped: the file must
        // not be able to raise a program-error report.
        if (!TypeFromJson(desc["typ"], code))
            continue;
        const Json::Value& pat = desc["pat"];
        if (code == ND_SHAPE && pat.isObject() && !pat.empty()) {
            if (!ReadPatternGroup(group, desc, pat))
                return false;
            continue;
        }
        std::unique_ptr<NdObj> obj = MakeObject(code);
        if (!obj)
            continue;
        NdObj* child = group.Add(std::move(obj));
        const bool ok = code == ND_GROUP ? ReadJsonChildren(static_cast<NdGroup&>(*child), desc, depth + 1)
                                         : child->ReadJson(desc);
        if (!ok)
            return false;
    }
    return true;
}

bool NdSceneHolder::ReadJson(const Json::Value& value) { return ReadJsonChildren(*this, value, 0); }

void NdScene::SaveProject(const std::string& path)
{
    Archive ar;
    Write(ar);
    const std::vector<uint8_t> packed = PackContainer(kMagicProject, ar.Data(), kStepProject);
    // The previous file survives any failure here: the new bytes go to a
    // temporary that replaces it only once complete.
    if (packed.empty() || !WriteFileAtomically(path, packed)) {
        ShowMessage(kSaveError + path);
        return;
    }
    MarkSaved();
}

bool NdScene::ReadJsonText(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // A group takes two JSON levels ("obj" array, description): deeper text
    // than the object tree may hold is refused by the parser already.
    builder["stackLimit"] = 2 * NdGroup::kMaxReadDepth + 16;
    Json::Value root;
    std::string errors;
    // The JSON library throws (nesting beyond its stack limit, a value of
    // the wrong kind): no exception of it may leave the reader.
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            return false;
        return ReadJson(root);
    } catch (const std::exception&) {
        return false;
    }
}

bool NdScene::ReadPacked(const std::vector<uint8_t>& bytes)
{
    ByteBlock payload;
    if (bytes.empty() || !UnpackContainer(bytes, kMagicProject, kStepProject, payload))
        return false;
    try {
        Archive ar(std::move(payload));
        return Read(ar);
    } catch (const ArchiveError&) {
        return false;
    }
}

bool NdScene::OpenProject(const std::string& path)
{
    // The file is read into a scene of its own: a failed open leaves this
    // one, its history and its pictures as they were.
    NdScene loaded;
    const bool json = IsJsonPath(path);
    bool ok = false;
    std::vector<uint8_t> bytes;
    if (json) {
        // Lines are joined without their breaks, as the format has always
        // been read. The parsed tree takes many times the text's size, so
        // the text is capped far above any real description.
        if (ReadWholeFile(path, bytes, kMaxJsonText)) {
            std::string text;
            text.reserve(bytes.size());
            for (uint8_t c : bytes)
                if (c != '\n')
                    text += static_cast<char>(c);
            bytes = {};
            ok = loaded.ReadJsonText(text);
        }
    } else {
        // A stream never takes much more room than its payload.
        ok = ReadWholeFile(path, bytes, kMaxPackedPayload + (kMaxPackedPayload >> 8)) && loaded.ReadPacked(bytes);
    }
    if (!ok) {
        // Pictures the failed read put in the store go again.
        loaded.objs.clear();
        FreeBitmaps();
        if (!json)
            ShowMessage(kOpenError + path);
        return false;
    }
    AdoptLoaded(loaded);
    return true;
}

void NdScene::AdoptLoaded(NdScene& loaded)
{
    // The children move; the root's own record and the settings are copied.
    std::vector<std::unique_ptr<NdObj>> children = std::move(loaded.objs);
    loaded.objs.clear();
    loaded.CopyTo(*this);
    objs = std::move(children);
    ResetView();
    ClearUndo();
    MarkSaved();
    // Only now, with the new children live, may the old scene's pictures go.
    FreeBitmaps();
}
