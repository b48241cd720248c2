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
#include "objects/text/TextObject.h"
#include "objects/text/TextObjectCommon.h"
#include "platform/text/StringLayout.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

constexpr std::int32_t kWholePixel = 4096;
constexpr std::uint32_t kRedrawnImage = 4;
constexpr std::uint32_t kFileNotFound = 23008;
constexpr DWORD kFileNotFoundFlags = 513;

template <class T> T* Add(CSubtitleObject& object, std::unique_ptr<T> p) {
    auto& list = object.GetParameters();
    return static_cast<T*>(object.InsertParameter(int(list.size()), std::move(p)));
}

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

std::uint32_t ArgbOf(std::uint32_t colorref) {
    return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

agg::rgba8 AggColour(std::uint32_t colorref) {
    return agg::rgba8(colorref & 0xFF, colorref >> 8 & 0xFF, colorref >> 16 & 0xFF, 255);
}

} // namespace

int SubtitleEncodingToCodePage(int encoding) {
    if (encoding == 1)
        return 65001;
    if (encoding >= 2)
        return 1200;
    return 0;
}

int SubtitleEncodingOfCodePage(int codePage) {
    if (codePage == 65001)
        return 1;
    return codePage == 1200 ? 2 : 0;
}

CSubtitleObject::CSubtitleObject() {
    SetClassId(kClassSubtitleObject);
    SetType(qc::base::GetClassDisplayName(kClassSubtitleObject, true));
    SetMinimumSize({2, 2});
    AddKindFlags(kPlainTextKindFlags);
    AddKindFlags(kObjAcceptsTransforms);
    CreateParameters();
}

CSubtitleObject::~CSubtitleObject() = default;

void CSubtitleObject::CreateParameters() {
    auto* settings = Add(*this, std::make_unique<CParameterCat>(nullptr, 1, "SubSettings",
                                                                "Subtitle object settings"));
    settings->SetTextsById(28000);
    auto button = [&](const char* key, const char* caption) {
        auto* b = Add(*this, std::make_unique<CParameterButton>(settings, 1, key, caption));
        b->SetChecked(-1);
        return b;
    };
    button("SubEditBtn", "Edit subtitles")->SetTextsById(28001);
    button("SubAddMarker", "Add markers")->SetTextsByKey("Markers.AddM");
    button("ConvertToText", "Convert to text")->SetTextsByKey("Subtitle.ConvertToText");
    Add(*this, std::make_unique<CParameterFont>(settings, DefaultSubtitleFont(), "SubTextFont",
                                                "Text font"))
        ->SetTextsById(26272);
    Add(*this,
        std::make_unique<CParameterComplexColor>(settings, 0xFFFFFF, "SubTextColor", "Text color"))
        ->SetTextsById(26273);
    auto* contour = Add(*this, std::make_unique<CParameterComplexLong>(settings, 0, "SubCntrWidth",
                                                                       "Contour width"));
    contour->SetTextsById(28660);
    contour->SetRange(0, 99999);
    contour->SetEditFlags(7);
    contour->SetFlags(kParamFlagPositionLike);
    Add(*this,
        std::make_unique<CParameterComplexColor>(contour, 0, "SubCntrColor", "Contour color"))
        ->SetTextsById(28661);
    auto enumeration = [&](CBaseParameter* parent, const char* key, std::int32_t value,
                           const char* caption, int id,
                           std::initializer_list<std::pair<int, std::int32_t>> items) {
        auto* e = Add(*this, std::make_unique<CParameterEnum>(parent, value, key, caption));
        e->SetTextsById(id);
        for (const auto& [stringId, itemValue] : items)
            e->AddItemById(stringId, itemValue);
        return e;
    };
    auto* brush = enumeration(settings, "SubBrush", 0, "Brush", 26080, {{28153, 0}, {28154, 1}});
    Add(*this, std::make_unique<CParameterComplexColor>(brush, 0, "SubBgColor", "Color"))
        ->SetTextsById(26083);
    enumeration(settings, "SubHAlign", 0, "Hor. alignment", 26274,
                {{26275, 0}, {26276, 1}, {26277, 2}});
    enumeration(settings, "SubVAlign", 0, "Vert. alignment", 26278,
                {{26279, 0}, {26280, 1}, {26281, 2}});
    enumeration(settings, "SubAA", 4, "Antialiasing", 26089, {{26283, 2}, {26284, 4}});
    enumeration(settings, "SubPrefix", 1, "Hotkey prefix mode", 26285,
                {{26286, 0}, {26287, 1}, {26288, 2}});
    enumeration(settings, "SubTrimMode", 0, "Trimming mode", 26289,
                {{26290, 0}, {26291, 1}, {26292, 2}, {26293, 3}, {26294, 4}, {26295, 5}});
    auto* flags =
        Add(*this, std::make_unique<CParameterCat>(settings, 0, "SubTextFlags", "Text features"));
    flags->SetTextsById(26296);
    for (int i = 0; i < 9; ++i) {
        const std::string key = "SubTextFlag" + std::to_string(i);
        Add(*this, std::make_unique<CParameterBool>(flags, 0, key.c_str(), ""))
            ->SetTextsById(26297 + i);
    }
    auto* margins =
        Add(*this, std::make_unique<CParameterCat>(settings, 0, "SubTextMargins", "Margins"));
    margins->SetTextsById(26306);
    const char* sides[4] = {"Left", "Top", "Right", "Bottom"};
    for (int i = 0; i < 4; ++i) {
        const std::string key = "SubTextMargin" + std::to_string(i);
        auto* m =
            Add(*this, std::make_unique<CParameterComplexLong>(margins, 0, key.c_str(), sides[i]));
        m->SetTextsById(26672 + i);
        m->SetRange(0, 999999);
        m->SetEditFlags(1);
        m->SetFlags(kParamFlagConstantOnly | kParamFlagPositionLike);
    }
}

bool CSubtitleObject::IsKindOf(std::string_view className) const {
    return className == "CSubtitleObject" || CDrawableObject::IsKindOf(className);
}

CSubtitleObject* CSubtitleObject::Clone(int flags) {
    auto* copy = new CSubtitleObject();
    copy->Copy(this, flags);
    return copy;
}

void CSubtitleObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    const auto* source = dynamic_cast<const CSubtitleObject*>(sourceEntity);
    if (!source || source == this || (flags != 0 && (flags & 5) == 0))
        return;
    m_text = source->m_text;
    m_sourcePath = source->m_sourcePath;
    m_encoding = source->m_encoding;
    m_items.clear();
    m_shown = nullptr;
    for (const auto& item : source->m_items)
        m_items.push_back(item->Clone());
}

void CSubtitleObject::AssignDefaultName() {
    AssignUniqueName("CSubtitleObject");
}

// ---- items ----

int CSubtitleObject::ParseSubtitleItems() {
    m_items.clear();
    m_shown = nullptr;
    InvalidateCache();
    if (!GetContainer())
        return -1;
    IProject* project = GetProject();
    if (!project)
        return -1;
    const double fps = project->GetFrameRate();
    m_items = textobj::ParseSubtitleText(m_text, fps);
    std::int64_t end = -1;
    for (const auto& item : m_items)
        end = std::max(end, textobj::FramesUp(double(item->StartMs) + item->DurationMs, fps));
    return int(std::clamp<std::int64_t>(end, -1, INT_MAX));
}

IAudioReader* CSubtitleObject::ReOpenSourceFile(std::uint8_t /*flags*/) {
    ParseSubtitleItems();
    return nullptr;
}

void CSubtitleObject::ResetWaveformState() {
    CDrawableObject::ResetWaveformState();
    m_items.clear();
    m_shown = nullptr;
}

void CSubtitleObject::ScaleTimings(int newValue, int oldValue) {
    CDrawableObject::ScaleTimings(newValue, oldValue);
    ParseSubtitleItems();
}

// ---- parameters ----

std::int32_t CSubtitleObject::LongAt(const char* key, int time) const {
    const CBaseParameter* p = FindParameter(key);
    if (!p)
        return 0;
    if (const auto* single = dynamic_cast<const CSingleValueParameter<std::int32_t>*>(p)) {
        std::int32_t v = 0;
        single->GetKeyValue(0, &v);
        return v;
    }
    return std::int32_t(std::lround(GetLongParamValueAt(p, time, GetDuration())));
}

std::uint32_t CSubtitleObject::ColorAt(const char* key, int time) const {
    const CBaseParameter* p = FindParameter(key);
    return p ? GetColorParamValueAt(p, time, GetDuration()) & 0xFFFFFF : 0;
}

LOGFONTW CSubtitleObject::FontParameter() const {
    LOGFONTW lf = DefaultSubtitleFont();
    if (const CBaseParameter* p = FindParameter("SubTextFont"))
        p->GetKeyValue(0, &lf);
    return lf;
}

std::uint32_t CSubtitleObject::GetTextFlags() const {
    std::uint32_t word = 0;
    for (int i = 0; i < 9; ++i)
        if (LongAt(("SubTextFlag" + std::to_string(i)).c_str(), 0) != 0)
            word |= kSubtitleFlagValues[i];
    return word;
}

void CSubtitleObject::SetTextFlags(std::uint32_t flags) {
    for (int i = 0; i < 9; ++i)
        if (CBaseParameter* p = FindParameter("SubTextFlag" + std::to_string(i)))
            p->SetKeyValue(0, std::int32_t((flags & kSubtitleFlagValues[i]) != 0));
}

text::StringFormat CSubtitleObject::StringFormatOf() const {
    text::StringFormat format;
    const std::int32_t h = LongAt("SubHAlign", 0), v = LongAt("SubVAlign", 0);
    format.alignment = h >= 0 && h <= 2 ? h : 0;
    format.lineAlignment = v >= 0 && v <= 2 ? v : 0;
    format.hotkeyPrefix = LongAt("SubPrefix", 0);
    format.trimming = LongAt("SubTrimMode", 0);
    format.flags = GetTextFlags();
    return format;
}

void CSubtitleObject::CreateSubtitleFont() {
    m_fontZoom = GetZoom();
    LOGFONTW lf = FontParameter();
    lf.lfHeight = LONG(std::trunc(double(lf.lfHeight) * m_fontZoom - 0.999));
    if (std::labs(lf.lfHeight) < 8)
        SetWideField(lf.lfFaceName, "Arial");
    m_font = lf;
    m_hasFont = true;
}

double CSubtitleObject::ContourWidthAtZoom() const {
    return double(LongAt("SubCntrWidth", 0)) * m_fontZoom;
}

void CSubtitleObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                           SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (std::fabs(factor - 1.0) <= 1e-6 || oldSize.cy == 0)
        return;
    CBaseParameter* p = FindParameter("SubTextFont");
    if (!p)
        return;
    LOGFONTW lf = FontParameter();
    const auto scaled = LONG(std::nearbyint(double(lf.lfHeight) * newSize.cy / oldSize.cy));
    lf.lfHeight = lf.lfHeight >= 1 ? std::max<LONG>(1, scaled) : std::min<LONG>(-1, scaled);
    p->SetKeyValue(0, lf);
    if (m_hasFont)
        CreateSubtitleFont();
}

// ---- frames ----

void CSubtitleObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    const FixedRect rect = GetScaledRectFixed(GetZoom());
    if (std::int64_t(rect.right) - rect.left < kWholePixel ||
        std::int64_t(rect.bottom) - rect.top < kWholePixel) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    const RECT pixels{0, 0, LONG((std::int64_t(rect.right) - rect.left) >> 12),
                      LONG((std::int64_t(rect.bottom) - rect.top) >> 12)};
    bool redraw = false;
    if (!m_hasFont || m_fontZoom != GetZoom()) {
        CreateSubtitleFont();
        redraw = true;
    }
    int time = 0;
    if (IObjectsContainer* container = GetContainer()) {
        const std::int64_t t = std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
        time = int(std::clamp<std::int64_t>(t, INT_MIN, INT_MAX));
        const textobj::CSubtitle* item = textobj::FindSubtitleAt(m_items, t);
        if (item != m_shown) {
            m_shown = item;
            redraw = true;
        }
    }
    const textobj::CSubtitle* drawn = GetContainer() ? m_shown : nullptr;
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
    const bool fill = LongAt("SubBrush", time) != 0 && drawn;
    image.SetOpaque(fill);
    image.Fill(fill ? ArgbOf(ColorAt("SubBgColor", time)) : 0x00FFFFFFu);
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

void CSubtitleObject::DrawItem(const RECT& pixels, const std::string& text, int time) {
    if (text.empty())
        return;
    // The layout box keeps one pixel inside the rectangle's border on each side, then the
    // margins; the image itself is the rectangle without that border.
    const double left = LongAt("SubTextMargin0", time), top = LongAt("SubTextMargin1", time);
    const double right = double(pixels.right) - 2 - LongAt("SubTextMargin2", time);
    const double bottom = double(pixels.bottom) - 2 - LongAt("SubTextMargin3", time);
    if (right - left <= 0 || bottom - top <= 0)
        return;
    const text::StringFormat format = StringFormatOf();
    text::StringLayout layout;
    if (!layout.Layout(m_hasFont ? m_font : FontParameter(), text,
                       {left, top, right - left, bottom - top}, format))
        return;
    CBufferedImage& image = GetBufferedImage();
    const std::int32_t hint = LongAt("SubAA", time);
    const bool antialias = hint != 1 && hint != 2;
    const std::uint32_t textColour = ColorAt("SubTextColor", time);
    const double d = double(LongAt("SubCntrWidth", time)) * m_fontZoom;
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
    stroke.width(d);
    stroke.line_join(agg::round_join);
    raster.add_path(stroke);
    agg::render_scanlines_aa_solid(raster, scanline, base,
                                   AggColour(ColorAt("SubCntrColor", time)));
    raster.reset();
    raster.filling_rule(agg::fill_even_odd);
    raster.add_path(path);
    agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(textColour));
}

// ---- the source file ----

bool CSubtitleObject::CanReload() const {
    if (m_sourcePath.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(m_sourcePath, ec);
}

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
    if (FAILED(ReadStreamText(stream.get(), SubtitleEncodingToCodePage(m_encoding), &raw)))
        return false;
    std::string text;
    text.reserve(raw.size() + raw.size() / 8);
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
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
    if (context.refresh)
        return;
    m_fitButton = m_reloadButton = nullptr;
    if (!GetEditGroup().empty())
        return;
    if (CBaseParameter* font = FindParameter("SubTextFont"); font && font->GetGridItem())
        m_fitButton = AddParamInplaceButton(font, 1005, 26307, 135);
    if (CBaseParameter* settings = FindParameter("SubSettings");
        settings && settings->GetGridItem())
        m_reloadButton = AddParamInplaceTextButton(settings, 1006, "Subtitle.Reload", 115);
    UpdateReloadButton();
}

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
    auto rowOf = [&](const char* key) {
        const CBaseParameter* p = FindParameter(key);
        return p ? p->GetGridItem() : nullptr;
    };
    IGridItem* item = change.Item();
    const int button = change.ButtonId();
    IGridItem* const markersRow = rowOf("SubAddMarker");
    IGridItem* const convertRow = rowOf("ConvertToText");
    if (item && item == markersRow)
        AddItemMarkers();
    // The in-place button 1 edits too, but not as the press of another push-button row.
    if ((item && item == rowOf("SubEditBtn")) ||
        (button == 1 && (!item || (item != markersRow && item != convertRow)))) {
        if (EditSubtitlesInDialog(false) == 1)
            UpdateReloadButton();
    }
    if (button == 1006) {
        if (ReloadFromFile()) {
            if (const auto& services = GetTextObjectServices(); services.RedrawEditor)
                services.RedrawEditor(this);
        }
        UpdateReloadButton();
    }
    if (item && item == rowOf("SubTextFont") && button != 1005)
        CreateSubtitleFont();
    if (button == 1005) {
        FitSubtitleFontToWidth();
        CreateSubtitleFont();
        if (CBaseParameter* font = FindParameter("SubTextFont"))
            font->ShowKeyValue();
        change.notice.handled = 1;
    }
    if (item && item == convertRow) {
        // One undo step for the whole edit group.
        bool converted = ConvertSubtitlesToText(true);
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

int CSubtitleObject::EditSubtitlesInDialog(bool redraw) {
    const TextObjectServices& services = GetTextObjectServices();
    if (!services.EditSubtitles)
        return 0;
    std::string text = m_text, path = m_sourcePath;
    int encoding = m_encoding;
    const int result = services.EditSubtitles(text, encoding, path);
    if (result != 1)
        return result;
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

void CSubtitleObject::FitSubtitleFontToWidth() {
    CBaseParameter* fontParameter = FindParameter("SubTextFont");
    const double left = GetLeft(), right = GetRight(), top = GetTop();
    const double target =
        right - left - double(LongAt("SubTextMargin0", 0)) - double(LongAt("SubTextMargin2", 0));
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
        if (std::labs(height) < 8)
            SetWideField(lf.lfFaceName, "Arial");
        text::StringLayout layout;
        if (!layout.Layout(lf, shown, {0, 0, 0, 0}, format))
            break;
        const double measured = std::trunc(layout.Bounds().width + 0.99999) + 3;
        lastHeight = layout.Bounds().height;
        if (measured == target)
            break;
        const bool wide = measured > target;
        if (wide && step > 0) {
            height += 1;
            break;
        }
        if (!wide && step < 0)
            break;
        if (step == 0)
            step = wide ? -1 : 1;
        height -= step;
        if (height >= 0)
            break;
    }
    font.lfHeight = height;
    fontParameter->SetKeyValue(0, font);
    if (height < 0 && lastHeight >= 0)
        SetRect(left, top, right,
                top + lastHeight + double(LongAt("SubTextMargin1", 0)) +
                    double(LongAt("SubTextMargin3", 0)));
}

// ---- storage ----

bool CSubtitleObject::Save(CStorageWriter& writer, CSaveContext* context) {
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
    m_hasFont = false;
    auto section = storage.OpenProperties(FMTID_TextObject);
    if (section.IsPropertiesFailed())
        return true;
    section.ReadString("Text", &m_text);
    std::int32_t colour = 0;
    if (section.ReadInt("TextColor", &colour)) {
        // Settings of files written when they were plain values.
        auto set = [&](const char* key, std::int32_t value) {
            if (CBaseParameter* p = FindParameter(key))
                p->SetKeyValue(0, value);
        };
        auto setColour = [&](const char* key, std::int32_t value) {
            if (CBaseParameter* p = FindParameter(key))
                p->SetKeyValue(0, std::uint32_t(value));
        };
        auto read = [&](const char* name, std::int32_t def) {
            std::int32_t v = def;
            section.ReadInt(name, &v);
            return v;
        };
        setColour("SubTextColor", colour);
        set("SubBrush", read("FillBackground", 0));
        std::int32_t background = 0;
        if (section.ReadInt("BackgroundColor", &background))
            setColour("SubBgColor", background);
        set("SubHAlign", read("Aligment", 0));
        std::int32_t layout = 0;
        if (section.ReadInt("Layout", &layout))
            set("SubVAlign", layout);
        set("SubAA", read("RenderingHint", 4));
        set("SubPrefix", read("HotkeyPrefixMode", 1));
        set("SubTrimMode", read("TrimmingMode", 0));
        SetTextFlags(std::uint32_t(read("TextFlags", 0)));
        const char* margins[4] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
        for (int i = 0; i < 4; ++i) {
            std::int32_t m = 0;
            if (section.ReadInt(margins[i], &m))
                set(("SubTextMargin" + std::to_string(i)).c_str(), m);
        }
        LOGFONTW lf = DefaultSubtitleFont();
        std::int32_t v = 0;
        if (section.ReadInt("Charset", &v))
            lf.lfCharSet = BYTE(v);
        if (section.ReadInt("Height", &v))
            lf.lfHeight = v;
        std::string name;
        if (section.ReadString("Name", &name)) {
            std::u16string wide = qc::text::Utf8ToUtf16(name);
            if (wide.size() > kMaxFaceNameUnits)
                wide.resize(kMaxFaceNameUnits);
            SetWideField(lf.lfFaceName, qc::text::Utf16ToUtf8(wide));
        }
        if (section.ReadInt("Orientation", &v))
            lf.lfEscapement = v;
        if (section.ReadInt("Pitch", &v))
            lf.lfPitchAndFamily = BYTE(v);
        if (section.ReadInt("fsBold", &v))
            lf.lfWeight = v ? 700 : 0;
        if (section.ReadInt("fsItalic", &v))
            lf.lfItalic = BYTE(v);
        if (section.ReadInt("fsUnderline", &v))
            lf.lfUnderline = BYTE(v);
        if (section.ReadInt("fsStrikeOut", &v))
            lf.lfStrikeOut = BYTE(v);
        if (CBaseParameter* p = FindParameter("SubTextFont"))
            p->SetKeyValue(0, lf);
    }
    ParseSubtitleItems();
    return true;
}
