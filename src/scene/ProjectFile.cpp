// Project files: the packed form (".vm4", ".vm8") written and read through
// the scene archive, and the read-only JSON variant (".json").
#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <fstream>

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
    if (!typ.isIntegral())
        return false;
    switch (typ.asLargestInt()) {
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
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
        return false;
    return ReadJson(root);
}

bool NdScene::ReadPacked(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> payload;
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
    Reset();
    if (IsJsonPath(path)) {
        // Lines are joined without their breaks, as the format has always been read.
        std::ifstream in(path);
        if (!in)
            return false;
        std::string text, line;
        while (std::getline(in, line))
            text += line;
        const bool ok = ReadJsonText(text);
        if (ok)
            MarkSaved();
        return ok;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || !ReadPacked(bytes)) {
        ShowMessage(kOpenError + path);
        return false;
    }
    MarkSaved();
    return true;
}
