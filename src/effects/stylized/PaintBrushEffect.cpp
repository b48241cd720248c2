/*
 * Paints the incoming picture in, or wipes it out, with brush strokes that cover more of the frame
 * as the level rises. DrawAdjustments evaluates the parameters, rebuilds the stroke map and its
 * order when they are stale, and lists the strokes of the frame. That list and the line size are
 * members which must be filled before either drawing path runs: the GL pass with its callback, or
 * the AGG version that takes over when the pass can't run or fails. Map and order are immutable
 * objects swapped under a lock, because property changes on the UI thread reorder strokes while a
 * render may be reading them.
 */
#include "effects/stylized/PaintBrushEffect.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
// After the renderer: the blur's helpers take one.
#include <agg_blur.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "gl/device/GLTypes.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::effects::light;
namespace paint = qc::effects::paint;

namespace {

// {43DEA78B-EF8D-40CA-8135-7DF2E622CE9B}
const FMTID kExtraSection = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};
// Save leaves this value out and Load puts it back, so another number here would reorder the
// strokes of stored effects that carry no RandValue.
constexpr std::int32_t kDefaultRandValue = 1027;
constexpr const char* kPercent = "%";

constexpr std::array kCornerItems{
    EnumItem("Top left", 0, "Tracking.Pos2"), EnumItem("Top right", 1, "Tracking.Pos3"),
    EnumItem("Bottom right", 2, "Tracking.Pos4"), EnumItem("Bottom left", 3, "Tracking.Pos5")};
// The code compares these numbers directly: below 3 the group size reaches BuildOrder, 2 alone
// leaves the group size row editable, and a change to a type above 1 reorders the strokes at once.
constexpr std::array kTypeItems{EnumItem("Sequential", 0, "PaintEffect.Type0"),
                                EnumItem("Sequential, alternating", 1, "PaintEffect.Type1"),
                                EnumItem("Random runs", 2, "PaintEffect.Type2"),
                                EnumItem("Random", 3, "PaintEffect.Type3"),
                                EnumItem("Random with crossings", 4, "PaintEffect.Type4")};

// The parameters of one frame in their own units (percent, degrees, item numbers); the scaling to
// stroke sizes happens where they are used.
struct PaintValues {
    bool directly = false, invertAngle = false;
    int corner = 0, type = 0;
    double levels = 0, angle = 0, width = 0, blur = 0, group = 0, overlap = 0;
};

// Into ties a row to the PaintValues field that ValuesAt fills, so a new row needs a field there
// to reach the drawing. The category, the processing mode and the button have no field.
constexpr std::array kParams{
    Declaration(
        Category("PaintBrushSettings", "GLPaint effect settings", "PaintEffect.Settings", 1, true)),
    qc::params::ProcessingMode(kProcessingAuto),
    Into<&PaintValues::directly>(
        Param{"Directly", ParamKind::Bool, "Directly", 1, 0, 0, 0, nullptr, nullptr, 26721}),
    Into<&PaintValues::levels>(Param{"Levels", ParamKind::Long, "Transition levels", 0, 0, 100, 0,
                                     kPercent, nullptr, 26724}),
    Into<&PaintValues::angle>(Param{"PaintAngle",
                                    ParamKind::Long,
                                    "Painting angle",
                                    45,
                                    0,
                                    90,
                                    0,
                                    "\xC2\xB0",
                                    "PaintEffect.Angle",
                                    0,
                                    nullptr,
                                    {},
                                    nullptr,
                                    4}),
    Into<&PaintValues::invertAngle>(Param{"PaintInvertAngle", ParamKind::Bool, "Invert angle", 0, 0,
                                          0, 0, nullptr, "PaintEffect.InvertAngle", 0,
                                          "PaintAngle"}),
    Into<&PaintValues::corner>(Param{"PaintStartFrom", ParamKind::Enum, "Starting corner", 0, 0, 0,
                                     0, nullptr, "PaintEffect.StartingCorner", 0, nullptr,
                                     kCornerItems}),
    Into<&PaintValues::width>(Param{"PaintBrushWidth", ParamKind::Long, "Brush width", 200, 1, 1000,
                                    10, kPercent, "PaintEffect.BrushWidth"}),
    Into<&PaintValues::blur>(Param{"PaintBrushBlur", ParamKind::Long, "Brush blur", 200, 0, 1000,
                                   10, kPercent, "GLFlareRadial.ModeBlur"}),
    Into<&PaintValues::type>(Param{"PaintMoveType", ParamKind::Enum, "Paint type", 1, 0, 0, 0,
                                   nullptr, "PaintEffect.MoveType", 0, nullptr, kTypeItems}),
    Into<&PaintValues::group>(Param{"PaintGroupSize",
                                    ParamKind::Long,
                                    "Group size",
                                    35,
                                    0,
                                    100,
                                    0,
                                    kPercent,
                                    "PaintEffect.GroupSize",
                                    0,
                                    "PaintMoveType",
                                    {},
                                    nullptr,
                                    4}),
    Into<&PaintValues::overlap>(
        Param{"PaintOverlap", ParamKind::Long, "Overlap", 0, 0, 100, 0, kPercent, nullptr, 28529}),
    Declaration(Button("PaintGenerateMap", "Generate another map", 28815)),
};

// The lookup runs during compilation and returns a reference into kParams, so &Row(key) is a fixed
// address that can be kept in lists, as the constructor and OnPropertyChanged do.
consteval const qc::params::ParamDeclaration& Row(std::string_view key) {
    return RowOf(kParams, key);
}

// The values at a frame.
PaintValues ValuesAt(const CLightEffect& effect, int frame) {
    return effect.Evaluate<PaintValues>({kParams}, frame);
}

// The last key's value of a key-framed number (its only value when constant).
double LastKeyValue(const CBaseParameter* p) {
    if (!p)
        return 0;
    // With no keys the count is 0 and the index would be -1; the max turns it into 0.
    const int count = p->GetKeyPointCount();
    std::int32_t v = 0;
    p->GetKeyValue(std::max(0, count - 1), &v);
    return v;
}

// A number counts as true when it isn't zero, 0.5 included; a value of another type, or an empty
// one, is false.
bool DirectlyOf(const PropertyValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i != 0;
    if (const auto* d = std::get_if<double>(&value))
        return *d != 0;
    return false;
}

// A BGRA row accessor over an image's rows (top row first).
struct ImageBuffer {
    // Refers to the image's pixels without owning them, so the image must neither go away nor be
    // reallocated while this is in use.
    agg::rendering_buffer rows;
    explicit ImageBuffer(CBufferedImage& image) {
        // AGG takes the lowest address and a signed step; its row 0 is the picture's bottom row,
        // as the strokes' unit square has y upwards (the GL textures' orientation).
        const int stride = image.Stride();
        // With 48 rows and a stride of -256, the lowest address lies 47 * 256 = 12032 bytes before
        // Pixels(), and AGG gets +256. With a positive stride AGG gets the negative one and starts
        // at the far end itself. Row 0 is the bottom row in both cases.
        std::uint8_t* lowest = stride < 0
                                   ? image.Pixels() + std::ptrdiff_t(image.Height() - 1) * stride
                                   : image.Pixels();
        rows.attach(lowest, unsigned(image.Width()), unsigned(image.Height()), -stride);
    }
};

} // namespace

const ObjectClass CPaintBrushEffect::kClass{.id = 1511,
                                            .setFlags = 0x8000 | 0x800000,
                                            .name = "CPaintBrushEffect",
                                            .kind = {.flags = 0x800A,
                                                     .command = 35102,
                                                     .name = "PaintBrush",
                                                     .icon = 5,
                                                     .color1 = 0x9F9EF0,
                                                     .order = 124}};

CPaintBrushEffect::CPaintBrushEffect() {
    InitClass(kClass);
    DeclareEffect(kParams);
    // The row's default is 0, at which the painting hasn't begun; running from 0 to 100 makes a
    // new effect paint the whole frame without any keys set by hand.
    qc::effects::SetStartEndValues(Declared(Row("Levels")), 0, 100);
    if (CBaseParameter* directly = Declared(Row("Directly")))
        directly->SetLevel(0);
    for (const auto* row : {&Row("PaintAngle"), &Row("PaintBrushWidth"), &Row("PaintBrushBlur"),
                            &Row("PaintGroupSize"), &Row("PaintOverlap")})
        if (CBaseParameter* p = Declared(*row))
            p->SetEditFlags(1);
}

// After a build m_MapStamp and m_MapGeneration hold the same tick. Setting the stamp to -1 parts
// them, so the next draw builds a map from the copied parameters.
void CPaintBrushEffect::Copy(const CDiagramEntity* source, int flags) {
    CLightEffect::Copy(source, flags);
    if (dynamic_cast<const CBaseObject*>(source) &&
        static_cast<const CBaseObject*>(source)->IsKindOf(kClassName))
        m_MapStamp = -1;
}

// Returns true whatever the base class reports. A missing section leaves the random value as it
// was, while a section without the entry gives the default. The map is marked stale since the
// loaded parameters and random value both shape the strokes.
bool CPaintBrushEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CLightEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kExtraSection);
    if (!section.IsPropertiesFailed()) {
        std::int32_t value = kDefaultRandValue;
        (void)section.ReadIntDef("RandValue", &value, kDefaultRandValue);
        m_RandValue = value;
        section.CloseProperties();
    }
    m_MapStamp = -1;
    return true;
}

// The base class is saved even when the section couldn't be created, as its call is an argument
// that is evaluated in any case.
bool CPaintBrushEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kExtraSection);
    if (!section.IsPropertiesFailed() && m_RandValue != kDefaultRandValue)
        section.UpdatePropertiesResult(section.WriteInt("RandValue", m_RandValue));
    const bool result = section.UpdatePropertiesResult(CLightEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

// Writes the switch into the first key of its row. The value is emptied for any name, known or
// not.
void CPaintBrushEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly")
        SetFirstKey(Declared(Row("Directly")), DirectlyOf(value) ? 1 : 0);
    value = std::monostate{};
}

// A visible effect counts as animated at any time, even where its parameters stand still.
bool CPaintBrushEffect::IsAnimatedAt(int time) const {
    return IsVisible() || CLightEffect::IsAnimatedAt(time);
}

// The lock covers the copy of the pointer alone. The caller then reads the map without it, and its
// reference keeps that map alive if another thread swaps m_Map meanwhile.
std::shared_ptr<const paint::StrokeMap> CPaintBrushEffect::MapSnapshot() const {
    std::lock_guard lock(m_Lock);
    return m_Map;
}

std::shared_ptr<const paint::StrokeOrder> CPaintBrushEffect::OrderSnapshot() const {
    std::lock_guard lock(m_Lock);
    return m_Order;
}

void CPaintBrushEffect::BuildStrokeOrder() {
    // On the UI thread: the group size at the editor's cursor (the render's frame is its own).
    int frame = 0;
    // Without a local cursor time the group size of frame 0 is used.
    if (!GetLocalCursorTime(&frame))
        frame = 0;
    BuildStrokeOrderAt(frame);
}

void CPaintBrushEffect::BuildStrokeOrderAt(int frame) {
    const std::shared_ptr<const paint::StrokeMap> map = MapSnapshot();
    const PaintValues values = ValuesAt(*this, frame);
    const int type = values.type;
    // Types 3 and 4 pass no group size, whatever the row holds.
    const double group = type < 3 ? values.group : 0;
    // The order is computed before the lock is taken, so a reader never waits for it. Without a
    // map it is an order of zero strokes. The random value may be negative, as it can come from a
    // truncated tick count; the cast wraps it to an unsigned seed.
    auto order = std::make_shared<const paint::StrokeOrder>(
        paint::BuildOrder(map ? map->count : 0, std::uint32_t(m_RandValue.load()), type, group));
    std::lock_guard lock(m_Lock);
    // An order for a map a render has replaced meanwhile is dropped: that render orders its own.
    if (m_Map == map)
        m_Order = std::move(order);
}

// A negative type stands for the one at the current frame.
void CPaintBrushEffect::UpdateGroupSizeItem(int type) {
    if (type < 0)
        type = ValuesAt(*this, CurrentFrame()).type;
    SetRowReadOnly(&Row("PaintGroupSize"), type != 2);
}

void CPaintBrushEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    UpdateGroupSizeItem();
}

bool CPaintBrushEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (Is(item, Row("PaintMoveType"))) {
        if (ValuesAt(*this, CurrentFrame()).type > 1)
            BuildStrokeOrder();
        UpdateGroupSizeItem();
    } else if (Is(item, Row("PaintGroupSize"))) {
        BuildStrokeOrder();
    } else if (Is(item, Row("PaintGenerateMap"))) {
        // The button needs no reordering here: it isn't among the rows below that keep the map, so
        // the stamp is reset and the next draw builds map and order with the new value.
        m_RandValue = std::int32_t(qc::pixel::TickCountMs());
    }
    // These rows don't enter the map: type and group size change the order, the rest is read anew
    // for each frame. Anything else marks the map stale, Levels included, because the level picks
    // the frame from which the map's angle is taken.
    bool keepsMap = false;
    for (const auto* row : {&Row("PaintMoveType"), &Row("PaintGroupSize"), &Row("Directly"),
                            &Row("PaintInvertAngle"), &Row("PaintBrushBlur")})
        keepsMap = keepsMap || Is(item, *row);
    if (!keepsMap)
        m_MapStamp = -1;
    return result;
}

void CPaintBrushEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const PreparedPicture& in = IncomingPicture();
    // The sizes carry 12 fraction bits: 7864320 >> 12 = 1920 pixels.
    const int W = int(in.Width >> 12), H = int(in.Height >> 12);
    if (W <= 0 || H <= 0 || W > 32768 || H > 32768) {
        own.Release();
        m_LastPath = 0;
        return;
    }
    const double aspect = double(W) / H;
    // Stroke coordinates count the shorter side as 1: 1920 x 1080 gives sx = 1.78 and sy = 1, and
    // 1080 x 1920 the reverse.
    const double sx = W > H ? aspect : 1, sy = W > H ? 1 : double(H) / W;
    const PaintValues now = ValuesAt(*this, CurrentFrame());
    const double levels = now.levels;
    const double b = levels / 100;
    // The level is turned into a frame: at 50 % of 101 frames M is 50. Angle, width, blur and
    // overlap are read there, so their keys follow the progress of the painting and not the clock.
    const int M = int(GetDuration() * b);
    const PaintValues atLevel = ValuesAt(*this, M);
    const int type = now.type;
    if (m_MapGeneration != m_MapStamp) {
        paint::MapInputs mi;
        mi.angleDegrees = std::nearbyint(atLevel.angle);
        mi.corner = now.corner;
        // The last key's width, so a width that changes over time alters the drawn strokes but not
        // the map.
        mi.brushWidth = std::clamp(LastKeyValue(Declared(Row("PaintBrushWidth"))), 1.0, 1000.0);
        mi.sx = sx;
        mi.sy = sy;
        // Built outside the lock, which is then held just for the swap of the pointer.
        auto map = std::make_shared<const paint::StrokeMap>(paint::BuildStrokeMap(mi));
        {
            std::lock_guard lock(m_Lock);
            m_Map = std::move(map);
        }
        const std::int32_t tick = std::int32_t(qc::pixel::TickCountMs());
        m_MapGeneration = tick;
        m_MapStamp = tick;
        // Must come after m_Map is stored, since the order is made for the map found there and is
        // dropped if that map has been replaced.
        BuildStrokeOrderAt(CurrentFrame());
    }
    const std::shared_ptr<const paint::StrokeMap> map = MapSnapshot();
    const std::shared_ptr<const paint::StrokeOrder> order = OrderSnapshot();
    paint::FrameInputs fi;
    fi.b = b;
    fi.type = type;
    fi.invertAngle = now.invertAngle;
    fi.brushWidth = atLevel.width;
    fi.overlap = std::nearbyint(atLevel.overlap);
    fi.sx = sx;
    fi.sy = sy;
    // At exactly 100 both drawing paths skip the strokes and fill the whole frame, so no gap
    // between strokes can remain at the end.
    fi.fullyPainted = levels == 100;
    static const paint::StrokeMap kNoMap;
    static const paint::StrokeOrder kNoOrder;
    m_Frame = paint::ListFrameStrokes(map ? *map : kNoMap, order ? *order : kNoOrder, fi);
    m_Frame.aspect = float(aspect);
    m_Frame.inverted = !now.directly;
    m_Frame.level = float(KernelContext().opacity);
    // At the default width and blur of 200, R is 0.1414 and q is 0.792. Blur runs q from 0.99 at 0
    // down to 0 at 1000, so the divisor q + 0.01 never reaches zero.
    const double R = atLevel.width * 0.001 * std::sqrt(2.0) * 0.5;
    const double q = 0.99 - atLevel.blur * 0.001 * 0.99;
    // The program's stroke radius from the CPU's stroke width, in the program's units (the
    // frame's height): the middle of the soft edge, r (1 + q) / 2 / (q + 0.01), lies on the CPU's
    // stroke edge, for frames wider and taller than high alike.
    const double cpuHalf = 0.5 * std::sqrt(double(W) * W + double(H) * H) * R / aspect / H;
    // For 1920 x 1080 at the defaults cpuHalf is 0.0811 and the radius 0.0811 * 2 * 0.802 / 1.792
    // = 0.0726. A change to the width formula in DrawCpu has to be made here too, or the two paths
    // paint strokes of different width.
    m_LineSize[0] = float(cpuHalf * 2 * (q + 0.01) / (1 + q));
    m_LineSize[1] = float(q);
    m_LineSize[2] = float(q + 0.01);
    const bool gpu = GetProcessingMode() == 2 && DeviceAvailable();
    // A failed pass falls through to the CPU path, which draws the same m_Frame. If that fails as
    // well, its image has been released and the path is recorded as 0.
    if (gpu && DrawGpu(source, W, H)) {
        m_LastPath = 2;
    } else if (DrawCpu(source, W, H)) {
        m_LastPath = 1;
    } else {
        m_LastPath = 0;
        return;
    }
    own.SetOpaque(false);
}

// Runs as the callback of the pass and draws one quad per stroke, with the ends of the stroke in
// p1 and p2. The direct mode gathers the strokes first and then lays the picture over them by
// their alpha; the inverted mode draws the picture first and subtracts the strokes from it.
std::int32_t CPaintBrushEffect::DrawPaintStrokesGL(qc::opengl::QueueItem* job,
                                                   qc::opengl::openglFrameBuffer* /*W*/) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device || !job || !job->shaderEntry)
        return 20;
    const qc::opengl::ShaderEntry* entry = job->shaderEntry;
    const GLuint program = entry->program;
    const GLint params = glGetUniformLocation(program, "v3Params");
    const GLint p1 = glGetUniformLocation(program, "p1");
    const GLint p2 = glGetUniformLocation(program, "p2");
    const paint::FrameStrokes& F = m_Frame;
    // Points in the program's frame: p = (u × aspect, v) over the whole frame.
    const float kx = F.aspect / float(F.aspect >= 1 ? F.aspect : 1);
    // For a frame half as wide as it is high both factors are 0.5, so a stroke at the far edge, y
    // = 2, lands on 1. For frames wider than high both are 1.
    const float ky = 1.0f / float(F.aspect >= 1 ? 1 : 1 / F.aspect);
    // Strokes still being painted send their own progress f; finished ones use the v3Params that
    // the caller has set.
    const auto strokes = [&](std::size_t from, std::size_t to, bool partial) {
        for (std::size_t i = from; i < to; ++i) {
            const paint::FrameStroke& s = F.strokes[i];
            if (partial)
                glUniform3f(params, 0, s.f, 0);
            glUniform3f(p1, s.x0 * kx, s.y0 * ky, F.aspect);
            glUniform3f(p2, s.x1 * kx, s.y1 * ky, 0);
            device->DrawQuad(entry);
        }
    };
    const auto drawSource = [&] {
        glUniform3f(p1, 0, 0, 1);
        glUniform3f(p2, 0, 0, 1);
        device->DrawQuad(entry);
    };
    const auto drawStrokes = [&] {
        // The list holds the finished strokes first, up to F.complete. The running ones are drawn
        // before them and overwrite v3Params for each stroke, so the range for finished strokes is
        // set after that.
        strokes(F.complete, F.strokes.size(), true);
        glUniform3f(params, -1.5f, 1.5f, 0);
        strokes(0, F.complete, false);
    };
    if (!F.inverted) {
        if (F.fullyPainted) {
            // An alpha of 1 gives the picture the weight 1 and the background 0 in the blend
            // below, so it appears whole without any stroke drawn.
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(program);
        } else {
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glUseProgram(program);
            drawStrokes();
        }
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        drawSource();
    } else {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        // When fully painted, the cleared transparent frame is already the result.
        if (!F.fullyPainted) {
            drawSource();
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            // Reverse subtract takes the stroke from what is in the buffer, so the picture fades
            // where the brush has passed.
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            drawStrokes();
            // The level blend below needs addition again, and so does whatever draws after this
            // pass.
            glBlendEquation(GL_FUNC_ADD);
        }
    }
    // Mixes the untouched picture back in: at a level of 0.7 the result is 0.3 of the picture plus
    // 0.7 of the painted frame.
    if (F.level < 1) {
        glUniform3f(p1, 0, 0, 1);
        glUniform3f(p2, 0, 0, 1);
        glEnable(GL_BLEND);
        glBlendColor(0, 0, 0, 1 - F.level);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
        device->DrawQuad(entry);
    }
    // Blending off with the factors one and zero is OpenGL's initial state; leaving the factors
    // set would leak into later draws.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    return 0;
}

bool CPaintBrushEffect::DrawGpu(CBufferedImage& source, int W, int H) {
    const bool inverted = m_Frame.inverted;
    qc::effects::ShaderPass pass = MakePass(
        inverted ? 1076 : 1075, inverted ? "GL_SHADER_PAINTEFFECTINV" : "GL_SHADER_PAINTEFFECT",
        inverted ? &m_ShaderInv : &m_Shader);
    // The callback overwrites p1 and p2 before each quad, and v3Params while it draws strokes;
    // v3LineSize holds for the whole pass.
    pass.vectors = {{"p1", 0, 0, 0},
                    {"p2", 0, 0, 0},
                    {"v3Params", 0, m_Frame.lastF, 0},
                    {"v3LineSize", m_LineSize[0], m_LineSize[1], m_LineSize[2]}};
    pass.callback = [this](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb) {
        return DrawPaintStrokesGL(job, fb);
    };
    const std::int32_t r = RunPass(pass, source, GetBufferedImage(), W, H);
    if (r != 0) {
        QC_LOG_ERROR("PaintEffect effect opengl version fail: %i", r);
        // Drops the texture of the failed pass, as DrawCpu goes on to paint into this same image.
        GetBufferedImage().ReleaseTexture();
        return false;
    }
    return true;
}

// Paints the strokes as a mask into the effect's own image, softens it by the blur, and then
// blends the source with it. The inverted mode builds its mask in the colour bytes, black strokes
// on white, and moves it to alpha at the end.
bool CPaintBrushEffect::DrawCpu(CBufferedImage& source, int W, int H) {
    CBufferedImage& own = GetBufferedImage();
    if (own.Width() != W || own.Height() != H)
        own.Release();
    if (!own.CreateIfNeeded(W, H, 32, true) || !own.Pixels() || !source.GetBits()) {
        QC_LOG_ERROR("Fail to alloc image for Paint Effect sw");
        own.Release();
        return false;
    }
    const paint::FrameStrokes& F = m_Frame;
    ImageBuffer buffer(own);
    using PixelFormat = agg::pixfmt_bgra32;
    PixelFormat pixels(buffer.rows);
    agg::renderer_base<PixelFormat> base(pixels);
    const agg::rgba8 colour =
        F.inverted ? agg::rgba8(0, 0, 0, 255) : agg::rgba8(255, 255, 255, 255);
    base.clear(agg::rgba8(0, 0, 0, 0));
    if (F.fullyPainted) {
        base.clear(colour);
    } else {
        if (F.inverted)
            base.clear(agg::rgba8(255, 255, 255, 255));
        agg::rasterizer_scanline_aa<> rasterizer;
        rasterizer.gamma(agg::gamma_none());
        rasterizer.clip_box(0, 0, W, H);
        agg::scanline_p8 scanline;
        const double sx = W > H ? double(W) / H : 1, sy = W > H ? 1 : double(H) / W;
        // Both factors come out as the shorter side in pixels: 1920 / 1.78 and 1080 / 1 are both
        // 1080.
        const double kx = W / sx, ky = H / sy;
        const PaintValues atLevel =
            ValuesAt(*this, int(GetDuration() * ValuesAt(*this, CurrentFrame()).levels / 100));
        const double R = atLevel.width * 0.001 * std::sqrt(2.0) * 0.5;
        // In pixels: 2203 * 0.1414 / 1.78 = 175 for a 1920 x 1080 frame at the default width of
        // 200.
        const double width = std::sqrt(double(W) * W + double(H) * H) * R / F.aspect;
        {
            agg::path_storage path;
            for (std::size_t i = F.complete; i < F.strokes.size(); ++i) {
                const paint::FrameStroke& s = F.strokes[i];
                path.move_to(s.x0 * kx, s.y0 * ky);
                // A running stroke ends at its progress: from x0 = 0.2 to x1 = 1 with f = 0.25 it
                // reaches 0.4.
                path.line_to((s.x0 + (s.x1 - s.x0) * s.f) * kx, (s.y0 + (s.y1 - s.y0) * s.f) * ky);
            }
            agg::conv_stroke<agg::path_storage> stroke(path);
            stroke.width(width);
            stroke.line_cap(agg::round_cap);
            rasterizer.add_path(stroke);
            agg::render_scanlines_aa_solid(rasterizer, scanline, base, colour);
        }
        // Batches of 500 bound the size of a single path: 1200 finished strokes make batches of
        // 500, 500 and 200.
        for (std::size_t from = 0; from < F.complete; from += 500) {
            agg::path_storage path;
            const std::size_t to = std::min(F.complete, from + 500);
            for (std::size_t i = from; i < to; ++i) {
                const paint::FrameStroke& s = F.strokes[i];
                const double dx = s.x0 - s.x1, dy = s.y0 - s.y1;
                // Finished strokes are lengthened by ten times their length at both ends: from 0.2
                // to 0.8 becomes -5.8 to 6.8. They run out past the frame, where the clip box cuts
                // them, so their caps leave no unpainted edge.
                path.move_to((s.x0 + 10 * dx) * kx, (s.y0 + 10 * dy) * ky);
                path.line_to((s.x1 - 10 * dx) * kx, (s.y1 - 10 * dy) * ky);
            }
            agg::conv_stroke<agg::path_storage> stroke(path);
            stroke.width(width);
            stroke.line_cap(agg::square_cap);
            // The rasterizer still holds the running strokes or the previous batch; each batch
            // starts from an empty one.
            rasterizer.reset();
            rasterizer.add_path(stroke);
            agg::render_scanlines_aa_solid(rasterizer, scanline, base, colour);
        }
        const double blur = atLevel.blur * 0.001;
        if (blur > 0) {
            // The default of 200 gives 0.2 * 50 = 10 pixels and the maximum 50. The radius doesn't
            // scale with the frame, and values below 10 round to 0.
            const unsigned radius = unsigned(std::lround(blur * 50));
            agg::stack_blur_rgba32(pixels, radius, radius);
        }
    }
    if (F.inverted)
        for (int y = 0; y < H; ++y) {
            // Any colour byte will do, as the mask is grey: a black stroke gives alpha 0, the
            // white ground 255, and a blurred edge something between. The direct mode needs no
            // such step, since its strokes lie on a transparent ground and alpha already holds
            // their coverage.
            std::uint8_t* row = buffer.rows.row_ptr(y);
            for (int x = 0; x < W; ++x)
                row[x * 4 + 3] = row[x * 4];
        }
    const qc::pixel::StripeOptions* options = qc::objectbase::ObjectStripeOptions();
    source.BlendTo(own, false, 0, 0, 0, W, H, 5, 0, 0, 0, 255, options);
    // The counterpart of the level blend in the GL path: a level of 0.6 gives 153, and the picture
    // is blended back with 255 - 153 = 102. At 255 there is nothing to mix in.
    const int opacity = std::clamp(int(std::lround(F.level * 255)), 0, 255);
    if (opacity < 255)
        source.BlendTo(own, false, 0, 0, 0, W, H, 1, 0, 0, 0, 255 - opacity, options);
    return true;
}
