/*
 * Turns a LOGFONTW into an opened face with its pixel sizes. Resolve asks Match for fontconfig's
 * best file, opens it and passes the face to Size, since heights depend on the face's own units;
 * Fallbacks is asked once that file fails to open. Match and Fallbacks share the query built by
 * MakePattern, and ToMatch copies the answers into strings before the fontconfig objects are
 * destroyed. Match, Fallbacks and FindFontFile each take the same non-recursive mutex, so they
 * must not be called with it held; Resolve calls them without it.
 */
#include "platform/text/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/text/FontconfigNames.h"
#include "platform/text/FreeTypeFace.h"
#include FT_TRUETYPE_TABLES_H
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace text {
namespace {

// fontconfig's configuration is shared by the whole process; its calls are made one at a time.
std::mutex& FontconfigMutex() {
    static std::mutex m;
    return m;
}

bool EnsureFontconfig() {
    // The result is kept from the first call, so a failed initialisation is not tried again.
    // Callers hold FontconfigMutex.
    static bool ready = FcInit() == FcTrue;
    return ready;
}

bool HasFamily(FcPattern* p, const std::string& name) {
    FcChar8* s = nullptr;
    // A face can list several family names, for instance one per language; the loop ends at the
    // first index that has no value.
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        if (qc::text::EqualsNoCase(reinterpret_cast<const char*>(s), name))
            return true;
    return false;
}

std::optional<FontMatch> ToMatch(FcPattern* p, const std::string& name) {
    FontMatch m;
    m.file = text::FcString(p, FC_FILE);
    if (m.file.empty())
        return std::nullopt;
    FcPatternGetInteger(p, FC_INDEX, 0, &m.faceIndex);
    m.family = text::FcLegacyName(p, FC_FAMILY, FC_FAMILYLANG);
    m.style = text::FcLegacyName(p, FC_STYLE, FC_STYLELANG);
    // An empty name asks for no particular family, so its match does not count as a substitute.
    m.substitute = !name.empty() && !HasFamily(p, name);
    return m;
}

// The pattern fontconfig matches for a description: name, weight and slant, with the
// configuration's substitutions applied.
FcPattern* MakePattern(const LOGFONTW& description, const std::string& name) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    if (!name.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // A weight of 0 adds nothing to the pattern and leaves the choice to the default substitution
    // below. Others are converted from the 1 to 1000 scale to fontconfig's own: 400 becomes 80 and
    // 700 becomes 200.
    if (description.lfWeight > 0)
        FcPatternAddDouble(
            pattern, FC_WEIGHT,
            FcWeightFromOpenTypeDouble(std::min(double(description.lfWeight), 1000.0)));
    FcPatternAddInteger(pattern, FC_SLANT, description.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // fontconfig expects both substitutions before matching or sorting, the configuration's rules
    // first and then the defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Each log line of the resolver is written once per face name and kind.
bool FirstTime(const std::string& key) {
    static std::mutex m;
    static std::set<std::string> seen;
    // The insert reports true just for a new key. Callers prefix the name with "open:" or
    // "substitute:", so one kind of message does not silence the other.
    std::lock_guard lock(m);
    return seen.insert(key).second;
}

} // namespace

// These are defined here because the header merely declares FreeTypeFace, and destroying the
// unique_ptr needs the complete type.
ResolvedFont::ResolvedFont() = default;
ResolvedFont::ResolvedFont(ResolvedFont&&) noexcept = default;
ResolvedFont& ResolvedFont::operator=(ResolvedFont&&) noexcept = default;
ResolvedFont::~ResolvedFont() = default;

std::string FontResolver::FaceName(const LOGFONTW& description) {
    size_t n = 0;
    // The bound is tested first, so a field without a terminator is read from index 0 to 30 and no
    // further.
    while (n < size_t(LF_FACESIZE - 1) && description.lfFaceName[n] != 0)
        ++n;
    return qc::text::Utf16ToUtf8(std::u16string_view(description.lfFaceName, n));
}

std::optional<FontMatch> FontResolver::Match(const LOGFONTW& description) {
    const std::string name = FaceName(description);
    std::lock_guard lock(FontconfigMutex());
    if (!EnsureFontconfig())
        return std::nullopt;
    FcPattern* pattern = MakePattern(description, name);
    if (!pattern)
        return std::nullopt;
    std::optional<FontMatch> result;
    FcResult matchResult = FcResultNoMatch;
    // The match is a new pattern owned by this function, so it is destroyed here apart from the
    // query pattern.
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult)) {
        result = ToMatch(match, name);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

std::vector<FontMatch> FontResolver::Fallbacks(const LOGFONTW& description, size_t max) {
    const std::string name = FaceName(description);
    std::vector<FontMatch> result;
    std::lock_guard lock(FontconfigMutex());
    if (!EnsureFontconfig())
        return result;
    FcPattern* pattern = MakePattern(description, name);
    if (!pattern)
        return result;
    FcResult sortResult = FcResultNoMatch;
    // FcTrue trims the list: a font that adds no characters to those before it is left out.
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &sortResult)) {
        // The sorted list starts with the best match; the choices after it are the fallbacks.
        for (int i = 1; i < set->nfont && result.size() < max; ++i) {
            // Entries of the set belong to the set; preparing one against the query creates a
            // separate pattern that has to be destroyed in each round.
            FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, set->fonts[i]);
            if (!prepared)
                continue;
            if (auto m = ToMatch(prepared, name))
                result.push_back(*m);
            FcPatternDestroy(prepared);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return result;
}

std::optional<FontInstance> FontResolver::Size(const LOGFONTW& description,
                                               const FreeTypeFace& face) {
    FontInstance instance;
    // Widened so that the lowest 32-bit height, -2147483648, has a magnitude that can be
    // represented.
    long long height = description.lfHeight;
    if (height == 0)
        height = kDefaultCellHeight;
    if (double(std::llabs(height)) > kMaxFontHeight)
        return std::nullopt;
    const double em = double(face.UnitsPerEm());
    const double cell = double(face.CellUnits());
    // The given height fixes one size and the face's units give the other. With 2048 units per em
    // and a cell of 2288, a height of -48 gives an em of 48 and a cell of 53.625, while 48 gives a
    // cell of 48 and an em of about 42.97.
    if (height < 0) {
        instance.emPixels = double(-height);
        instance.cellPixels = instance.emPixels * cell / em;
    } else {
        instance.cellPixels = double(height);
        instance.emPixels = instance.cellPixels * em / cell;
    }
    // The derived size can pass the limit although the given one does not: -15000 on the face
    // above gives a cell of about 16758. The negated comparisons also refuse a NaN.
    if (!(instance.emPixels <= kMaxFontHeight) || !(instance.cellPixels <= kMaxFontHeight))
        return std::nullopt;
    if (description.lfWidth != 0) {
        double average = 0;
        // FreeType marks a missing OS/2 table with version 0xFFFF. Without a usable average width,
        // half the em is taken instead.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.Get(), FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
            average = os2->xAvgCharWidth * instance.emPixels / em;
        if (average <= 0)
            average = instance.emPixels / 2;
        // The second bound keeps the em times the scale within kMaxFontHeight however large
        // lfWidth is; at an em of 48 the scale stops at 312.5.
        instance.scaleX = std::min(double(std::llabs(description.lfWidth)) / average,
                                   kMaxFontHeight / instance.emPixels);
    }
    // fmod keeps the sign, so 3700 becomes 10 degrees and -900 stays -90.
    instance.escapement = std::fmod(double(description.lfEscapement) / 10.0, 360.0);
    return instance;
}

std::optional<ResolvedFont> FontResolver::Resolve(const LOGFONTW& description,
                                                  FreeTypeLibrary& library) {
    const std::string name = FaceName(description);
    auto best = Match(description);
    if (!best)
        return std::nullopt;
    std::vector<FontMatch> candidates{*best};
    std::string failure;
    // The list can grow during the loop, so it is walked by index: an iterator would not survive a
    // push_back that reallocates.
    for (size_t i = 0; i < candidates.size(); ++i) {
        const FontMatch& candidate = candidates[i];
        std::string error;
        auto face = FreeTypeFace::Open(library, candidate.file, candidate.faceIndex, &error);
        if (!face) {
            // The first error is kept, so the log line tells why fontconfig's best choice failed
            // and not a later one.
            if (failure.empty())
                failure = error;
            // fontconfig's next choices are asked only when its best cannot be opened.
            if (i == 0)
                for (auto& m : Fallbacks(description, kMaxFallbackFaces))
                    if (m.file != best->file || m.faceIndex != best->faceIndex)
                        candidates.push_back(std::move(m));
            // `candidate` may dangle after the push_back above; the next round takes a new
            // reference.
            continue;
        }
        auto instance = Size(description, *face);
        // A refused height ends the search at once; the remaining candidates are not tried.
        if (!instance)
            return std::nullopt;
        instance->match = candidate;
        if (!failure.empty()) {
            // Set even when the fallback carries the asked family name, because it still replaces
            // the file that failed. The else below keeps this case from also logging that the font
            // is not installed.
            instance->match.substitute = true;
            if (FirstTime("open:" + name))
                QC_LOG_WARNING("%s; \"%s\" stands in for \"%s\"", failure.c_str(),
                               candidate.family.c_str(), name.c_str());
        } else if (candidate.substitute && FirstTime("substitute:" + name)) {
            QC_LOG_INFO("Font \"%s\" is not installed; \"%s\" stands in for it", name.c_str(),
                        candidate.family.c_str());
        }
        ResolvedFont resolved;
        resolved.instance = std::move(*instance);
        resolved.face = std::move(face);
        return resolved;
    }
    // Reached when no candidate opened: the best one and up to kMaxFallbackFaces others. It shares
    // its key with the warning above, so a name gets one of the two lines.
    if (FirstTime("open:" + name))
        QC_LOG_WARNING("%s; no font stands in for \"%s\"", failure.c_str(), name.c_str());
    return std::nullopt;
}

// Goes straight to FreeType and so needs no fontconfig lock. `error` may be null, and `substitute`
// stays false because no name was looked up.
std::optional<ResolvedFont> FontResolver::ResolveFile(const std::string& path, int faceIndex,
                                                      const LOGFONTW& description,
                                                      FreeTypeLibrary& library,
                                                      std::string* error) {
    auto face = FreeTypeFace::Open(library, path, faceIndex, error);
    if (!face)
        return std::nullopt;
    auto instance = Size(description, *face);
    if (!instance) {
        if (error)
            *error = "the height is refused";
        return std::nullopt;
    }
    instance->match.file = path;
    instance->match.faceIndex = faceIndex;
    // FreeType leaves these names null when the font has none; the strings then stay empty.
    if (face->Get()->family_name)
        instance->match.family = face->Get()->family_name;
    if (face->Get()->style_name)
        instance->match.style = face->Get()->style_name;
    ResolvedFont resolved;
    resolved.instance = std::move(*instance);
    resolved.face = std::move(face);
    return resolved;
}

std::string FontResolver::FindFontFile(std::string_view fileName) {
    if (fileName.empty())
        return {};
    // A name with a slash is returned without a check that the file exists; opening it is what
    // would fail.
    if (fileName.find('/') != std::string_view::npos)
        return std::string(fileName);
    std::lock_guard lock(FontconfigMutex());
    if (!EnsureFontconfig())
        return {};
    std::string found;
    // An empty pattern matches every configured font, and the object set limits what is returned
    // to the file path.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set) {
        std::vector<std::string> files;
        for (int i = 0; i < set->nfont; ++i) {
            std::string file = text::FcString(set->fonts[i], FC_FILE);
            const size_t slash = file.rfind('/');
            // Compares the part after the last slash, case-sensitively: "/a/b.ttf" has it at index
            // 2, so "b.ttf" is compared.
            if (std::string_view(file).substr(slash == std::string::npos ? 0 : slash + 1) ==
                fileName)
                files.push_back(std::move(file));
        }
        // The same name in two folders: the first in path order, so the answer does not depend on
        // fontconfig's cache order.
        std::sort(files.begin(), files.end());
        if (!files.empty())
            found = files.front();
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return found;
}

} // namespace text
