/*
 * Turns a font description into a sized FreeType face and single glyphs into outline, grey or mono
 * data for the cache. CreateFont and LoadFontFile resolve a face, KeepFace stores it, and Select
 * makes it current, sets its size and renews the signature. PrepareGlyph then leaves one glyph in
 * the members, its figures and its path or scanlines, and WriteGlyphTo copies that data out, so
 * the two must be called in this order with no other glyph prepared between them. Each change of
 * font, size, flip or hinting raises the change stamp, by which a cache notices that its current
 * font is out of date.
 */
#include "platform/text/GlyphEngine.h"

#include <agg_conv_curve.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>

#include <cmath>
#include <cstring>

#include "platform/text/FreeTypeFace.h"
#include FT_OUTLINE_H
#include "platform/win/Text.h"

namespace text {
namespace {

// Carries the path and the y direction through FreeType's untyped user pointer. Coordinates stay
// in 1/64 pixel; with flip a point 10 pixels above the baseline, 640, becomes -640.
struct DecomposeTarget {
    GlyphPathStorage* path;
    bool flip;
    agg::int32 Y(FT_Pos y) const { return agg::int32(flip ? -y : y); }
};

// Like the three callbacks below it returns 0, since any other value makes FT_Outline_Decompose
// stop with an error.
int MoveTo(const FT_Vector* to, void* user) {
    auto* t = static_cast<DecomposeTarget*>(user);
    t->path->move_to(agg::int32(to->x), t->Y(to->y));
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    auto* t = static_cast<DecomposeTarget*>(user);
    t->path->line_to(agg::int32(to->x), t->Y(to->y));
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* t = static_cast<DecomposeTarget*>(user);
    t->path->curve3(agg::int32(control->x), t->Y(control->y), agg::int32(to->x), t->Y(to->y));
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* t = static_cast<DecomposeTarget*>(user);
    t->path->curve4(agg::int32(c1->x), t->Y(c1->y), agg::int32(c2->x), t->Y(c2->y),
                    agg::int32(to->x), t->Y(to->y));
    return 0;
}

// The raw bytes of the whole structure, zeros included, followed by the rendering, so a difference
// in any field gives another key.
std::string DescriptionKey(const LOGFONTW& description, GlyphRendering rendering) {
    std::string key(reinterpret_cast<const char*>(&description), sizeof description);
    key.push_back(char(rendering));
    return key;
}

constexpr double kPi = 3.14159265358979323846;

} // namespace

GlyphEngine::GlyphEngine() : m_library(std::make_unique<FreeTypeLibrary>()) {}

GlyphEngine::~GlyphEngine() = default;

// Takes over a newly opened face, or closes it and returns the one already held for the same file
// and index. The list runs from most to least recently used, and splicing moves a node without
// changing the face's address, so m_face stays valid.
FreeTypeFace* GlyphEngine::KeepFace(std::unique_ptr<FreeTypeFace> face) {
    for (auto it = m_faces.begin(); it != m_faces.end(); ++it)
        if ((*it)->Path() == face->Path() && (*it)->FaceIndex() == face->FaceIndex()) {
            m_faces.splice(m_faces.begin(), m_faces, it);
            return m_faces.front().get();
        }
    m_faces.push_front(std::move(face));
    // The current face is never dropped: it was just used, so it is near the front.
    while (m_faces.size() > kMaxEngineFonts && m_faces.back().get() != m_face)
        m_faces.pop_back();
    return m_faces.front().get();
}

// Two lists work together: m_resolved remembers which file a description led to, m_faces holds the
// open faces. A description is served from memory only when both still have it; otherwise it is
// resolved afresh. On failure the engine keeps the font it had.
bool GlyphEngine::CreateFont(const LOGFONTW& description, GlyphRendering rendering) {
    const std::string key = DescriptionKey(description, rendering);
    for (auto it = m_resolved.begin(); it != m_resolved.end(); ++it) {
        if (it->first != key)
            continue;
        // A stand-in is asked again: the font itself may have been installed since.
        if (it->second.match.substitute)
            break;
        m_resolved.splice(m_resolved.begin(), m_resolved, it);
        const FontInstance& instance = m_resolved.front().second;
        for (auto f = m_faces.begin(); f != m_faces.end(); ++f)
            if ((*f)->Path() == instance.match.file &&
                (*f)->FaceIndex() == instance.match.faceIndex) {
                m_faces.splice(m_faces.begin(), m_faces, f);
                return Select(instance, m_faces.front().get(), description, rendering);
            }
        break; // its face was closed since: resolve again
    }
    auto resolved = FontResolver::Resolve(description, *m_library);
    if (!resolved)
        return false;
    m_resolved.remove_if([&key](const auto& entry) { return entry.first == key; });
    m_resolved.emplace_front(key, resolved->instance);
    if (m_resolved.size() > kMaxEngineFonts)
        m_resolved.pop_back();
    FreeTypeFace* face = KeepFace(std::move(resolved->face));
    return Select(std::move(resolved->instance), face, description, rendering);
}

bool GlyphEngine::LoadFontFile(const std::string& path, int faceIndex, const LOGFONTW& description,
                               GlyphRendering rendering, std::string* error) {
    auto resolved = FontResolver::ResolveFile(path, faceIndex, description, *m_library, error);
    if (!resolved)
        return false;
    FreeTypeFace* face = KeepFace(std::move(resolved->face));
    return Select(std::move(resolved->instance), face, description, rendering);
}

// ApplySize reads the face and the instance, and the signature is built from them, so the members
// are set first.
bool GlyphEngine::Select(FontInstance instance, FreeTypeFace* face, const LOGFONTW& description,
                         GlyphRendering rendering) {
    if (!face)
        return false;
    m_face = face;
    m_instance = std::move(instance);
    m_description = description;
    m_rendering = rendering;
    ApplySize();
    UpdateSignature();
    return true;
}

// The face stays the same, so the new instance inherits the match that led to it. The members
// change only after the size was accepted.
bool GlyphEngine::Resize(const LOGFONTW& description) {
    if (!m_face)
        return false;
    auto instance = FontResolver::Size(description, *m_face);
    if (!instance)
        return false;
    instance->match = m_instance.match;
    m_instance = std::move(*instance);
    m_description = description;
    ApplySize();
    UpdateSignature();
    return true;
}

bool GlyphEngine::SetHeight(double height) {
    LOGFONTW d = m_description;
    // Written as a negated test so that NaN is refused too, before it reaches lround. Halves round
    // away from zero: -12.5 becomes -13.
    if (!(std::fabs(height) <= kMaxFontHeight))
        return false;
    d.lfHeight = LONG(std::lround(height));
    return Resize(d);
}

bool GlyphEngine::SetWidth(double width) {
    LOGFONTW d = m_description;
    if (!(std::fabs(width) <= kMaxFontHeight))
        return false;
    d.lfWidth = LONG(std::lround(width));
    return Resize(d);
}

// Flip and hinting are read when a glyph is prepared, so the face needs no new size, but the
// signature must change or the cache would hand out glyphs made the other way.
void GlyphEngine::SetFlipY(bool flip) {
    m_flipY = flip;
    UpdateSignature();
}

void GlyphEngine::SetHinting(bool hinting) {
    m_hinting = hinting;
    UpdateSignature();
}

void GlyphEngine::ApplySize() {
    FT_Face f = m_face->Get();
    // Faces are shared by the engine's fonts: size and transform are set on every selection.
    const FT_F26Dot6 size =
        std::max<FT_F26Dot6>(1, FT_F26Dot6(std::lround(m_instance.emPixels * 64)));
    if (FT_IS_SCALABLE(f))
        FT_Set_Char_Size(f, 0, size, 72, 72);
    else if (f->num_fixed_sizes > 0)
        FT_Select_Size(f, 0);
    const double a = m_instance.escapement * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The plain case still has to clear the transform, as another font on the same face may have
    // left its own.
    if (m_instance.scaleX == 1.0 && m_instance.escapement == 0.0) {
        FT_Set_Transform(f, nullptr, nullptr);
        return;
    }
    // Scale horizontally first, then rotate counter-clockwise (y up in FreeType's space).
    FT_Matrix m;
    // Entries are 16.16 fixed point, 65536 being 1. A scaleX of 0.5 without rotation gives xx
    // 32768 and yy 65536; turned by 90 degrees it gives yx 32768, xy -65536 and zeros on the
    // diagonal.
    m.xx = FT_Fixed(std::lround(c * m_instance.scaleX * 65536.0));
    m.xy = FT_Fixed(std::lround(-s * 65536.0));
    m.yx = FT_Fixed(std::lround(s * m_instance.scaleX * 65536.0));
    m.yy = FT_Fixed(std::lround(c * 65536.0));
    FT_Set_Transform(f, &m, nullptr);
}

// The stamp rises even when the text comes out the same or there is no face; the cache then looks
// its font up again and finds the same entry. The string names everything that shapes a glyph's
// data, so a new setting that alters glyphs belongs in it.
void GlyphEngine::UpdateSignature() {
    ++m_changeStamp;
    if (!m_face) {
        m_signature.clear();
        return;
    }
    m_signature = qc::text::Format("%s|%d|%d|%.6f|%.6f|%.4f|%d|%d", m_face->Path().c_str(),
                                   m_face->FaceIndex(), int(m_rendering), m_instance.emPixels,
                                   m_instance.scaleX, m_instance.escapement, m_flipY ? 1 : 0,
                                   m_hinting ? 1 : 0);
}

std::optional<OutlineMetrics> GlyphEngine::GetOutlineMetrics() const {
    if (!m_face)
        return std::nullopt;
    // The qualifier picks the free function; the bare name would find this member.
    return text::GetOutlineMetrics(*m_face, m_instance);
}

// Whole pixels from 1/64 units, with the fraction cut off. FreeType's descender is negative below
// the baseline, so -640 is reported as 10. The transform set in ApplySize has no part in these
// figures.
bool GlyphEngine::SizeMetrics(long* ascent, long* descent) const {
    if (!m_face || !m_face->Get()->size)
        return false;
    const FT_Size_Metrics& m = m_face->Get()->size->metrics;
    if (ascent)
        *ascent = long(m.ascender / 64);
    if (descent)
        *descent = long(-m.descender / 64);
    return true;
}

unsigned GlyphEngine::CharGlyphIndex(char32_t c) const {
    if (!m_face)
        return 0;
    return FT_Get_Char_Index(m_face->Get(), FT_ULong(c));
}

bool GlyphEngine::PrepareGlyph(unsigned code) {
    // Size and type are cleared first, so after a failure WriteGlyphTo has nothing to copy.
    m_dataSize = 0;
    m_dataType = GlyphDataType::Invalid;
    m_bounds = agg::rect_i(0, 0, 0, 0);
    m_advanceX = m_advanceY = 0;
    if (!m_face)
        return false;
    FT_Face f = m_face->Get();
    unsigned index = 0;
    // Code 0x20041 means glyph 0x41 and is checked against the face's glyph count. Smaller codes
    // are characters, for which index 0 means the font lacks them. Glyph 0 itself can still be had
    // as 0x20000.
    if (code >= kGlyphIndexCodeBase) {
        index = code - kGlyphIndexCodeBase;
        if (index >= unsigned(f->num_glyphs))
            return false;
    } else {
        index = FT_Get_Char_Index(f, FT_ULong(code));
        if (index == 0)
            return false;
    }
    m_glyphIndex = index;
    // Embedded bitmaps are passed over because all renderings start from the outline; a glyph that
    // has none is refused.
    const FT_Int32 flags = FT_LOAD_NO_BITMAP | (m_hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(f, index, flags) != 0 || f->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_GlyphSlot slot = f->glyph;
    // The loaded advance already went through the transform, so rotated text has a y part. It is
    // rounded to whole pixels: 645 / 64 is 10.08 and gives 10.
    m_advanceX = std::round(double(slot->advance.x) / 64.0);
    m_advanceY = std::round(double(slot->advance.y) / 64.0);

    m_path.remove_all();
    DecomposeTarget target{&m_path, m_flipY};
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &target) != 0)
        return false;

    switch (m_rendering) {
    case kGlyphOutline: {
        // Rounded outward so that the box covers the outline: -0.3 to 10.2 becomes -1 to 11.
        const agg::rect_d r = m_path.bounding_rect();
        m_bounds = agg::rect_i(int(std::floor(r.x1)), int(std::floor(r.y1)), int(std::ceil(r.x2)),
                               int(std::ceil(r.y2)));
        m_dataSize = m_path.byte_size();
        m_dataType = GlyphDataType::Outline;
        return true;
    }
    case kGlyphNativeGray8:
    case kGlyphAggGray8:
    case kGlyphNativeMono:
    case kGlyphAggMono: {
        agg::rasterizer_scanline_aa<> rasterizer;
        agg::conv_curve<GlyphPathStorage> curves(m_path);
        rasterizer.add_path(curves);
        const bool mono = m_rendering == kGlyphNativeMono || m_rendering == kGlyphAggMono;
        if (mono) {
            agg::scanline_bin sl;
            // render_scanlines prepares the storage only when the rasterizer has cells. For an
            // empty glyph such as a space this call is what clears the previous glyph's scanlines.
            m_scanlinesBin.prepare();
            agg::render_scanlines(rasterizer, sl, m_scanlinesBin);
            // An empty storage has its minimum above its maximum, and the bounds then stay zero.
            // Otherwise the last pixel is made an exclusive edge: columns 2 to 9 give 2 and 10.
            if (m_scanlinesBin.min_x() <= m_scanlinesBin.max_x())
                m_bounds = agg::rect_i(m_scanlinesBin.min_x(), m_scanlinesBin.min_y(),
                                       m_scanlinesBin.max_x() + 1, m_scanlinesBin.max_y() + 1);
            m_dataSize = m_scanlinesBin.byte_size();
            m_dataType = GlyphDataType::Mono;
        } else {
            agg::scanline_u8 sl;
            m_scanlinesAa.prepare();
            agg::render_scanlines(rasterizer, sl, m_scanlinesAa);
            if (m_scanlinesAa.min_x() <= m_scanlinesAa.max_x())
                m_bounds = agg::rect_i(m_scanlinesAa.min_x(), m_scanlinesAa.min_y(),
                                       m_scanlinesAa.max_x() + 1, m_scanlinesAa.max_y() + 1);
            m_dataSize = m_scanlinesAa.byte_size();
            m_dataType = GlyphDataType::Gray8;
        }
        return true;
    }
    }
    return false;
}

// The buffer must hold at least DataSize() bytes. An empty outline has a size of 0 and is skipped.
void GlyphEngine::WriteGlyphTo(agg::int8u* data) const {
    if (!data || m_dataSize == 0)
        return;
    switch (m_dataType) {
    case GlyphDataType::Outline:
        m_path.serialize(data);
        break;
    case GlyphDataType::Gray8:
        m_scanlinesAa.serialize(data);
        break;
    case GlyphDataType::Mono:
        m_scanlinesBin.serialize(data);
        break;
    case GlyphDataType::Invalid:
        break;
    }
}

// Adds to x and y, which stay untouched when it returns false. A pair without kerning still
// returns true and adds 0.
bool GlyphEngine::AddKerning(unsigned first, unsigned second, double* x, double* y) const {
    if (!m_face || !FT_HAS_KERNING(m_face->Get()))
        return false;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(m_face->Get(), first, second, FT_KERNING_UNSCALED, &delta) != 0)
        return false;
    // The value comes in font units and is scaled here without rounding: -152 units at an em of 48
    // pixels and 2048 units make -3.5625 pixels, then narrowed by scaleX and turned along the
    // baseline.
    const double k =
        double(delta.x) * m_instance.emPixels / double(m_face->UnitsPerEm()) * m_instance.scaleX;
    const double a = m_instance.escapement * kPi / 180.0;
    if (x)
        *x += k * std::cos(a);
    if (y)
        *y += (m_flipY ? -k : k) * std::sin(a);
    return true;
}

} // namespace text
