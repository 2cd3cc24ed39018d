/*
 * Asks fontconfig for scalable fonts, limited to the language when one is given, and groups them
 * by family in a std::map of style sets, which sorts and deduplicates both. Only fonts whose
 * format reads exactly TrueType or CFF are kept. All fontconfig objects are destroyed before the
 * map is copied out, and the copy stops at limit.
 */
#include "fonts/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

std::vector<SystemFamily> ListSystemFamilies(const char* language, size_t limit)
{
    std::vector<SystemFamily> out;
    if (!FcInit())
        return out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return out;
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // A null or empty language adds no FC_LANG constraint, so every scalable font matches.
    if (language && *language)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::map<std::string, std::set<std::string>> families;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* format = nullptr;
        FcChar8* style = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family || !*family)
            continue;
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            (std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
             std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0))
            continue;
        // The family is inserted before its style is looked up, so a font with no style still
        // yields the family, with an empty style list.
        auto& styles = families[reinterpret_cast<const char*>(family)];
        if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style) == FcResultMatch && style)
            styles.insert(reinterpret_cast<const char*>(style));
    }
    if (set)
        FcFontSetDestroy(set);
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    for (auto& [family, styles] : families) {
        if (out.size() >= limit)
            break;
        out.push_back({family, std::vector<std::string>(styles.begin(), styles.end())});
    }
    return out;
}
