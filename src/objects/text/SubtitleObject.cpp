// The subtitle object: its parameters, the items of its text, the frame drawn with contour and
// background, the font at the entity zoom, the reload from the source file and the stored text
// with the older plain-value settings.

#include "objects/text/SubtitleObject.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/messages/Message.h"
#include "base/objectkinds/ObjectKinds.h"
#include "base/streams/StreamHelper.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/SubtitleRows.h"
#include "objects/text/TextObject.h"
#include "objects/text/TextObjectCommon.h"
#include "platform/text/StringLayout.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace rows = qc::subtitle::rows;
using qc::params::ParamDeclaration;

namespace {

// Rectangle coordinates are fixed-point with 12 fractional bits, so 4096 is one pixel and a shift
// right by 12 gives whole pixels.
constexpr std::int32_t kWholePixel = 4096;
constexpr std::uint32_t kRedrawnImage = 4;
constexpr std::uint32_t kFileNotFound = 23008;
constexpr DWORD kFileNotFoundFlags = 513;

// Serves three callers: the font row's initial value, the fallback in FontParameter, and the base
// that Load fills in from older files. The negative height means character height, not cell
// height.
LOGFONTW DefaultSubtitleFont() {
    LOGFONTW lf{};
    lf.lfHeight = -37;
    lf.lfWeight = 400;
    lf.lfCharSet = 0;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 0x22;
    SetWideField(lf.lfFaceName, "Tahoma");
    return lf;
}

// A COLORREF keeps red in its low byte, ARGB keeps blue there, so the two swap: 0x00112233 becomes
// 0xFF332211.
std::uint32_t ArgbOf(std::uint32_t colorref) {
    return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// No swap here: rgba8 takes its channels by position, and the pixel format of the renderer decides
// their order in memory.
agg::rgba8 AggColour(std::uint32_t colorref) {
    return agg::rgba8(colorref & 0xFF, colorref >> 8 & 0xFF, colorref >> 16 & 0xFF, 255);
}

} // namespace

// The caller owns the new parameter.
std::unique_ptr<CBaseParameter>
qc::subtitle::rows::MakeFontParameter(CBaseParameter* parent, const char* key, const char* caption,
                                      const char* description, const char* tooltip) {
    return std::make_unique<CParameterFont>(parent, DefaultSubtitleFont(), key, caption,
                                            description, tooltip);
}

// 65001 is UTF-8 and 1200 is little-endian UTF-16. Zero and negative encodings give 0, which
// ReloadFromFile turns into -1 to have the page detected.
int SubtitleEncodingToCodePage(int encoding) {
    if (encoding == 1)
        return 65001;
    if (encoding >= 2)
        return 1200;
    return 0;
}

// Not a full inverse of the function above: encoding 3 maps to page 1200 and comes back as 2.
// Pages other than these two become 0.
int SubtitleEncodingOfCodePage(int codePage) {
    if (codePage == 65001)
        return 1;
    return codePage == 1200 ? 2 : 0;
}

const ObjectClass CSubtitleObject::kClass{.id = kClassSubtitleObject,
                                          .setFlags = kPlainTextKindFlags | kObjAcceptsTransforms,
                                          .clearFlags = 0,
                                          .name = "CSubtitleObject",
                                          .kind = {.flags = 0x1,
                                                   .nameString = 28009,
                                                   .name = "Subtitles",
                                                   .icon = 18,
                                                   .color1 = 0x9FCDBD,
                                                   .order = 12}};

// Declaring the rows here means that a new object already has its parameters when Clone calls
// Copy, or when Load writes older settings into them.
CSubtitleObject::CSubtitleObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
    CreateParameters();
}

CSubtitleObject::~CSubtitleObject() = default;

void CSubtitleObject::CreateParameters() {
    DeclareParameters(rows::kRows);
}

bool CSubtitleObject::IsKindOf(std::string_view className) const {
    return className == "CSubtitleObject" || CDrawableObject::IsKindOf(className);
}

CSubtitleObject* CSubtitleObject::Clone(int flags) {
    auto* copy = new CSubtitleObject();
    copy->Copy(this, flags);
    return copy;
}

// Flags of 0 copy everything. Otherwise the text and items are copied only if bit 1 or bit 4 is
// set, so flags of 2 stop after the base class part. Copying onto itself must return early,
// because clearing m_items would empty the source as well.
void CSubtitleObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    const auto* source = dynamic_cast<const CSubtitleObject*>(sourceEntity);
    if (!source || source == this || (flags != 0 && (flags & 5) == 0))
        return;
    m_text = source->m_text;
    m_sourcePath = source->m_sourcePath;
    m_encoding = source->m_encoding;
    m_items.clear();
    // m_shown points into m_items without owning anything, so every place that clears the items
    // has to reset it too.
    m_shown = nullptr;
    for (const auto& item : source->m_items)
        m_items.push_back(item->Clone());
}

void CSubtitleObject::AssignDefaultName() {
    AssignUniqueName("CSubtitleObject");
}

// ---- items ----

int CSubtitleObject::ParseSubtitleItems() {
    // The old items go before the checks, so an object without a container or project ends up with
    // no items rather than with outdated ones.
    m_items.clear();
    m_shown = nullptr;
    InvalidateCache();
    if (!GetContainer())
        return -1;
    IProject* project = GetProject();
    if (!project)
        return -1;
    // Item times are derived from the text at this frame rate, so a change of rate calls for
    // another parse.
    const double fps = project->GetFrameRate();
    m_items = textobj::ParseSubtitleText(m_text, fps);
    // The latest end is searched over all items, since a later item may finish before an earlier
    // one. An item at 2000 ms lasting 1500 ms contributes 3500 ms. Adding as double keeps large
    // times from overflowing.
    std::int64_t end = -1;
    for (const auto& item : m_items)
        end = std::max(end, textobj::FramesUp(double(item->StartMs) + item->DurationMs, fps));
    // The result is the end frame of the text, or -1 when there are no items, the same value as
    // for a missing container or project.
    return int(std::clamp<std::int64_t>(end, -1, INT_MAX));
}

// Only the parse matters here; subtitles have no audio to read, hence the null result.
IAudioReader* CSubtitleObject::ReOpenSourceFile(std::uint8_t /*flags*/) {
    ParseSubtitleItems();
    return nullptr;
}

// m_text stays, so a later ParseSubtitleItems can rebuild the items dropped here.
void CSubtitleObject::ResetWaveformState() {
    CDrawableObject::ResetWaveformState();
    m_items.clear();
    m_shown = nullptr;
}

// Items are not scaled by the two values but parsed again at the project's frame rate, so the
// project must already have its new rate when this runs.
void CSubtitleObject::ScaleTimings(int newValue, int oldValue) {
    CDrawableObject::ScaleTimings(newValue, oldValue);
    ParseSubtitleItems();
}

// ---- parameters ----

std::int32_t CSubtitleObject::LongAt(const ParamDeclaration& row, int time) const {
    // A missing row reads as 0, which spares the callers a check of their own.
    const CBaseParameter* p = Declared(row);
    if (!p)
        return 0;
    // These rows hold one value for the whole object, so the time is ignored.
    if (const auto* single = dynamic_cast<const CSingleValueParameter<std::int32_t>*>(p)) {
        std::int32_t v = 0;
        single->GetKeyValue(0, &v);
        return v;
    }
    // An animated value may fall between whole numbers and is rounded to the nearest, with halves
    // going away from zero: 2.5 gives 3.
    return std::int32_t(std::lround(GetLongParamValueAt(p, time, GetDuration())));
}

// Returns a COLORREF with its top byte cleared, or black for a missing row. Callers add the alpha
// that their target needs.
std::uint32_t CSubtitleObject::ColorAt(const ParamDeclaration& row, int time) const {
    const CBaseParameter* p = Declared(row);
    return p ? GetColorParamValueAt(p, time, GetDuration()) & 0xFFFFFF : 0;
}

LOGFONTW CSubtitleObject::FontParameter() const {
    LOGFONTW lf = DefaultSubtitleFont();
    if (const CBaseParameter* p = Declared(rows::kFont))
        p->GetKeyValue(0, &lf);
    return lf;
}

// Row i of kFeatures stands for bit value i of kSubtitleFlagValues. The two tables are matched by
// index alone, here and in SetTextFlags, so they must be reordered together.
std::uint32_t CSubtitleObject::GetTextFlags() const {
    std::uint32_t word = 0;
    for (int i = 0; i < 9; ++i)
        if (LongAt(*rows::kFeatures[i], 0) != 0)
            word |= kSubtitleFlagValues[i];
    return word;
}

// Bits that belong to none of the nine rows are dropped, so GetTextFlags may return fewer bits
// than were passed in.
void CSubtitleObject::SetTextFlags(std::uint32_t flags) {
    for (int i = 0; i < 9; ++i)
        if (CBaseParameter* p = Declared(*rows::kFeatures[i]))
            p->SetKeyValue(0, std::int32_t((flags & kSubtitleFlagValues[i]) != 0));
}

// Alignments outside 0 to 2 fall back to 0. Drawing and width fitting both take their format from
// here, so they lay the text out by the same rules.
text::StringFormat CSubtitleObject::StringFormatOf() const {
    text::StringFormat format;
    const std::int32_t h = LongAt(rows::kHorizontalAlign, 0), v = LongAt(rows::kVerticalAlign, 0);
    format.alignment = h >= 0 && h <= 2 ? h : 0;
    format.lineAlignment = v >= 0 && v <= 2 ? v : 0;
    format.hotkeyPrefix = LongAt(rows::kHotkeyPrefix, 0);
    format.trimming = LongAt(rows::kTrimMode, 0);
    format.flags = GetTextFlags();
    return format;
}

// m_font and m_fontZoom are set together: the frame code compares m_fontZoom with the current zoom
// to tell whether the font is still right, and the contour width is scaled by it.
void CSubtitleObject::CreateSubtitleFont() {
    m_fontZoom = GetZoom();
    LOGFONTW lf = FontParameter();
    // Subtracting 0.999 before truncating rounds a negative height up in size. At zoom 0.5, -37
    // becomes -18.5, then -19.499, and ends as -19; at zoom 1 it stays -37.
    lf.lfHeight = LONG(std::trunc(double(lf.lfHeight) * m_fontZoom - 0.999));
    // Very small text is drawn in Arial. Only the zoomed copy changes; the font parameter keeps
    // the chosen face.
    if (std::labs(lf.lfHeight) < 8)
        SetWideField(lf.lfFaceName, "Arial");
    m_font = lf;
    m_hasFont = true;
}

// Uses the zoom stored by CreateSubtitleFont, so that method has to run before the result means
// anything.
double CSubtitleObject::ContourWidthAtZoom() const {
    return double(LongAt(rows::kContourWidth, 0)) * m_fontZoom;
}

void CSubtitleObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                           SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    // The second test guards the division below, which scales by the ratio of the heights and not
    // by the factor.
    if (std::fabs(factor - 1.0) <= 1e-6 || oldSize.cy == 0)
        return;
    CBaseParameter* p = Declared(rows::kFont);
    if (!p)
        return;
    LOGFONTW lf = FontParameter();
    const auto scaled = LONG(std::nearbyint(double(lf.lfHeight) * newSize.cy / oldSize.cy));
    // The sign tells character height from cell height, so it must survive, and 0 would mean a
    // default size. Going from 1080 to 720, -37 gives -24.67 and is stored as -25; -1 stays -1
    // however far the object shrinks.
    lf.lfHeight = lf.lfHeight >= 1 ? std::max<LONG>(1, scaled) : std::min<LONG>(-1, scaled);
    p->SetKeyValue(0, lf);
    // If no font has been made yet, the first prepared frame makes it from the new value.
    if (m_hasFont)
        CreateSubtitleFont();
}

// ---- frames ----

void CSubtitleObject::PreparePreOwnBufferedImage() {
    // Load and Save take the same lock, so the text and items can't be replaced by a load while a
    // frame is being drawn.
    std::lock_guard lock(GetObjectLock());
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    const FixedRect rect = GetScaledRectFixed(GetZoom());
    // The subtraction is done in 64 bits because two far-apart 32-bit edges could overflow. Less
    // than one pixel in either direction yields an empty picture.
    if (std::int64_t(rect.right) - rect.left < kWholePixel ||
        std::int64_t(rect.bottom) - rect.top < kWholePixel) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    const RECT pixels{0, 0, LONG((std::int64_t(rect.right) - rect.left) >> 12),
                      LONG((std::int64_t(rect.bottom) - rect.top) >> 12)};
    bool redraw = false;
    // Exact comparison works because m_fontZoom is a copy of what GetZoom returned earlier, not a
    // calculated value.
    if (!m_hasFont || m_fontZoom != GetZoom()) {
        CreateSubtitleFont();
        redraw = true;
    }
    int time = 0;
    if (IObjectsContainer* container = GetContainer()) {
        // Time is counted from the object's start. The item search uses the full 64-bit value;
        // only the time for the parameters is clamped to int.
        const std::int64_t t = std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
        time = int(std::clamp<std::int64_t>(t, INT_MIN, INT_MAX));
        const textobj::CSubtitle* item = textobj::FindSubtitleAt(m_items, t);
        // Comparing pointers is enough to notice a change of item. Moving from an item into a gap
        // counts too, as the search then gives null and the old text must be wiped.
        if (item != m_shown) {
            m_shown = item;
            redraw = true;
        }
    }
    // Without a container there is no current time, so an item remembered from earlier must not be
    // drawn.
    const textobj::CSubtitle* drawn = GetContainer() ? m_shown : nullptr;
    // The existing image is handed out again only if nothing above asked for a redraw and its size
    // in whole pixels still matches.
    if (ImageHoldsPicture(image) && !redraw) {
        const ImageRect r = GetImageRect(drawn != nullptr);
        if ((r.width >> 12) == image.Width() && (r.height >> 12) == image.Height()) {
            SetPreparedPicture(
                PreparedPicture{&image, r.x, r.y, r.width, r.height, GetPictureFlags()});
            return;
        }
    }
    image.Release();
    if (!image.Create(pixels.right, pixels.bottom, 32, false)) {
        QC_LOG_ERROR("Image allocation fail (CSubtitleObject::PreparePreOwnBufferedImage)");
        SetPreparedPicture({});
        return;
    }
    // The background needs an item on screen; in the gaps between subtitles the image is filled
    // with alpha 0 and stays fully transparent.
    const bool fill = LongAt(rows::kBrush, time) != 0 && drawn;
    image.SetOpaque(fill);
    image.Fill(fill ? ArgbOf(ColorAt(rows::kBackColour, time)) : 0x00FFFFFFu);
    DrawItem(pixels, drawn ? drawn->Text : std::string(), time);
    if (drawn) {
        ApplyBaseEffects();
        SyncImageWithGpu(nullptr);
    }
    SetPictureFlags(kRedrawnImage);
    SetPreparedPicture(PreparedPicture{
        &image, rect.left, rect.top, std::int32_t(std::int64_t(rect.right) - rect.left),
        std::int32_t(std::int64_t(rect.bottom) - rect.top), kRedrawnImage});
}

// Draws over the fill already in the buffered image. The font and its zoom must be set beforehand,
// because the contour width is multiplied by m_fontZoom.
void CSubtitleObject::DrawItem(const RECT& pixels, const std::string& text, int time) {
    if (text.empty())
        return;
    // The layout box keeps one pixel inside the rectangle's border on each side, then the
    // margins; the image itself is the rectangle without that border.
    const double left = LongAt(*rows::kMargins[0], time), top = LongAt(*rows::kMargins[1], time);
    // In an image 200 pixels wide with side margins of 10, the right edge is 200 - 2 - 10 = 188
    // and the text gets 178 pixels.
    const double right = double(pixels.right) - 2 - LongAt(*rows::kMargins[2], time);
    const double bottom = double(pixels.bottom) - 2 - LongAt(*rows::kMargins[3], time);
    if (right - left <= 0 || bottom - top <= 0)
        return;
    const text::StringFormat format = StringFormatOf();
    text::StringLayout layout;
    if (!layout.Layout(m_hasFont ? m_font : FontParameter(), text,
                       {left, top, right - left, bottom - top}, format))
        return;
    CBufferedImage& image = GetBufferedImage();
    const std::int32_t hint = LongAt(rows::kAntialiasing, time);
    // Hints 1 and 2 turn smoothing off, but only for text without a contour; the stroked path
    // further down is always antialiased.
    const bool antialias = hint != 1 && hint != 2;
    const std::uint32_t textColour = ColorAt(rows::kTextColour, time);
    const double d = double(LongAt(rows::kContourWidth, time)) * m_fontZoom;
    // Thin contours are skipped: a width of 1 at zoom 0.25 gives 0.25 and plain text, at zoom 0.5
    // it gives 0.5 and a stroke. The negated test also sends a NaN to the plain branch.
    if (!(d > 0.4)) {
        const text::BgraTarget target{image.Pixels(), image.Width(), image.Height(),
                                      image.Stride()};
        text::DrawStringAgg(target, layout, ArgbOf(textColour), antialias,
                            text::StringCompositing::SourceOver);
        return;
    }
    // The glyph outlines stroked in the contour colour, then filled in the text colour: the
    // fill covers the inner half of the stroke.
    std::uint8_t* lowest = image.Pixels();
    // AGG expects the lowest address of the buffer even when the stride is negative and finds the
    // first row itself. With 3 rows and a stride of -400, the last row lies 800 bytes below
    // Pixels().
    if (image.Stride() < 0)
        lowest += std::int64_t(image.Height() - 1) * image.Stride();
    agg::rendering_buffer buffer(lowest, unsigned(image.Width()), unsigned(image.Height()),
                                 int(image.Stride()));
    agg::pixfmt_bgra32 pixfmt(buffer);
    agg::renderer_base<agg::pixfmt_bgra32> base(pixfmt);
    agg::rasterizer_scanline_aa<> raster;
    agg::scanline_u8 scanline;
    agg::path_storage path;
    text::AppendStringPath(layout, path);
    agg::conv_stroke<agg::path_storage> stroke(path);
    // The stroke is centred on the outline, so half of d lies outside the glyph and stays visible
    // after the fill.
    stroke.width(d);
    stroke.line_join(agg::round_join);
    raster.add_path(stroke);
    agg::render_scanlines_aa_solid(raster, scanline, base,
                                   AggColour(ColorAt(rows::kContourColour, time)));
    // The reset removes the stroke's cells, which would otherwise be filled again with the text.
    // The stroke needed the default non-zero rule, as its parts overlap; even-odd keeps the holes
    // in letters open whichever way their outlines run.
    raster.reset();
    raster.filling_rule(agg::fill_even_odd);
    raster.add_path(path);
    agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(textColour));
}

// ---- the source file ----

bool CSubtitleObject::CanReload() const {
    if (m_sourcePath.empty())
        return false;
    // The error_code overload reports a bad or unreachable path as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(m_sourcePath, ec);
}

// True means that the text really changed. A missing file, a failed read and an identical text all
// return false, and the caller redraws only on true. Members are replaced after the last step that
// can fail, so a failure keeps the old text and items.
bool CSubtitleObject::ReloadFromFile() {
    if (!CanReload()) {
        INT_PTR answer = 0;
        msg::ShowMessageSimple(answer, msg::CMessage(kFileNotFound, kFileNotFoundFlags, 0));
        return false;
    }
    std::string bytes;
    const auto read = qc::fsutil::ReadRegularFile(
        m_sourcePath, {kMaxReloadedSubtitleBytes, "subtitle file"}, bytes);
    if (!read) {
        QC_LOG_WARNING("Subtitle file not reloaded: %s", read.message.c_str());
        return false;
    }
    IStreamPtr stream;
    if (FAILED(CreateMemoryStreamFromBuffer(bytes.data(), DWORD(bytes.size()), &stream)) || !stream)
        return false;
    std::string raw;
    // Encoding 0 ("Auto") finds the page by the text's marks and bytes, as the import did.
    const int codePage = SubtitleEncodingToCodePage(m_encoding);
    if (FAILED(ReadStreamText(stream.get(), codePage == 0 ? -1 : codePage, &raw)))
        return false;
    std::string text;
    // The extra eighth leaves room for added carriage returns; the string still grows if a file
    // has more line breaks than that.
    text.reserve(raw.size() + raw.size() / 8);
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Each line end, whether CR, LF or CRLF, becomes one CRLF. The LF after a CR is skipped so
        // that it doesn't count as a second break: "a\r\nb\nc" ends up with two. Reloading a file
        // in which only the line-end style changed thus gives the same text.
        if (c == '\r') {
            text += "\r\n";
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    if (text == m_text)
        return false;
    m_text = std::move(text);
    ParseSubtitleItems();
    InvalidateCache();
    return true;
}

// ---- the grid ----

void CSubtitleObject::FillPropertyGrid(const GridRefreshContext& context) {
    CDrawableObject::FillPropertyGrid(context);
    // A refresh keeps the rows, so the buttons from the earlier fill remain in use.
    if (context.refresh)
        return;
    // Old pointers are dropped before the edit-group exit, so with several objects selected
    // UpdateReloadButton finds null and does nothing.
    m_fitButton = m_reloadButton = nullptr;
    if (!GetEditGroup().empty())
        return;
    // The ids 1005 and 1006 are the ones OnPropertyChanged tests for, so they have to change in
    // both places.
    if (CBaseParameter* font = Declared(rows::kFont); font && font->GetGridItem())
        m_fitButton = AddParamInplaceButton(font, 1005, 26307, 135);
    if (CBaseParameter* settings = Declared(rows::kSettings); settings && settings->GetGridItem())
        m_reloadButton = AddParamInplaceTextButton(settings, 1006, "Subtitle.Reload", 115);
    UpdateReloadButton();
}

// Only forgets the pointers; the buttons themselves are not deleted here.
void CSubtitleObject::ResetParameterCaches() {
    m_reloadButton = nullptr;
    m_fitButton = nullptr;
}

void CSubtitleObject::UpdateReloadButton() {
    if (m_reloadButton)
        m_reloadButton->SetEnabled(CanReload());
}

int CSubtitleObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CDrawableObject::OnPropertyChanged(change);
    if (!GetContainer())
        return result;
    // Gives null for a row that is undeclared or not in the grid. The comparisons below therefore
    // test the changed item first, as two nulls would otherwise count as a match.
    auto rowOf = [&](const ParamDeclaration& row) {
        const CBaseParameter* p = Declared(row);
        return p ? p->GetGridItem() : nullptr;
    };
    IGridItem* item = change.Item();
    const int button = change.ButtonId();
    IGridItem* const markersRow = rowOf(rows::kAddMarkers);
    IGridItem* const convertRow = rowOf(rows::kConvertToText);
    if (item && item == markersRow)
        AddItemMarkers();
    // The in-place button 1 edits too, but not as the press of another push-button row.
    if ((item && item == rowOf(rows::kEditButton)) ||
        (button == 1 && (!item || (item != markersRow && item != convertRow)))) {
        if (EditSubtitlesInDialog(false) == 1)
            UpdateReloadButton();
    }
    if (button == 1006) {
        if (ReloadFromFile()) {
            if (const auto& services = GetTextObjectServices(); services.RedrawEditor)
                services.RedrawEditor(this);
        }
        // Runs after a failed reload too, since the file may have disappeared in the meantime.
        UpdateReloadButton();
    }
    // The fit button sits in the font row as well, but its branch below first stores a new height
    // and then rebuilds the font itself.
    if (item && item == rowOf(rows::kFont) && button != 1005)
        CreateSubtitleFont();
    if (button == 1005) {
        FitSubtitleFontToWidth();
        CreateSubtitleFont();
        if (CBaseParameter* font = Declared(rows::kFont))
            font->ShowKeyValue();
        change.notice.handled = 1;
    }
    if (item && item == convertRow) {
        // One undo step for the whole edit group.
        bool converted = ConvertSubtitlesToText(true);
        // Each member is asked to take the snapshot only while none has succeeded: if this object
        // has no text, the first member that has some records the undo step. The call must stay
        // left of the "||", or members after the first success would be skipped.
        for (CBaseObject* member : GetEditGroup())
            if (auto* subtitles = dynamic_cast<CSubtitleObject*>(member);
                subtitles && subtitles != this)
                converted = subtitles->ConvertSubtitlesToText(!converted) || converted;
        const auto& services = GetTextObjectServices();
        if (converted && services.RedrawEditor)
            services.RedrawEditor(this);
        if (converted && services.UpdateCommandBars)
            services.UpdateCommandBars();
    }
    return result;
}

// Returns 1 when the edit was accepted, 0 when no editor is installed, and otherwise the editor's
// own result.
int CSubtitleObject::EditSubtitlesInDialog(bool redraw) {
    const TextObjectServices& services = GetTextObjectServices();
    if (!services.EditSubtitles)
        return 0;
    // The editor works on copies, so any result other than 1 leaves the object as it was.
    std::string text = m_text, path = m_sourcePath;
    int encoding = m_encoding;
    const int result = services.EditSubtitles(text, encoding, path);
    if (result != 1)
        return result;
    // Path and encoding are kept even if the text is the same, because a later reload depends on
    // them.
    m_sourcePath = path;
    m_encoding = encoding;
    if (text != m_text) {
        m_text = text;
        ParseSubtitleItems();
        InvalidateCache();
        if (redraw && services.RedrawEditor)
            services.RedrawEditor(this);
    }
    UpdateReloadButton();
    return result;
}

// Changes the font height one unit at a time until the text shown at the current time fills the
// width between the side margins, then fits the object's height to the text.
void CSubtitleObject::FitSubtitleFontToWidth() {
    CBaseParameter* fontParameter = Declared(rows::kFont);
    const double left = GetLeft(), right = GetRight(), top = GetTop();
    const double target = right - left - double(LongAt(*rows::kMargins[0], 0)) -
                          double(LongAt(*rows::kMargins[2], 0));
    if (!fontParameter || !(target > 0))
        return;
    std::string shown;
    if (IObjectsContainer* container = GetContainer())
        if (const textobj::CSubtitle* item = textobj::FindSubtitleAt(
                m_items, std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime()))
            shown = item->Text;
    const text::StringFormat format = StringFormatOf();
    LOGFONTW font = FontParameter();
    LONG height = font.lfHeight;
    int step = 0;
    double lastHeight = -1;
    while (!shown.empty()) {
        LOGFONTW lf = font;
        lf.lfHeight = height;
        // Same small-size rule as in CreateSubtitleFont, applied to the trial copy so that the
        // stored font keeps its face.
        if (std::labs(height) < 8)
            SetWideField(lf.lfFaceName, "Arial");
        text::StringLayout layout;
        if (!layout.Layout(lf, shown, {0, 0, 0, 0}, format))
            break;
        // Rounds the width up and adds 3 pixels to spare: 100.2 becomes 101 + 3 = 104, while
        // exactly 100 becomes 103.
        const double measured = std::trunc(layout.Bounds().width + 0.99999) + 3;
        lastHeight = layout.Bounds().height;
        if (measured == target)
            break;
        const bool wide = measured > target;
        // Growing has just passed the target, so the last unit is taken back. If -38 measures 292
        // and -39 measures 305 against a target of 300, the height returns to -38.
        if (wide && step > 0) {
            height += 1;
            break;
        }
        // Shrinking stops at the first height that fits.
        if (!wide && step < 0)
            break;
        // The direction is fixed by the first measurement and never turns, which keeps the search
        // from swinging between two heights. Heights are negative, so subtracting a step of 1
        // enlarges the text.
        if (step == 0)
            step = wide ? -1 : 1;
        height -= step;
        if (height >= 0)
            break;
    }
    font.lfHeight = height;
    fontParameter->SetKeyValue(0, font);
    // lastHeight is still -1 when there was no text to measure, and the rectangle then keeps its
    // size.
    if (height < 0 && lastHeight >= 0)
        SetRect(left, top, right,
                top + lastHeight + double(LongAt(*rows::kMargins[1], 0)) +
                    double(LongAt(*rows::kMargins[3], 0)));
}

// ---- storage ----

bool CSubtitleObject::Save(CStorageWriter& writer, CSaveContext* context) {
    // The inner block ends the section and releases the lock before the base class writes its own
    // data. The base part is saved even if the text failed, but success needs both.
    bool sectionOk = false;
    {
        std::lock_guard lock(GetObjectLock());
        auto section = writer.CreateProperties(FMTID_TextObject);
        if (section.GetResult())
            sectionOk = section.WriteString("Text", m_text);
    }
    const bool base = CDrawableObject::Save(writer, context);
    return base && sectionOk;
}

bool CSubtitleObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    std::lock_guard lock(GetObjectLock());
    // The loaded parameters may hold another font, so the next prepared frame has to build it
    // anew.
    m_hasFont = false;
    auto section = storage.OpenProperties(FMTID_TextObject);
    // An object stored without a text section still counts as loaded.
    if (section.IsPropertiesFailed())
        return true;
    section.ReadString("Text", &m_text);
    std::int32_t colour = 0;
    // The presence of this one value marks the older layout. Without it, the whole block is
    // skipped and the rows keep what they already hold.
    if (section.ReadInt("TextColor", &colour)) {
        // Settings of files written when they were plain values.
        auto set = [&](const ParamDeclaration& row, std::int32_t value) {
            if (CBaseParameter* p = Declared(row))
                p->SetKeyValue(0, value);
        };
        auto setColour = [&](const ParamDeclaration& row, std::int32_t value) {
            if (CBaseParameter* p = Declared(row))
                p->SetKeyValue(0, std::uint32_t(value));
        };
        // The default holds only if ReadInt leaves v alone for an absent name. Names must match
        // the stored keys letter for letter, "Aligment" included, or the value is lost.
        auto read = [&](const char* name, std::int32_t def) {
            std::int32_t v = def;
            section.ReadInt(name, &v);
            return v;
        };
        setColour(rows::kTextColour, colour);
        set(rows::kBrush, read("FillBackground", 0));
        // Background colour, layout and margins are set only when stored, so a missing one leaves
        // its row unchanged instead of forcing a fixed default on it.
        std::int32_t background = 0;
        if (section.ReadInt("BackgroundColor", &background))
            setColour(rows::kBackColour, background);
        set(rows::kHorizontalAlign, read("Aligment", 0));
        std::int32_t layout = 0;
        if (section.ReadInt("Layout", &layout))
            set(rows::kVerticalAlign, layout);
        set(rows::kAntialiasing, read("RenderingHint", 4));
        set(rows::kHotkeyPrefix, read("HotkeyPrefixMode", 1));
        set(rows::kTrimMode, read("TrimmingMode", 0));
        SetTextFlags(std::uint32_t(read("TextFlags", 0)));
        const char* margins[4] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
        // The names follow the order of kMargins: left, top, right, bottom.
        for (int i = 0; i < 4; ++i) {
            std::int32_t m = 0;
            if (section.ReadInt(margins[i], &m))
                set(*rows::kMargins[i], m);
        }
        // The older files store the font field by field; a field that is missing keeps its
        // default.
        LOGFONTW lf = DefaultSubtitleFont();
        std::int32_t v = 0;
        if (section.ReadInt("Charset", &v))
            lf.lfCharSet = BYTE(v);
        if (section.ReadInt("Height", &v))
            lf.lfHeight = v;
        std::string name;
        if (section.ReadString("Name", &name)) {
            // The limit counts UTF-16 units, as the face name field does, so the cut is made in
            // that form and not on the UTF-8 bytes.
            std::u16string wide = qc::text::Utf8ToUtf16(name);
            if (wide.size() > kMaxFaceNameUnits)
                wide.resize(kMaxFaceNameUnits);
            SetWideField(lf.lfFaceName, qc::text::Utf16ToUtf8(wide));
        }
        if (section.ReadInt("Orientation", &v))
            lf.lfEscapement = v;
        if (section.ReadInt("Pitch", &v))
            lf.lfPitchAndFamily = BYTE(v);
        // A stored 0 gives weight 0, which leaves the weight to the system; a missing value keeps
        // the default 400.
        if (section.ReadInt("fsBold", &v))
            lf.lfWeight = v ? 700 : 0;
        if (section.ReadInt("fsItalic", &v))
            lf.lfItalic = BYTE(v);
        if (section.ReadInt("fsUnderline", &v))
            lf.lfUnderline = BYTE(v);
        if (section.ReadInt("fsStrikeOut", &v))
            lf.lfStrikeOut = BYTE(v);
        if (CBaseParameter* p = Declared(rows::kFont))
            p->SetKeyValue(0, lf);
    }
    // The items come from the text and the project's frame rate, so they are parsed after
    // everything else is read. Without a container the list stays empty until a later parse, such
    // as the one in ReOpenSourceFile.
    ParseSubtitleItems();
    return true;
}
