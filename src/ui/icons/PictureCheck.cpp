/*
 * Gathers the picture names the program can ask for and tells which of them would be drawn as a
 * placeholder. The names from the icon tables, a listed text resource, the embedded placeholders
 * and the theme name list are merged into one set, and each is then tried against the program's
 * resources and the installed theme. Nothing is kept between calls, so an answer holds for the
 * resource store and theme folders current at that moment. Apart from this, a log helper notes
 * placeholders as they are drawn and remembers the names it has reported.
 */
#include "ui/icons/PictureCheck.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "base/resources/EmbeddedResources.h"
#include "base/resources/ResourceStore.h"
#include "base/tables/IconTables.h"
#include "platform/win/Log.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/ThemeIconNames.h"

namespace qc::ui {
namespace {

// Fetched anew on each use, so a store exchanged through SetCurrent is seen at once.
const resources::ResourceStore& Module() {
    return resources::ResourceStore::Current();
}

// The build's placeholders: square pictures carry class="placeholder", raster stand-ins
// class="placeholder-strip".
bool IsBuildPlaceholder(const std::string& svg) {
    // Only the opening tag counts, and the text must begin with it: a class deeper in the drawing
    // does not make a placeholder, and text with anything before "<svg" is taken as a real
    // picture.
    const size_t end = svg.find('>');
    if (end == std::string::npos || svg.compare(0, 4, "<svg") != 0)
        return false;
    const std::string head = svg.substr(0, end);
    // The closing quote is part of the search, so the first text does not match
    // "placeholder-strip" and both have to be tried.
    return head.find("class=\"placeholder\"") != std::string::npos ||
           head.find("class=\"placeholder-strip\"") != std::string::npos;
}

} // namespace

// The object properties command, the three style galleries, the multicam angles and the
// downloader's two commands.
constinit const tables::IconTableRow RibbonCommandIcons[] = {
    {"RIBBON_OBJECT_PROPERTIES", {22082}, 1, 1},
    {"RECTANGLE_FILL_STROKE", {22200}, 1, 1},
    {"ELLIPSE_FILL_STROKE", {22201}, 1, 1},
    {"TOOLTIP_BOTTOM_LEFT", {22220}, 1, 1},
    {"MULTICAM_ANGLE", {22460}, 1, 1},
    {"MULTICAM_ANGLE", {22461}, 1, 1},
    {"MULTICAM_ANGLE", {22462}, 1, 1},
    {"MULTICAM_ANGLE", {22463}, 1, 1},
    {"MULTICAM_ANGLE", {22464}, 1, 1},
    {"MULTICAM_ANGLE", {22465}, 1, 1},
    {"MULTICAM_ANGLE", {22466}, 1, 1},
    {"MULTICAM_ANGLE", {22467}, 1, 1},
    {"MULTICAM_ANGLE", {22468}, 1, 1},
    {"MULTICAM_ANGLE", {22469}, 1, 1},
    {"MULTICAM_ANGLE", {22470}, 1, 1},
    {"MULTICAM_ANGLE", {22471}, 1, 1},
    {"MULTICAM_ANGLE", {22472}, 1, 1},
    {"MULTICAM_ANGLE", {22473}, 1, 1},
    {"MULTICAM_ANGLE", {22474}, 1, 1},
    {"MULTICAM_ANGLE", {22475}, 1, 1},
    {"MULTICAM_ANGLE", {22476}, 1, 1},
    {"MULTICAM_ANGLE", {22477}, 1, 1},
    {"MULTICAM_ANGLE", {22478}, 1, 1},
    {"MULTICAM_ANGLE", {22479}, 1, 1},
    {"DOWNLOADER_DOWNLOAD_NOW", {25061}, 1, 1},
    {"DOWNLOADER_BROWSE", {25063}, 1, 1},
    {nullptr, {}, 0, 0},
};

namespace {

// The names of a table reach the check only if it is listed here. A pointer carries no length, so
// each table has to end with its null-name row for IconTableSize to find the end.
const tables::IconTableRow* const kTables[] = {
    RibbonCommandIcons,          tables::KeyFrameEditorIcons, tables::AnimationImageIcons,
    tables::CroppingIcons,       tables::CropPropertyIcons,   tables::SlideshowWizardIcons,
    tables::MainWindowIcons,     tables::ExportDeviceIcons,   tables::EllipseStyleIcons,
    tables::RectangleStyleIcons, tables::TooltipStyleIcons,   tables::ParameterPresetIcons,
    tables::SourceViewerIcons,
};

} // namespace

// Works on the text alone and takes off one suffix at most: RESET_LIGHT gives RESET, but
// COMPOSITION_HARD_LIGHT also gives COMPOSITION_HARD, although LIGHT belongs to that name. A
// caller has to check that the base exists.
std::string PictureBaseName(const std::string& name) {
    for (const char* suffix : {"_LIGHT", "_WHITE", "_BLACK"}) {
        const size_t n = std::strlen(suffix);
        // The strict comparison keeps a name that is nothing but a suffix from becoming empty.
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
            return name.substr(0, name.size() - n);
    }
    return name;
}

// The name is looked up as given, without removing a look suffix. The theme comes last, as it
// matters only when the program has no picture of its own.
bool HasRealPicture(const std::string& name) {
    for (const char* type : {"PNG", "BITMAP", "ZIP"})
        if (Module().Exists(type, name))
            return true;
    // Existence is not enough for an SVG: placeholders are stored under the same type, and only
    // the text tells them apart.
    if (auto svg = Module().Load("SVG", name); svg && !IsBuildPlaceholder(*svg))
        return true;
    return ThemePicture(name).has_value() || !ThemeStripPicture(name).IsNull();
}

std::vector<std::string> UsedPictureNames() {
    // The sources overlap; the set drops duplicates and gives the sorted order of the result.
    std::set<std::string> names;
    for (const tables::IconTableRow* table : kTables)
        for (int i = 0; i < tables::IconTableSize(table); ++i)
            if (table[i].IconName) // vector pictures and raster strips alike
                names.insert(table[i].IconName);
    // The names the windows ask for that the tree held no picture of (the build's list), some
    // drawn by the program since.
    if (auto listed = Module().Load("TEXT", "PICTURE_NAMES"))
        for (size_t at = 0; at < listed->size();) {
            // A last line without a line break ends at the end of the text, and empty lines are
            // skipped: "A", an empty line and "B" give two names. After the last line, at lies
            // past the size, which ends the loop.
            size_t end = listed->find('\n', at);
            if (end == std::string::npos)
                end = listed->size();
            if (end > at)
                names.insert(listed->substr(at, end - at));
            at = end + 1;
        }
    // The build's placeholders.
    for (std::size_t i = 0; i < resources::detail::kEmbeddedResourceCount; ++i) {
        // Reads the table built into the program rather than the store, which offers resources by
        // type and name and is not asked for a list here.
        const auto& r = resources::detail::kEmbeddedResources[i];
        if (!r.type || std::strcmp(r.type, "SVG") != 0)
            continue;
        if (!IsBuildPlaceholder(std::string(r.begin, std::size_t(r.end - r.begin))))
            continue;
        // A look of a name the build writes every look of; a name of its own otherwise.
        const std::string base = PictureBaseName(r.name);
        // RESET_LIGHT is entered as RESET because RESET exists as an SVG. COMPOSITION_HARD_LIGHT
        // has no such base and stays whole.
        names.insert(base != r.name && Module().Exists("SVG", base) ? base : r.name);
    }
    for (int i = 0; i < ThemeIconNameCount(); ++i) {
        std::string name = ThemeIconNameAt(i).resource;
        // A name with a colon stands for one tile of a strip, not for a resource, so it is left
        // out.
        if (name.find(':') == std::string::npos)
            names.insert(name);
    }
    return {names.begin(), names.end()};
}

// Keeps the sorted order of the used names. Each call checks all of them again and may load many
// SVG texts.
std::vector<std::string> MissingPictureNames() {
    std::vector<std::string> missing;
    for (const std::string& name : UsedPictureNames())
        if (!HasRealPicture(name))
            missing.push_back(name);
    return missing;
}

void NotePlaceholderShown(const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    {
        // The lock covers only the set and is released before logging, so a slow log does not hold
        // up other threads. A second insert of the same name reports false, which ends the call
        // without a message.
        std::lock_guard lock(mutex);
        if (!noted.insert(name).second)
            return;
    }
    QC_LOG_WARNING("No picture for %s: the placeholder is drawn", name.c_str());
}

} // namespace qc::ui
