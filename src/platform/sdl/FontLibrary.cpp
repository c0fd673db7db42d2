/*
 * Turns a font name and weight into an installed font file and face index by asking fontconfig.
 * Match builds a query and takes the closest font, which may be an unrelated one, so a named
 * family or the Chinese face is checked before FaceOf copies the result out. ForName chains the
 * lookups as fallbacks. Fontconfig is started once, on the first query.
 */
#include "platform/sdl/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace SorrelDesktop::Platform::Sdl {

namespace {

// Characters the card and chess tables cannot do without.
constexpr FcChar32 kChineseSample[] = {0x6597, 0x5730, 0x4E3B, 0x8C61, 0x68CB, 0x724C, 0x3002};

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

bool SameName(const std::string& a, const char* b) {
    const std::string other = b;
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, and a plain char of a UTF-8 name
               // can be negative.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Generic(const std::string& family) {
    return SameName(family, "sans-serif") || SameName(family, "serif") ||
           SameName(family, "monospace");
}

// call_once lets several tasks ask at once while FcInit runs a single time; a failure is
// remembered and makes each Match return null.
bool Ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = FcInit() == FcTrue;
        if (ready) {
            // Fontconfig keeps its configuration until told to let it go.
            std::atexit(FcFini);
        }
    });
    return ready;
}

// The best installed match for a family, weight and language.
Pattern Match(const std::string& family, bool bold, const char* language) {
    if (!Ready()) {
        return nullptr;
    }
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        return nullptr;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    if (language != nullptr) {
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    }
    // Both substitutions must come before FcFontMatch: the first applies the configured rules,
    // such as aliases for sans-serif, the second fills in what the query left unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (result != FcResultMatch) {
        return nullptr;
    }
    return match;
}

std::optional<FontFace> FaceOf(const Pattern& match) {
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FontFace face;
    // The strings belong to the pattern, so they are copied before the match is destroyed.
    face.Path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) {
        face.Index = index;
    }
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
        face.Family = reinterpret_cast<const char*>(family);
    }
    return face;
}

bool HasFamily(const Pattern& match, const std::string& family) {
    FcChar8* name = nullptr;
    // A font can carry several family names, for example one per language, so each is tried until
    // the index runs out.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (SameName(family, reinterpret_cast<const char*>(name))) {
            return true;
        }
    }
    return false;
}

bool CoversChinese(const Pattern& match) {
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch) {
        return false;
    }
    return std::all_of(std::begin(kChineseSample), std::end(kChineseSample),
                       [characters](FcChar32 c) { return FcCharSetHasChar(characters, c); });
}

}  // namespace

std::optional<FontFace> FontLibrary::Chinese(bool bold) {
    const Pattern match = Match("Noto Sans CJK SC", bold, "zh-cn");
    // The match may be another font than the one named; it is accepted as long as it holds every
    // sample character.
    if (!match || !CoversChinese(match)) {
        return std::nullopt;
    }
    return FaceOf(match);
}

std::optional<FontFace> FontLibrary::Family(const std::string& family, bool bold) {
    const Pattern match = Match(family, bold, Generic(family) ? "zh-cn" : nullptr);
    // A generic name stands for whichever font is configured, so its match is taken as is; any
    // other name must be among the match's families, or fontconfig's substitute would pass for it.
    if (!match || (!Generic(family) && !HasFamily(match, family))) {
        return std::nullopt;
    }
    return FaceOf(match);
}

std::optional<FontFace> FontLibrary::ForName(const std::string& name, bool bold) {
    if (auto face = Family(name, bold)) {
        return face;
    }
    if (auto face = Chinese(bold)) {
        return face;
    }
    return Family("sans-serif", bold);
}

}  // namespace SorrelDesktop::Platform::Sdl
