/*
 * Turns picture names into SVG text or BGRA images and either files them in an image manager under
 * command ids or hands them back to the caller. Vector names pass through LoadSvgBytes, which
 * falls from the store's own resource to a sibling look and then to an icon theme on disk. Raster
 * names start at DecodePngResource, and each caller decides what replaces a missing PNG. Theme
 * files pass through ResolveThemeColours before they are used. The name suffix and the list of
 * theme roots are shared state read at load time, so they must be set before the tables are
 * loaded, and a later change needs a new load to show.
 */
#include "ui/icons/IconLoader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"
#include "base/zip/ZipEntry.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/resize/ImageResize.h"
#include "platform/win/Log.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Theme.h"
#include "platform/window/core/Wnd.h"
#include "ui/icons/PictureCheck.h"
#include "ui/icons/ThemeIconNames.h"

namespace qc::ui {
namespace {

// Appended by the table loaders and LoadParamChangingModeIcons. LoadSvgIcon, LoadPictureResource
// and AddSvgIconToImageManager take the name as given, so their callers add a suffix themselves.
std::string g_Suffix;
// Serialises the PNG decoder's first use, as the strips may be loaded from several windows.
std::mutex g_DecoderMutex;

const resources::ResourceStore& Module() {
    return resources::ResourceStore::Current();
}

wk::ImageManager& Manager(wk::ImageManager* m) {
    return m ? *m : wk::ImageManager::Global();
}

// Built on the first call, and returned by reference so that the two setters can replace the
// content. The order counts: the first root that holds an icon wins.
std::vector<std::string>& ThemeRoots() {
    static std::vector<std::string> roots = {"/usr/share/icons/breeze", "/usr/share/icons/Adwaita"};
    return roots;
}

// Looks only inside the opening tag, which must start at the first byte. The closing quote is part
// of the searched text, so a "placeholder-strip" picture does not match here and is left to
// IsStripPlaceholder.
bool IsPlaceholder(const std::string& svg) {
    const size_t end = svg.find('>');
    return end != std::string::npos && svg.compare(0, 4, "<svg") == 0 &&
           svg.substr(0, end).find("class=\"placeholder\"") != std::string::npos;
}

// Whether the current interface style draws on dark ground: the themes' pictures then take light
// ink, as the "_BLACK" look's do.
bool DarkGround() {
    const COLORREF back = wk::Theme::Get().GetColor(wk::ThemeColor::Window);
    // The weights add up to 1000, so the limit is a brightness of 128 out of 255. A window colour
    // of (32, 32, 32) gives 32000 and counts as dark; (240, 240, 240) gives 240000 and does not.
    return GetRValue(back) * 299 + GetGValue(back) * 587 + GetBValue(back) * 114 < 128000;
}

// Whether a picture of a look takes light ink: "_BLACK" is the look for dark ground, "_WHITE" for
// white ground; a plain name and "_LIGHT" (the coloured look of the dark style) follow the ground
// the interface style draws on, so a line picture always stands out from it.
bool LookTakesLightInk(const std::string& name) {
    auto ends = [&name](std::string_view suffix) {
        // The name must be longer than the suffix, so a name that is nothing but "_BLACK" does not
        // count as a look.
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends("_BLACK"))
        return true;
    if (ends("_WHITE"))
        return false;
    return DarkGround();
}

bool IsStripPlaceholder(const std::string& svg) {
    const size_t end = svg.find('>');
    return end != std::string::npos && svg.compare(0, 4, "<svg") == 0 &&
           svg.substr(0, end).find("class=\"placeholder-strip\"") != std::string::npos;
}

// Largest theme picture read.
constexpr std::uintmax_t kMaxThemeIconBytes = 256u << 10;

std::optional<std::string> ReadThemeFile(const std::string& path) {
    // The error_code overloads report a missing or unreadable path through the return value
    // instead of throwing, which matters because most lookups probe many paths that do not exist.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxThemeIconBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that failed to open or a read that stopped early gives fewer bytes than file_size
    // reported, so a cut-off SVG is dropped here.
    if (svg.size() != size)
        return std::nullopt;
    return svg;
}

// A theme file of the icon: the sized folders of the usual contexts (largest drawing first), then
// the scalable actions.
std::optional<std::string> FindThemeFile(const std::string& root, const std::string& icon) {
    static const char* const kContexts[] = {"actions", "places",     "devices", "mimetypes",
                                            "status",  "categories", "apps",    "emblems"};
    static const char* const kSizes[] = {"32", "22", "16", "48", "64"};
    // The context is the outer loop: a 64-pixel file in "actions" is taken before a 32-pixel one
    // in "places". Within a context 32 is tried first and 64 last.
    for (const char* context : kContexts)
        for (const char* size : kSizes)
            if (auto svg = ReadThemeFile(root + "/" + context + "/" + size + "/" + icon + ".svg"))
                return svg;
    for (const char* form : {"", "-symbolic"})
        if (auto svg = ReadThemeFile(root + "/scalable/actions/" + icon + form + ".svg"))
            return svg;
    return std::nullopt;
}

} // namespace

// Works in three passes: collect the colours of the ".ColorScheme-" rules, write them into the
// tags in place of currentColor, then, for dark ground, swap the known dark inks in the whole
// result. The swap comes last so that it also catches the colours the second pass has just
// written.
std::string ResolveThemeColours(std::string svg, bool dark) {
    // The theme's colour scheme: ".ColorScheme-Text { color:#232629; }" and the like.
    std::vector<std::pair<std::string, std::string>> scheme;
    for (size_t at = svg.find(".ColorScheme-"); at != std::string::npos;
         at = svg.find(".ColorScheme-", at + 1)) {
        // A rule counts only when its "color:" stands before its closing brace. The first one that
        // does not ends the collection, and the rules gathered so far stay in use.
        const size_t nameEnd = svg.find_first_of(" {\t\r\n", at);
        const size_t open = svg.find('{', at);
        const size_t close = svg.find('}', at);
        const size_t colour = svg.find("color:", at);
        if (nameEnd == std::string::npos || open == std::string::npos ||
            close == std::string::npos || colour == std::string::npos || colour > close)
            break;
        // 6 is the length of "color:", so v starts at the value and then skips spaces, without
        // passing the brace.
        size_t v = colour + 6;
        while (v < close && svg[v] == ' ')
            ++v;
        // The search for the end cannot run off the text, as the closing brace found above is
        // among the stop characters. "color:#232629;" yields "#232629".
        std::string value = svg.substr(v, svg.find_first_of("; }\t\r\n", v) - v);
        // Starting at + 1 drops the leading dot, so the stored name reads as it does in a class
        // attribute: "ColorScheme-Text".
        scheme.emplace_back(svg.substr(at + 1, nameEnd - at - 1), value);
    }
    std::string text = "#232629";
    for (auto& [name, value] : scheme)
        if (name == "ColorScheme-Text")
            text = value;
    // The name is matched together with both quotes, so an element must carry the scheme class as
    // its whole attribute value. Other elements get the text colour, which is #232629 when the SVG
    // defines none.
    auto colourOf = [&](const std::string& tag) {
        for (auto& [name, value] : scheme)
            if (tag.find("\"" + name + "\"") != std::string::npos)
                return value;
        return text;
    };
    // Each element's currentColor takes the colour of its own scheme class.
    std::string out;
    out.reserve(svg.size());
    size_t from = 0;
    // Copies the text between tags untouched and rewrites one tag at a time, so a currentColor
    // inside the style sheet's text stays as it is.
    for (size_t lt = svg.find('<'); lt != std::string::npos; lt = svg.find('<', from)) {
        const size_t gt = svg.find('>', lt);
        // An unclosed tag ends the walk. Since from has not moved past it, the final append still
        // copies the remainder.
        if (gt == std::string::npos)
            break;
        out.append(svg, from, lt - from);
        std::string tag = svg.substr(lt, gt - lt + 1);
        const std::string c = colourOf(tag);
        // 12 is the length of "currentColor". The search resumes behind the inserted colour, so
        // one tag can hold several, for instance in both fill and stroke.
        for (size_t at = tag.find("currentColor"); at != std::string::npos;
             at = tag.find("currentColor", at + c.size()))
            tag.replace(at, 12, c);
        out += tag;
        from = gt + 1;
    }
    out.append(svg, from, std::string::npos);
    // The dark look: light ink in place of the dark text colours (the theme's and Adwaita's).
    if (dark)
        for (const char* ink : {"#232629", "#2e3436", "#31363b"})
            for (size_t at = 0; (at = out.find(ink, at)) != std::string::npos; at += 7)
                out.replace(at, 7, "#eff0f1");
    return out;
}

std::optional<std::string> ThemePicture(const std::string& name) {
    // A name of its own first ("COMPOSITION_HARD_LIGHT" is no look of another name).
    if (const char* own = FindThemeIconName(name))
        for (const std::string& root : ThemeRoots())
            if (!root.empty())
                if (auto svg = FindThemeFile(root, own))
                    return ResolveThemeColours(std::move(*svg), DarkGround());
    std::string base = name;
    // Must be read from the full name, before the suffix is cut: "OPEN_BLACK" gives light ink and
    // then the base "OPEN".
    const bool dark = LookTakesLightInk(name);
    for (const char* suffix : {"_LIGHT", "_WHITE", "_BLACK"}) {
        const size_t n = std::strlen(suffix);
        if (base.size() > n && base.compare(base.size() - n, n, suffix) == 0) {
            base.resize(base.size() - n);
            // Only one suffix comes off. Without the break a name ending in "_WHITE_LIGHT" would
            // lose both parts.
            break;
        }
    }
    // Reached also when the full name has an icon name but none of the roots holds its file. A
    // name without a suffix then repeats the same lookup.
    const char* icon = FindThemeIconName(base);
    if (!icon)
        return std::nullopt;
    for (const std::string& root : ThemeRoots())
        if (!root.empty())
            if (auto svg = FindThemeFile(root, icon))
                return ResolveThemeColours(std::move(*svg), dark);
    return std::nullopt;
}

std::optional<std::string> FreedesktopPicture(const std::string& icon, bool dark) {
    // The name is joined into a file path, so one with a slash or ".." is refused before the disk
    // is touched.
    if (icon.empty() || icon.find('/') != std::string::npos || icon.find("..") != std::string::npos)
        return std::nullopt;
    for (const std::string& root : ThemeRoots())
        if (!root.empty())
            if (auto svg = FindThemeFile(root, icon))
                return ResolveThemeColours(std::move(*svg), dark);
    return std::nullopt;
}

namespace {

// The order of sources decides which picture shows: the resource itself, the theme's picture if
// that resource is a placeholder, then for "SVG" the zipped resource, the plain picture of the
// same base name, and last the theme. The ink is resolved on the way, so the caller gets SVG text
// ready to draw.
std::optional<std::string> LoadSvgBytes(const char* type, const std::string& name) {
    if (auto bytes = Module().Load(type, name)) {
        if (std::string_view(type) == "SVG" && IsPlaceholder(*bytes)) {
            if (auto themed = ThemePicture(name))
                return themed;
            // With no theme picture the placeholder itself is still returned below, so the caller
            // shows something, and the name is noted.
            NotePlaceholderShown(name);
        } else if (std::string_view(type) == "SVG" &&
                   bytes->find("currentColor") != std::string::npos &&
                   bytes->find(".ColorScheme-") != std::string::npos) {
            // The program's own pictures drawn in the themes' colour scheme.
            return ResolveThemeColours(std::move(*bytes), DarkGround());
        }
        return bytes;
    }
    // The fallbacks below belong to SVG names. A missing resource of another type ends here.
    if (std::string_view(type) != "SVG")
        return std::nullopt;
    auto zipped = Module().Load("ZIP", name);
    if (!zipped) {
        // A look the program draws no picture of its own for: its plain picture, in the look's
        // ink where it follows the themes' colour scheme.
        if (const std::string base = PictureBaseName(name); base != name)
            if (auto plain = Module().Load("SVG", base); plain && !IsPlaceholder(*plain))
                return ResolveThemeColours(std::move(*plain), LookTakesLightInk(name));
        // A picture the program has none of yet.
        auto themed = ThemePicture(name);
        if (!themed && !name.empty())
            NotePlaceholderShown(name);
        return themed;
    }
    // The extractor takes a 32-bit length, and the cast below would cut a larger size short.
    if (zipped->size() > 0xFFFFFFFFu)
        return std::nullopt;
    auto entry = zip::ExtractZipEntry(zipped->data(), std::uint32_t(zipped->size()), 0);
    // An entry that unpacks correctly but is empty counts as a failure too, so the status in the
    // log can be the OK value.
    if (entry.status != zip::kZipOk || entry.data.empty()) {
        QC_LOG_WARNING("ZIP resource %s gives no SVG (status 0x%X)", name.c_str(), entry.status);
        return std::nullopt;
    }
    return std::string(entry.data.begin(), entry.data.end());
}

// Decodes a PNG resource into a top-down BGRA image; empty when missing or undecodable.
gfx::Image DecodePngResource(const std::string& name) {
    auto bytes = Module().Load("PNG", name);
    if (!bytes)
        return {};
    auto stream = MemoryStream::Create(std::move(*bytes));
    pixel::CBufferedImage decoded;
    {
        // Held for the decoding alone. The copy into the image below works on local objects and
        // needs no lock.
        std::lock_guard lock(g_DecoderMutex);
        if (!decoded.LoadFromStream(false, stream.get()))
            return {};
    }
    gfx::Image image;
    if (!image.Create(decoded.Width(), decoded.Height()) ||
        !decoded.CopyRowsTo(image.Bits(), image.Stride(), false))
        return {};
    return image;
}

// A picture at another size; empty when it cannot be made.
gfx::Image Resized(const gfx::Image& picture, int width, int height) {
    gfx::Image resized;
    // Starts zeroed because FreeResizeSpec below runs even when a bad size or a failed Create
    // stopped the chain before ResizeImage filled the record.
    pixel::ResizeSpecRecord record{};
    const bool ok = width > 0 && height > 0 && resized.Create(width, height) &&
                    pixel::ResizeImage(&record, picture.Bits(), picture.Stride(),
                                       {picture.Width(), picture.Height()}, resized.Bits(),
                                       resized.Stride(), {width, height}, pixel::kInterSuper);
    pixel::FreeResizeSpec(&record);
    return ok ? resized : gfx::Image();
}

bool RowContains(const tables::IconTableRow& row, UINT command) {
    // Reads at most four ids, whatever the row's count says, and skips the "no icon" marker so
    // that its cast value cannot match a command.
    for (int i = 0; i < row.IdCount && i < 4; ++i) {
        if (row.Ids[i] != tables::kNoIconId && UINT(row.Ids[i]) == command)
            return true;
    }
    return false;
}

// An SVG icon at 32 pixels in place of a raster one, themed name first.
void LoadSvgRow(wk::ImageManager& m, const char* name, UINT command) {
    // Looks for the raster icon at 32 pixels, then at 16, and removes it under its own width,
    // since either size may have been found. A vector icon is left in place.
    wk::Icon* icon = m.GetImage(command, 32);
    if (!icon)
        icon = m.GetImage(command, 16);
    if (icon && !icon->IsVectorIcon())
        m.RemoveIcon(command, icon->GetWidth());
    // The plain name is a second try for when the themed one gives no usable picture. With an
    // empty suffix both names are equal, so the retry is skipped.
    if (!AddSvgIconToImageManager(&m, "SVG", name + g_Suffix, command, 32, wk::ImageNormal) &&
        !g_Suffix.empty())
        AddSvgIconToImageManager(&m, "SVG", name, command, 32, wk::ImageNormal);
}

// A strip added as it is, one square picture per id. Without the program's own strip the free
// theme's picture of its name shows for the first id (a theme icon is one picture).
BOOL AddStripUnscaled(wk::ImageManager& m, const std::string& name, const UINT* ids, int count,
                      int state) {
    const gfx::Image strip = DecodePngResource(name);
    if (!strip.IsNull())
        return m.SetIcons(strip, ids, count, state);
    // Zero marks a strip position without a command. The loop returns at the first other id, so
    // the theme's picture goes to that one and the rest get nothing.
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0) {
            const auto svg = ThemePicture(name);
            return svg ? m.SetVectorIcon(*svg, ids[i], 16, state) : FALSE;
        }
    return FALSE;
}

std::vector<UINT> StripIds(const tables::IconTableRow& row) {
    std::vector<UINT> ids;
    // A missing id becomes 0 instead of being left out, so the later ids keep their positions:
    // with {5, none, 7} the third picture still belongs to 7.
    for (int i = 0; i < row.IdCount && i < 4; ++i)
        ids.push_back(row.Ids[i] == tables::kNoIconId ? 0 : UINT(row.Ids[i]));
    return ids;
}

// A raster row is treated as a strip of one picture. Only the SVG branch retries without the
// suffix.
void LoadCommandRow(wk::ImageManager& m, const CommandIconRow& row) {
    const UINT command = UINT(row.CommandId);
    if (row.IsSvg)
        LoadSvgRow(m, row.IconName, command);
    else
        AddStripUnscaled(m, row.IconName + g_Suffix, &command, 1, wk::ImageNormal);
}

} // namespace

// Only stores the suffix. Pictures already in a manager stay until their rows are loaded again.
void SetIconThemeSuffix(std::string suffix) {
    g_Suffix = std::move(suffix);
}

const std::string& GetIconThemeSuffix() {
    return g_Suffix;
}

BOOL AddSvgIconToImageManager(wk::ImageManager* manager, const char* type, const std::string& name,
                              UINT command, int width, int state) {
    auto svg = LoadSvgBytes(type, name);
    if (!svg)
        return FALSE;
    return Manager(manager).SetVectorIcon(*svg, command, width, state);
}

// A null table loads nothing, and the walk stops at the first row with a null name, so a table
// without that row would be read past its end.
void LoadSvgIcons(wk::ImageManager* manager, const tables::IconTableRow* table, UINT filter) {
    wk::ImageManager& m = Manager(manager);
    for (const auto* row = table; row && row->IconName; ++row) {
        if (filter != 0 && !RowContains(*row, filter))
            continue;
        if (row->IsSvg) {
            // An SVG row is a single picture and goes to its first id, whereas a strip row spreads
            // its pictures over up to four.
            if (row->IdCount > 0)
                LoadSvgRow(m, row->IconName, UINT(row->Ids[0]));
        } else {
            const auto ids = StripIds(*row);
            AddStripUnscaled(m, row->IconName + g_Suffix, ids.data(), int(ids.size()),
                             wk::ImageNormal);
        }
    }
}

void LoadSvgCommandIcons(wk::ImageManager* manager, const CommandIconRow* table, UINT filter,
                         int variant) {
    wk::ImageManager& m = Manager(manager);
    for (const auto* row = table; row && row->IconName; ++row) {
        // The variant has to match even without a filter, so the normal and the alternative
        // pictures of a command are not loaded in the same call.
        if (row->Variant == variant && (filter == 0 || UINT(row->CommandId) == filter))
            LoadCommandRow(m, *row);
    }
}

// Here command 0 is compared like other ids and does not stand for "all", unlike the filter of
// LoadSvgCommandIcons.
void LoadSvgIconsSized(wk::ImageManager* manager, const CommandIconRow* table, UINT command,
                       int variant) {
    for (const auto* row = table; row && row->IconName; ++row) {
        if (row->Variant == variant && UINT(row->CommandId) == command) {
            LoadCommandRow(Manager(manager), *row);
            return;
        }
    }
}

// A missing strip returns FALSE without asking the theme, unlike the table loaders' strips.
BOOL LoadIconStrip(wk::ImageManager* manager, const std::string& name, const UINT* ids, int count,
                   int margin, int state) {
    wk::ImageManager& m = Manager(manager);
    const gfx::Image strip = DecodePngResource(name);
    if (strip.IsNull())
        return FALSE;
    const int dpi = wk::Dpi().y;
    // Adding 48 before dividing by 96 rounds to the nearest pixel. Margin 2 at 120 DPI gives (12 x
    // 120 + 48) / 96 = 15. A margin of 8 or more leaves no positive target, and the strip is then
    // added unscaled.
    const int target = ((16 - 2 * margin) * dpi + 48) / 96;
    if (target > 0 && std::abs(strip.Height() - target) > 2) {
        // Keeps the proportions, rounded, with 64-bit products so that wide strips do not
        // overflow. A 672 x 32 strip of 21 pictures with target 18 becomes 378 wide, which is
        // again 21 squares of 18.
        const int width = int((std::int64_t(strip.Width()) * target * 2 + strip.Height()) /
                              (std::int64_t(strip.Height()) * 2));
        const gfx::Image resized = Resized(strip, width, target);
        if (!resized.IsNull())
            return m.SetIcons(resized, ids, count, state);
    }
    // Also taken when resizing failed: pictures of the wrong size are preferred to none.
    return m.SetIcons(strip, ids, count, state);
}

void LoadParamChangingModeIcons(wk::ImageManager* manager) {
    // Above 125 % of 96 DPI the 32-pixel strips.
    const char* size = wk::Dpi().y * 100 / 96 > 125 ? "32" : "16";
    // Appends both ends of the range. Several ranges build one list, whose order must follow the
    // pictures in the strip from left to right. The size chosen above is "16" at 120 DPI, which is
    // exactly 125 %, and "32" at 144 DPI.
    auto range = [](std::vector<UINT>& ids, UINT first, UINT last) {
        for (UINT id = first; id <= last; ++id)
            ids.push_back(id);
    };
    // The disabled ids are the normal ones plus 100, in the same order, so one strip layout of 21
    // pictures serves both lists.
    std::vector<UINT> normal, disabled, two, twoDisabled, three, threeHot, threeReadOnly;
    range(normal, 100, 104), range(normal, 110, 122), range(normal, 133, 135);
    range(disabled, 200, 204), range(disabled, 210, 222), range(disabled, 233, 235);
    range(two, 123, 127);
    range(twoDisabled, 128, 132);
    range(three, 240, 243);
    range(threeHot, 245, 248);
    range(threeReadOnly, 250, 253);
    struct Strip {
        const char* tail; // after "PARAMCHANGINGTYPES" and the size
        const std::vector<UINT>* ids;
        int margin;
        int state;
    };
    // The same strip can appear under several ids and states. The disabled ids show the "_DIS"
    // strip normally and the plain strip when hot; threeHot does the same with "_NA_3" and "_3".
    // The margin gives the picture height: 2 means 12 pixels at 96 DPI, 3 means 10.
    const Strip strips[] = {
        {"", &normal, 2, wk::ImageNormal},
        {"_DIS", &disabled, 2, wk::ImageNormal},
        {"", &disabled, 2, wk::ImageHot},
        {"_2", &two, 3, wk::ImageNormal},
        {"_DIS_2", &twoDisabled, 3, wk::ImageNormal},
        {"_2", &twoDisabled, 3, wk::ImageHot},
        {"_3", &three, 2, wk::ImageNormal},
        {"_3", &threeHot, 2, wk::ImageHot},
        {"_NA_3", &threeHot, 2, wk::ImageNormal},
        {"_RO_3", &threeReadOnly, 2, wk::ImageNormal},
    };
    for (const auto& s : strips) {
        // The theme suffix comes last, as in "PARAMCHANGINGTYPES16_DIS_2_BLACK". The result of
        // each load is ignored, so a missing strip does not stop the others.
        const std::string name = std::string("PARAMCHANGINGTYPES") + size + s.tail + g_Suffix;
        LoadIconStrip(manager, name, s.ids->data(), int(s.ids->size()), s.margin, s.state);
    }
    struct Reset {
        const char* name;
        UINT command;
        int state;
    };
    // Follows the scheme of the strips: 236 and 237 are the disabled forms of 136 and 137 and take
    // the ordinary picture when hot.
    const Reset resets[] = {
        {"PROPERTYLIST_RESET_LEFT", 136, wk::ImageNormal},
        {"PROPERTYLIST_RESET_LEFT_DIS", 236, wk::ImageNormal},
        {"PROPERTYLIST_RESET_LEFT", 236, wk::ImageHot},
        {"PROPERTYLIST_RESET_RIGHT", 137, wk::ImageNormal},
        {"PROPERTYLIST_RESET_RIGHT_DIS", 237, wk::ImageNormal},
        {"PROPERTYLIST_RESET_RIGHT", 237, wk::ImageHot},
    };
    for (const auto& r : resets)
        AddSvgIconToImageManager(manager, "SVG", r.name + g_Suffix, r.command, 16, r.state);
}

gfx::Image LoadPictureResource(const std::string& name) {
    gfx::Image picture = DecodePngResource(name);
    if (!picture.IsNull())
        return picture;
    // A BMP file: the 14-byte file header, then the bitmap as the clipboard carries it.
    auto bytes = Module().Load("BITMAP", name);
    // ParseDib expects the data to start at the bitmap header, so the file header is cut off once
    // the size and the "BM" mark have been checked.
    if (bytes && bytes->size() > 14 && bytes->compare(0, 2, "BM") == 0 &&
        wk::ParseDib(bytes->substr(14), picture))
        return picture;
    // Neither: the installed theme's pictures, else the SVG placeholder of the same name that the
    // build writes for a raster picture the program does not ship yet, drawn at the size it gives
    // itself.
    auto svg = Module().Load("SVG", name);
    if (!svg)
        return {};
    // Only strip placeholders are replaced by theme pictures here. If the themes give none, the
    // placeholder is noted and drawn like other SVGs.
    if (IsStripPlaceholder(*svg)) {
        picture = ThemeStripPicture(name);
        if (!picture.IsNull())
            return picture;
        NotePlaceholderShown(name);
    }
    // The size comes from the SVG's own text, so it is limited to 1 to 4096 a side before memory
    // is taken for the image.
    const SIZE size = wk::GetSvgSize(*svg);
    if (size.cx <= 0 || size.cy <= 0 || size.cx > 4096 || size.cy > 4096 ||
        !wk::RasterizeSvg(*svg, size.cx, size.cy, picture))
        return {};
    return picture;
}

gfx::Image LoadStripPicture(const std::string& key, SIZE fit) {
    // Splits at the first colon. "MODES:2:24" asks for the third picture of a strip with 24-pixel
    // pictures, columns 48 to 71.
    const size_t colon = key.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    int index = 0, width = 0;
    const char* rest = key.c_str() + colon + 1;
    char* end = nullptr;
    const long i = std::strtol(rest, &end, 10);
    // end == rest means that no digits were read. The limits on index and given width keep their
    // product at 4,194,304 or less, well inside an int.
    if (end == rest || i < 0 || i > 1024)
        return {};
    index = int(i);
    if (*end == ':') {
        const char* w = end + 1;
        const long v = std::strtol(w, &end, 10);
        if (end == w || v <= 0 || v > 4096)
            return {};
        width = int(v);
    }
    // Text left over after the last number makes the key invalid instead of being ignored.
    if (*end != 0)
        return {};
    const gfx::Image strip = LoadPictureResource(key.substr(0, colon));
    if (strip.IsNull())
        return {};
    if (width == 0)
        width = strip.Height();
    const int left = index * width;
    // A picture must lie wholly inside the strip, as the copy below reads full rows of it.
    if (width <= 0 || left + width > strip.Width())
        return {};
    gfx::Image picture;
    if (!picture.Create(width, strip.Height()))
        return {};
    // Copied row by row because the two images differ in stride; a pixel takes 4 bytes.
    for (int y = 0; y < strip.Height(); ++y)
        std::memcpy(picture.Row(y), strip.Row(y) + size_t(left) * 4, size_t(width) * 4);
    if (fit.cx <= 0 || fit.cy <= 0)
        return picture;
    // The smaller ratio lets the picture fit both ways with its proportions kept, and it may also
    // enlarge: 48 x 24 into 32 x 32 gives 32 x 16.
    const double scale =
        std::min(double(fit.cx) / picture.Width(), double(fit.cy) / picture.Height());
    // Rounds to the nearest pixel, and never below 1, so a very thin picture does not vanish.
    const int w = std::max(1, int(picture.Width() * scale + 0.5));
    const int h = std::max(1, int(picture.Height() * scale + 0.5));
    if (w == picture.Width() && h == picture.Height())
        return picture;
    gfx::Image fitted = Resized(picture, w, h);
    return fitted.IsNull() ? picture : fitted;
}

gfx::Image ResizePicture(const gfx::Image& picture, int width, int height) {
    return Resized(picture, width, height);
}

gfx::Image StretchToDpi(const gfx::Image& picture) {
    const wk::DpiValue dpi = wk::Dpi();
    if (picture.IsNull() || (dpi.x == 96 && dpi.y == 96))
        return picture;
    // Each axis uses its own DPI, rounded: 24 pixels at 120 DPI become 30.
    const int width = (picture.Width() * dpi.x + 48) / 96;
    const int height = (picture.Height() * dpi.y + 48) / 96;
    gfx::Image stretched = Resized(picture, width, height);
    return stretched.IsNull() ? picture : stretched;
}

gfx::Image ThemeStripPicture(const std::string& name) {
    // The placeholder of this exact name serves as the layout: its size fixes the strip's size and
    // the number of pictures.
    const auto svg = Module().Load("SVG", name);
    if (!svg || !IsStripPlaceholder(*svg))
        return {};
    const SIZE size = wk::GetSvgSize(*svg);
    if (size.cx <= 0 || size.cy <= 0 || size.cx > 4096 || size.cy > 4096)
        return {};
    // Pictures of the strip's height side by side; a strip wider than whole squares (102 x 36:
    // two pictures 51 wide) centres each square picture in its share.
    const int side = int(size.cy), count = std::max(1, int(size.cx / size.cy));
    const int share = int(size.cx) / count;
    gfx::Image strip;
    if (!strip.Create(int(size.cx), side))
        return {};
    // Zeroed BGRA is transparent, so the gaps beside centred pictures show the background.
    std::memset(strip.Bits(), 0, size_t(strip.Stride()) * side);
    // The "white" pictures are drawn on dark ground: the theme's picture in light ink.
    const bool lightInk = name.rfind("WHITE", 0) == 0 || name.find("_white") != std::string::npos;
    auto themed = [lightInk](const std::string& key) -> std::optional<std::string> {
        // ThemePicture picks the ink from the name's look or the interface's ground. The light-ink
        // case looks the icon up directly to force the ink, and so tries no shortened name.
        if (!lightInk)
            return ThemePicture(key);
        const char* icon = FindThemeIconName(key);
        return icon ? FreedesktopPicture(icon, true) : std::nullopt;
    };
    const auto whole = themed(name);
    // Splits off the look so that the index can go before it: a base of "MODES" with look "_BLACK"
    // gives the key "MODES:1_BLACK". This relies on the base being the start of the name.
    const std::string base = PictureBaseName(name), look = name.substr(base.size());
    for (int i = 0; i < count; ++i) {
        auto one = themed(base + ":" + std::to_string(i) + look);
        if (!one)
            one = whole;
        gfx::Image picture;
        // One position without a usable picture gives up the whole strip, so callers get either a
        // full strip or an empty image.
        if (!one || !wk::RasterizeSvg(*one, side, side, picture) || picture.Width() != side)
            return {};
        // For the 102 x 36 strip the share is 51 and the offset (51 - 36) / 2 = 7, so the pictures
        // start at columns 7 and 58.
        const size_t left = size_t(i) * size_t(share) + size_t(share - side) / 2;
        for (int y = 0; y < side; ++y)
            std::memcpy(strip.Row(y) + left * 4, picture.Row(y), size_t(side) * 4);
    }
    return strip;
}

void SetFreedesktopIconRoot(std::string root) {
    // Replaces the whole list with one entry, the default second theme included. An empty root
    // stays in the list and is skipped by the lookups.
    ThemeRoots().assign(1, std::move(root));
}

void SetThemeIconRoots(std::vector<std::string> roots) {
    ThemeRoots() = std::move(roots);
}

bool IsPlaceholderPicture(const std::string& name) {
    auto bytes = Module().Load("SVG", name);
    // The plain name goes first here and the suffixed one is asked only when it is missing, the
    // reverse of the order used for loading icons.
    if (!bytes)
        bytes = Module().Load("SVG", name + g_Suffix);
    return !bytes || IsPlaceholder(*bytes);
}

std::unique_ptr<wk::Icon> LoadSvgIcon(const std::string& name, int size) {
    auto bytes = LoadSvgBytes("SVG", name);
    if (!bytes)
        return nullptr;
    auto icon = std::make_unique<wk::Icon>(size);
    // The new icon is released by its unique_ptr when the SVG is not accepted, so the caller gets
    // either a finished icon or null.
    if (!icon->SetVectorIcon(*bytes))
        return nullptr;
    return icon;
}

} // namespace qc::ui
