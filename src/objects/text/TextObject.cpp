/*
 * Keeps the text, font and layout settings of a plain text object, stores and loads them, and
 * draws them into the object's buffered image. A frame goes through PreparePreOwnBufferedImage:
 * BeginFrame checks the size and font, KeepImage reuses the last picture where it can, and
 * otherwise the image is created, drawn, given its effects and published. In mode 1 the text is a
 * subtitle script, parsed into a list from which the entry for the current time is shown. The
 * pointer to the shown entry points into that list, so code that rebuilds the list also clears the
 * pointer.
 */
#include "objects/text/TextObject.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/text/AdvTextObject.h"
#include "platform/text/StringLayout.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Frame rectangles are fixed point with 12 fraction bits, so 4096 is one pixel.
constexpr std::int32_t kWholePixel = 4096;
constexpr std::uint32_t kRedrawnImage = 4;

// Rounds with the current floating-point mode, by default to the nearest with halves going to the
// even number: 2.5 gives 2 and 3.5 gives 4.
std::int32_t HalfEven(double v) {
    return std::int32_t(std::nearbyint(v));
}

// The stored section: every value always written, in this order.
std::vector<qc::keyed::Field> TextFields(CTextObject& o) {
    using qc::keyed::Field;
    // The fields point into the object, so the list must not outlive it. Save and Load share it;
    // each key must stay exactly as spelled, or values stored under it are no longer found. A new
    // setting belongs here and in Copy.
    return {
        Field("Text", &o.m_text),
        Field("TextColor", &o.m_textColor),
        Field("FillBackground", &o.m_fillBackground),
        Field("BackgroundColor", &o.m_backgroundColor),
        Field("Mode", &o.m_mode),
        Field("Aligment", &o.m_alignment),
        Field("Layout", &o.m_layout),
        Field("RenderingHint", &o.m_renderingHint),
        Field("HotkeyPrefixMode", &o.m_hotkeyPrefix),
        Field("TrimmingMode", &o.m_trimming),
        Field("TextFlags", &o.m_textFlags),
        Field("MarginTop", &o.m_marginTop),
        Field("MarginLeft", &o.m_marginLeft),
        Field("MarginRight", &o.m_marginRight),
        Field("MarginBottom", &o.m_marginBottom),
        Field("Charset", &o.m_charset),
        Field("Height", &o.m_height),
        Field("Name", &o.m_faceName),
        Field("Orientation", &o.m_orientation),
        Field("Pitch", &o.m_pitch),
        Field("fsBold", &o.m_bold),
        Field("fsItalic", &o.m_italic),
        Field("fsUnderline", &o.m_underline),
        Field("fsStrikeOut", &o.m_strikeOut),
    };
}

// A face name cut to what LOGFONTW holds (whole characters only).
std::string FitFaceName(const std::string& name) {
    // The limit counts UTF-16 units, not UTF-8 bytes, hence the conversion. A name that fits comes
    // back untouched, which lets Load detect a cut by comparing.
    std::u16string wide = qc::text::Utf8ToUtf16(name);
    if (wide.size() <= kMaxFaceNameUnits)
        return name;
    wide.resize(kMaxFaceNameUnits);
    // A high surrogate at the end has lost its second half to the cut, so it goes too.
    if (wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
        wide.pop_back();
    return qc::text::Utf16ToUtf8(wide);
}

// Swaps red and blue and makes the colour opaque: a COLORREF keeps red in the low byte, so
// 0x00332211 becomes 0xFF112233.
std::uint32_t ArgbOf(std::uint32_t colorref) {
    return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

text::StringFormat FormatOf(const CTextObject& o) {
    text::StringFormat format;
    // Stored alignments outside 0 to 2 fall back to 0; the remaining settings are passed on as
    // they are.
    format.alignment = o.m_alignment >= 0 && o.m_alignment <= 2 ? o.m_alignment : 0;
    format.lineAlignment = o.m_layout >= 0 && o.m_layout <= 2 ? o.m_layout : 0;
    format.hotkeyPrefix = o.m_hotkeyPrefix;
    format.trimming = o.m_trimming;
    format.flags = unsigned(o.m_textFlags);
    return format;
}

} // namespace

const ObjectClass CTextObject::kClass{.id = kClassPlainText,
                                      .setFlags = kPlainTextKindFlags | kObjAcceptsTransforms,
                                      .clearFlags = 0,
                                      .name = "CTextObject",
                                      .kind = {.flags = 0x80000001,
                                               .nameString = 26309,
                                               .name = "Text",
                                               .icon = 17,
                                               .color1 = 0x9FCDBD,
                                               .order = 10}};

CTextObject::CTextObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

CTextObject::~CTextObject() = default;

bool CTextObject::IsKindOf(std::string_view className) const {
    return className == "CTextObject" || CDrawableObject::IsKindOf(className);
}

// Starts from a default object and leaves all the work to Copy, so the flags mean the same in
// both.
CTextObject* CTextObject::Clone(int flags) {
    auto* copy = new CTextObject();
    copy->Copy(this, flags);
    return copy;
}

void CTextObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    const auto* source = dynamic_cast<const CTextObject*>(sourceEntity);
    // The base part is copied even from another kind of object. Copying onto itself must stop
    // here, because clearing the subtitles below would empty the source as well.
    if (!source || source == this)
        return;
    m_faceName = source->m_faceName;
    m_charset = source->m_charset;
    m_height = source->m_height;
    m_orientation = source->m_orientation;
    m_pitch = source->m_pitch;
    m_bold = source->m_bold, m_italic = source->m_italic;
    m_underline = source->m_underline, m_strikeOut = source->m_strikeOut;
    m_textColor = source->m_textColor;
    m_fillBackground = source->m_fillBackground;
    m_backgroundColor = source->m_backgroundColor;
    m_alignment = source->m_alignment;
    m_layout = source->m_layout;
    m_renderingHint = source->m_renderingHint;
    m_hotkeyPrefix = source->m_hotkeyPrefix;
    m_trimming = source->m_trimming;
    m_textFlags = source->m_textFlags;
    m_marginLeft = source->m_marginLeft, m_marginTop = source->m_marginTop;
    m_marginRight = source->m_marginRight, m_marginBottom = source->m_marginBottom;
    // The style above is copied in each case, the content only for flags 0 or when bit 1 or 4 is
    // set. With flags 2 the object takes over the look but keeps its own text and mode.
    if (flags == 0 || (flags & 5) != 0) {
        m_text = source->m_text;
        m_mode = source->m_mode;
        // Cleared along with the list it points into; the next frame looks the entry up again.
        // Items are cloned so that the two objects do not share them.
        m_shown = nullptr;
        m_subtitles.clear();
        for (const auto& item : source->m_subtitles)
            m_subtitles.push_back(item->Clone());
    }
}

void CTextObject::AssignDefaultName() {
    AssignUniqueName("CTextObject");
}

// The base part is written even if the text section failed, and success needs both. The inner
// block ends the lock and the section before the base class starts writing.
bool CTextObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        std::lock_guard lock(GetObjectLock());
        auto section = writer.CreateProperties(FMTID_TextObject);
        if (section.GetResult()) {
            const auto fields = TextFields(*this);
            sectionOk = qc::keyed::SaveFields(section, fields);
        }
    }
    const bool base = CDrawableObject::Save(writer, context);
    return base && sectionOk;
}

bool CTextObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    std::lock_guard lock(GetObjectLock());
    // Makes the next BeginFrame rebuild the font from the loaded values, even at an unchanged
    // zoom.
    m_hasFont = false;
    auto section = storage.OpenProperties(FMTID_TextObject);
    // If the section can't be opened, the fields keep the values they had and the load still
    // succeeds.
    if (!section.IsPropertiesFailed()) {
        const auto fields = TextFields(*this);
        qc::keyed::LoadFields(section, fields);
        const std::string fitted = FitFaceName(m_faceName);
        if (fitted != m_faceName) {
            QC_LOG_WARNING("Face name longer than %zu characters cut to \"%s\" (CTextObject::Load)",
                           kMaxFaceNameUnits, fitted.c_str());
            m_faceName = fitted;
        }
    }
    // Must follow the field load, since it reads the text and the mode.
    ParseSubtitles();
    return true;
}

// Forgets the grid rows without releasing them; EditTextInDialog skips a row whose pointer is
// null.
void CTextObject::ResetParameterCaches() {
    m_rows.fill(nullptr);
}

// The font at its stored size, without zoom; CreateTextFont scales this result and FitFontSize
// measures with it.
LOGFONTW CTextObject::BuildLogFont() const {
    LOGFONTW lf{};
    lf.lfHeight = m_height;
    lf.lfEscapement = m_orientation;
    lf.lfWeight = m_bold ? 700 : 0;
    lf.lfItalic = m_italic ? 1 : 0;
    lf.lfUnderline = m_underline ? 1 : 0;
    lf.lfStrikeOut = m_strikeOut ? 1 : 0;
    lf.lfCharSet = BYTE(m_charset);
    lf.lfPitchAndFamily = BYTE(m_pitch);
    SetWideField(lf.lfFaceName, FitFaceName(m_faceName));
    return lf;
}

void CTextObject::CreateTextFont() {
    m_fontZoom = GetZoom();
    LOGFONTW lf = BuildLogFont();
    // For the usual negative heights this rounds up in size: -12 at zoom 1.05 is -12.6, less 0.999
    // is -13.599, cut to -13. A whole result is kept: -12 at zoom 1 gives -12.999, cut to -12.
    lf.lfHeight = LONG(std::trunc(double(m_height) * m_fontZoom - 0.999));
    // Below 8 units the drawing font switches to Arial; the stored face name is unaffected, so the
    // chosen face returns at a larger zoom.
    if (std::labs(lf.lfHeight) < 8)
        SetWideField(lf.lfFaceName, "Arial");
    m_font = lf;
    m_hasFont = true;
}

// Takes a font at its unscaled size. Bold is kept as yes or no: weight 700 counts as bold and is
// rebuilt as 700, while 600 becomes normal.
void CTextObject::ApplyLogFont(const LOGFONTW& font) {
    m_charset = font.lfCharSet;
    m_height = font.lfHeight;
    m_bold = font.lfWeight > 600 ? 1 : 0;
    m_italic = font.lfItalic ? 1 : 0;
    m_strikeOut = font.lfStrikeOut ? 1 : 0;
    m_underline = font.lfUnderline ? 1 : 0;
    // The search stops at the end of the array, so a name that fills it without a terminator is
    // still read within bounds.
    m_faceName = qc::text::Utf16ToUtf8(std::u16string(
        font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0')));
    m_orientation = font.lfEscapement;
    m_pitch = font.lfPitchAndFamily;
    CreateTextFont();
    // The font was just rebuilt for the current zoom, so BeginFrame sees nothing to renew; the
    // cache has to be dropped here for the change to show.
    InvalidateCache();
}

void CTextObject::InvalidateGroupCaches() {
    ForObjectAndGroup<CTextObject>(this, [](CTextObject& o) { o.InvalidateCache(); });
}

void CTextObject::SetMargins(const RECT& margins) {
    m_marginLeft = margins.left;
    m_marginTop = margins.top;
    m_marginRight = margins.right;
    m_marginBottom = margins.bottom;
}

// Call after each change of text, mode or timing. The old list goes first, so in other modes, or
// without a project to supply the frame rate, it ends up empty.
void CTextObject::ParseSubtitles() {
    m_subtitles.clear();
    m_shown = nullptr;
    InvalidateCache();
    if (m_mode != 1)
        return;
    IProject* project = GetProject();
    if (!project)
        return;
    m_subtitles = textobj::ParseSubtitleText(m_text, project->GetFrameRate());
}

// Looks the subtitle up afresh and leaves m_shown alone, so asking for the text does not disturb
// the redraw check. In mode 1 it is empty without a container or between subtitles.
std::string CTextObject::GetShownText() {
    if (m_mode != 1)
        return m_text;
    IObjectsContainer* container = GetContainer();
    if (!container)
        return {};
    const textobj::CSubtitle* item = textobj::FindSubtitleAt(
        m_subtitles, std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime());
    return item ? item->Text : std::string();
}

// ---- frames ----

bool CTextObject::BeginFrame(const FixedRect& rect, bool& redraw, RECT& pixels) {
    SetPictureFlags(0);
    redraw = false;
    CBufferedImage& image = GetBufferedImage();
    // A side under one pixel leaves nothing to draw, so the image is freed and an empty picture
    // set. Widening first keeps the difference of two far-apart edges from overflowing.
    if (std::int64_t(rect.right) - rect.left < kWholePixel ||
        std::int64_t(rect.bottom) - rect.top < kWholePixel) {
        image.Release();
        SetPreparedPicture({});
        return false;
    }
    // Drops the fraction: a width of 43008 is 10.5 pixels and gives an image 10 wide, while the
    // picture keeps the full fixed-point size.
    pixels = RECT{0, 0, LONG((std::int64_t(rect.right) - rect.left) >> 12),
                  LONG((std::int64_t(rect.bottom) - rect.top) >> 12)};
    // This frame's rectangle is stored first, so that a kept image is placed there (it kept the
    // last frame's place).
    SetPreparedPicture(PreparedPicture{&image, rect.left, rect.top,
                                       std::int32_t(std::int64_t(rect.right) - rect.left),
                                       std::int32_t(std::int64_t(rect.bottom) - rect.top), 0});
    // The font is built for one zoom, so another zoom needs a new font and a new drawing.
    if (!m_hasFont || m_fontZoom != GetZoom()) {
        CreateTextFont();
        redraw = true;
    }
    return true;
}

// Reuses the last image if it holds a picture, nothing asked for a redraw and its whole-pixel size
// still matches. Moving the object therefore costs no new drawing; only the place is renewed.
bool CTextObject::KeepImage(bool redraw, const FixedRect& rect) {
    CBufferedImage& image = GetBufferedImage();
    if (!ImageHoldsPicture(image))
        return false;
    if (redraw)
        return false;
    const ImageRect r = GetImageRect(true);
    if ((r.width >> 12) != image.Width() || (r.height >> 12) != image.Height())
        return false;
    (void)rect;
    SetPreparedPicture(PreparedPicture{&image, r.x, r.y, r.width, r.height, GetPictureFlags()});
    return true;
}

bool CTextObject::CreateFrameImage(const RECT& pixels, bool opaque, std::uint32_t argb) {
    CBufferedImage& image = GetBufferedImage();
    image.Release();
    // Drawn at the origin of an image of the rectangle's size: the layout box and frame are
    // placed in the image's own pixels.
    if (!image.Create(pixels.right, pixels.bottom, 32, false)) {
        QC_LOG_ERROR("Image allocation fail (CTextObject::PreparePreOwnBufferedImage)");
        // BeginFrame already published a picture that refers to this image, so it must be
        // withdrawn when the image could not be made.
        SetPreparedPicture({});
        return false;
    }
    image.SetOpaque(opaque);
    image.Fill(argb);
    return true;
}

// Replaces the picture set by BeginFrame, now with the redrawn flag, which a kept image does not
// get from here.
void CTextObject::PublishFrame(const FixedRect& rect) {
    SetPictureFlags(kRedrawnImage);
    SetPreparedPicture(PreparedPicture{&GetBufferedImage(), rect.left, rect.top,
                                       std::int32_t(std::int64_t(rect.right) - rect.left),
                                       std::int32_t(std::int64_t(rect.bottom) - rect.top),
                                       kRedrawnImage});
}

void CTextObject::DrawTextInto(CBufferedImage& image, const RECT& box, const std::string& text) {
    // Margins can use up the box: 60 on each side of a 100 pixel image leave -20. Nothing is drawn
    // then and the background stays.
    if (text.empty() || box.right - box.left <= 0 || box.bottom - box.top <= 0)
        return;
    // Without a prepared font the text is drawn at its stored size, with no zoom applied.
    const LOGFONTW font = m_hasFont ? m_font : BuildLogFont();
    text::StringLayout layout;
    if (!layout.Layout(font, text,
                       {double(box.left), double(box.top), double(box.right - box.left),
                        double(box.bottom - box.top)},
                       FormatOf(*this)))
        return;
    // Hints 1 and 2 turn smoothing off; any other value, even an unknown one, leaves it on.
    const bool antialias = m_renderingHint != 1 && m_renderingHint != 2;
    const text::BgraTarget target{image.Pixels(), image.Width(), image.Height(), image.Stride()};
    // Over a filled background the text is blended; on the transparent image it replaces the
    // pixels, so their white does not mix into the glyph edges.
    text::DrawStringAgg(target, layout, ArgbOf(m_textColor), antialias,
                        m_fillBackground ? text::StringCompositing::SourceOver
                                         : text::StringCompositing::SourceCopy);
}

void CTextObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    const FixedRect rect = GetScaledRectFixed(GetZoom());
    bool redraw = false;
    RECT pixels{};
    if (!BeginFrame(rect, redraw, pixels))
        return;
    if (m_mode == 1) {
        if (IObjectsContainer* container = GetContainer()) {
            const textobj::CSubtitle* item = textobj::FindSubtitleAt(
                m_subtitles, std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime());
            // Compares entries by address, so frames within one subtitle reuse the image, and a
            // redraw happens when the entry changes or ends.
            if (item != m_shown) {
                m_shown = item;
                redraw = true;
            }
        }
    }
    if (KeepImage(redraw, rect))
        return;
    const bool fill = m_fillBackground != 0;
    // Without a fill the image starts as white with zero alpha, that is, fully transparent.
    if (!CreateFrameImage(pixels, fill, fill ? ArgbOf(m_backgroundColor) : 0x00FFFFFFu))
        return;
    const RECT box{m_marginLeft, m_marginTop, pixels.right - m_marginRight,
                   pixels.bottom - m_marginBottom};
    const std::string shown = m_mode != 1 ? m_text : (m_shown ? m_shown->Text : std::string());
    DrawTextInto(GetBufferedImage(), box, shown);
    // Effects work on finished pixels, so they come after the text and before the frame is
    // published.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
    PublishFrame(rect);
}

// ---- fitting, scaling ----

void CTextObject::FitFontSizeToWidth() {
    // A callout gets the reduced size and keeps its rectangle; the other classes have their height
    // fitted to the text.
    FitFontSize(GetClassId() != kClassCallout);
}

// Tries heights one unit at a time until the text fills the width between the margins. Heights are
// negative, so -21 is larger than -20. The first measurement sets the direction, which then stays
// fixed, so the search cannot swing back and forth.
void CTextObject::FitFontSize(bool plainText) {
    const double target = GetRight() - GetLeft() - double(m_marginLeft) - double(m_marginRight);
    if (!(target > 0))
        return;
    const std::string shown = GetShownText();
    const text::StringFormat format = FormatOf(*this);
    int step = 0;
    double lastHeight = -1;
    while (!shown.empty()) {
        LOGFONTW lf = BuildLogFont();
        if (std::labs(lf.lfHeight) < 8)
            SetWideField(lf.lfFaceName, "Arial");
        text::StringLayout layout;
        if (!layout.Layout(lf, shown, {0, 0, 0, 0}, format))
            break;
        // Rounds up and adds 3 units of room: a width of 96.2 counts as 100.
        const double measured = std::trunc(layout.Bounds().width + 0.99999) + 3;
        lastHeight = layout.Bounds().height;
        if (measured == std::trunc(target))
            break;
        const bool wide = measured > target;
        // Growing went one step too far, so that step is undone: if -21 fits and -22 is too wide,
        // -21 stays.
        if (wide && step > 0) {
            m_height += 1;
            break;
        }
        // While shrinking, the first height that fits is taken.
        if (!wide && step < 0)
            break;
        if (step == 0)
            step = wide ? -1 : 1;
        m_height -= step;
        if (m_height >= 0)
            break;
    }
    // Makes a callout's font 8 units smaller: -20 becomes -12. From -5 this gives 3, which the
    // check below turns into -1.
    if (!plainText)
        m_height += 8;
    if (m_height >= 0)
        m_height = -1;
    else if (plainText && lastHeight >= 0)
        SetRect(GetLeft(), GetTop(), GetRight(), GetTop() + lastHeight);
}

void CTextObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) {
    CDrawableObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (std::fabs(factor - 1.0) <= 1e-6)
        return;
    // Margins follow the general factor, while the font height follows the ratio of the vertical
    // sizes, so the two can scale differently.
    for (std::int32_t* margin : {&m_marginLeft, &m_marginTop, &m_marginRight, &m_marginBottom})
        *margin = HalfEven(*margin * factor);
    if (oldSize.cy != 0) {
        // From 1080 to 720 lines a height of -20 becomes -13. The limits keep the sign and stop a
        // small font from rounding to 0.
        const std::int32_t scaled = HalfEven(double(m_height) * newSize.cy / oldSize.cy);
        if (m_height > 0)
            m_height = std::max(1, scaled);
        else
            m_height = std::min(-1, scaled);
    }
    // The zoom may be unchanged, in which case BeginFrame would go on using the old font size.
    if (m_hasFont)
        CreateTextFont();
}

// Subtitle times are not scaled one by one; the list is rebuilt from the text after the base class
// has finished.
void CTextObject::ScaleTimings(int newValue, int oldValue) {
    CDrawableObject::ScaleTimings(newValue, oldValue);
    ParseSubtitles();
}

// Gives the editor's result, or 0 if no editor is installed. The editor works on copies, so any
// result other than 1 leaves the object as it was; accepting without a change returns 1 but
// refreshes nothing.
int CTextObject::EditTextInDialog(bool redraw) {
    const TextObjectServices& services = GetTextObjectServices();
    if (!services.EditPlainText)
        return 0;
    std::string text = m_text;
    int mode = m_mode;
    const int result = services.EditPlainText(text, mode);
    if (result != 1 || (text == m_text && mode == m_mode))
        return result;
    m_text = text;
    m_mode = mode;
    ParseSubtitles();
    // Rows exist only while a grid shows the object, so each is checked; the cast of a null row
    // simply gives null.
    if (IGridItem* row = m_rows[kRowText])
        row->SetValue(m_text);
    if (auto* row = dynamic_cast<IGridEnumItem*>(m_rows[kRowMode]))
        row->SetEnum(m_mode);
    InvalidateCache();
    if (redraw && services.RedrawEditor)
        services.RedrawEditor(this);
    return result;
}
