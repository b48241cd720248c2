/*
 * Draws three layers of falling symbols with the picture in one shader pass on the GPU.
 * DrawAdjustments evaluates the parameters at the current frame, packs the layers' values into
 * m_LayerUniforms and runs a pass whose callback, RenderMatrix, uploads them and draws. The
 * uniforms must therefore be filled before the pass is run. The symbols come from a texture that
 * BuildGlyphAtlas fills on the first draw; its id stays in m_nGlyphTexture until
 * ResetWaveformState gives it up. The layers' parameter rows are built at run time by LayerTable
 * and declared by the constructor after the head rows.
 */
#include "effects/stylized/MatrixEffect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "gl/device/GLTypes.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "platform/text/GlyphEngine.h"
#include "platform/win/Log.h"

using namespace qc::effects::light;

namespace {

// Side of one symbol's square in the atlas, in pixels. The font height, the clipping and the
// texture size follow it; the 12 pixel glow window does not, so a change here also changes how
// wide the glow looks.
constexpr int kCell = 64;

// DrawAdjustments branches on these numbers: 0 to 2 become a one in the matching place of v3Modes,
// while 3 selects the separate luma program. Renumbering an entry means changing those tests and
// the ones in UpdateColorItemStates.
constexpr std::array kModeItems{
    EnumItem("Overlay", 0, nullptr, 26118), EnumItem("Source in", 1, nullptr, 26107),
    EnumItem("Destination in", 2, nullptr, 26108), EnumItem("Color burn", 3, nullptr, 26122)};
constexpr std::array kSymbolItems{EnumItem("Runes", 0, "Matrix.Runes"),
                                  EnumItem("Random symbols", 1, "Matrix.RandomS")};

// "Use layer %d" (the language's text of "Matrix.Layer" when it has one) for layer L.
std::string LayerCaption(int L) {
    std::string format = "Use layer %d";
    std::string text;
    // A translation without "%d" is passed over, because the cut below needs the placeholder: if
    // it were not found, at + 2 would wrap around to 1. For L = 2 the built-in text gives "Use
    // layer 2".
    if (qc::base::CLanguageManager::Instance().TryGetStringByKey("Matrix.Layer", text) &&
        text.find("%d") != std::string::npos)
        format = text;
    const std::size_t at = format.find("%d");
    return format.substr(0, at) + std::to_string(L) + format.substr(at + 2);
}

// The eleven keys of layer d (0-based).
struct LayerKeys {
    std::string stage, sizeX, sizeY, random, start, trail, speed, rate, brightness, color, opacity,
        caption;
};

const std::array<LayerKeys, 3>& Layers() {
    // Static because LayerTable keeps c_str() pointers into these strings, which must stay valid
    // as long as the table. The captions are therefore in the language that was set at the first
    // call. Keys count from 0 and captions from 1: "MatrixStage0" goes with "Use layer 1".
    static const std::array<LayerKeys, 3> layers = [] {
        std::array<LayerKeys, 3> l;
        for (int d = 0; d < 3; ++d) {
            const std::string s = std::to_string(d);
            l[d] = {"MatrixStage" + s,   "MatrixSizeX" + s,      "MatrixSizeY" + s,
                    "MatrixRandomS" + s, "MatrixStart" + s,      "MatrixTrailL" + s,
                    "MatrixSpeed" + s,   "MatrixSymbolRate" + s, "MatrixBrightness" + s,
                    "MatrixColor" + s,   "MatrixOpacity" + s,    LayerCaption(d + 1)};
        }
        return l;
    }();
    return layers;
}

void SetConstantOnly(CBaseParameter* p) {
    if (p) {
        p->SetFlags(4);
        p->SetEditFlags(1);
    }
}

// One frame's values, filled by Evaluate through the members named in the tables' Into entries. A
// field whose table is not passed to Evaluate keeps its initial zero.
struct MatrixValues {
    int mode = 0;
    // Per layer.
    bool stage[3] = {}, start[3] = {};
    int symbols[3] = {};
    double sizeX[3] = {}, sizeY[3] = {}, trail[3] = {}, speed[3] = {}, rate[3] = {};
    double brightness[3] = {}, opacity[3] = {};
    std::uint32_t colour[3] = {};
};

constexpr std::array kHead{
    Declaration(Category("GLMatrixEffect", "Matrix effect settings", "Matrix.Settings", 1, true)),
    Into<&MatrixValues::mode>(Param{"MatrixMode", ParamKind::Enum, "Mix mode", 0, 0, 0, 0, nullptr,
                                    "Matrix.Mode", 0, nullptr, kModeItems}),
};

// OnPropertyChanged compares a changed item with this row to recognise the mix mode.
constexpr const qc::params::ParamDeclaration& kModeRow = RowOf(kHead, "MatrixMode");

// Must equal the number of LayerRow entries, since row r of layer d sits at d * 11 + r. The colour
// of the second layer, for example, is at 1 * 11 + 9 = 20.
constexpr std::size_t kLayerRows = 11;
// The row of a layer's table.
enum LayerRow : std::size_t {
    kStage,
    kSizeX,
    kSizeY,
    kSymbols,
    kStart,
    kTrail,
    kSpeed,
    kRate,
    kBrightness,
    kColour,
    kOpacity
};

// The three layers' rows, made once: their keys and the layer captions come from Layers().
const std::array<qc::params::ParamDeclaration, 3 * kLayerRows>& LayerTable() {
    static const auto table = [] {
        std::array<qc::params::ParamDeclaration, 3 * kLayerRows> rows{};
        // A lambda with a template parameter, because Into needs the layer index as a compile-time
        // constant; an ordinary loop variable could not be used there. That is why it is called
        // three times by hand below.
        const auto layer = [&rows]<std::size_t D>() {
            const LayerKeys& k = Layers()[D];
            const int L = int(D) + 1;
            const char* percent = "%";
            qc::params::ParamDeclaration* r = &rows[D * kLayerRows];
            r[kStage] = Into<&MatrixValues::stage, D>(Param{k.stage.c_str(), ParamKind::Bool,
                                                            k.caption.c_str(), 1, 0, 0, 0, nullptr,
                                                            nullptr, 0, "GLMatrixEffect"});
            // Defaults grow with the layer: widths 64, 96 and 128, heights 32, 48 and 64. The
            // minimum of 1 keeps the divisions by the cell size in DrawAdjustments defined.
            r[kSizeX] = Into<&MatrixValues::sizeX, D>(
                Param{k.sizeX.c_str(), ParamKind::Long, "Cell width", (L + 1) * 32, 1, 1024, 1,
                      nullptr, nullptr, 26722, k.stage.c_str()});
            r[kSizeY] = Into<&MatrixValues::sizeY, D>(
                Param{k.sizeY.c_str(), ParamKind::Long, "Cell height", (L + 1) * 16, 1, 1024, 1,
                      nullptr, nullptr, 26723, k.stage.c_str()});
            r[kSymbols] = Into<&MatrixValues::symbols, D>(
                Param{k.random.c_str(), ParamKind::Enum, "Symbols to show", 0, 0, 0, 0, nullptr,
                      "Matrix.Symbols", 0, k.stage.c_str(), kSymbolItems});
            r[kStart] = Into<&MatrixValues::start, D>(
                Param{k.start.c_str(), ParamKind::Bool, "Start with empty screen", 1, 0, 0, 0,
                      nullptr, "Matrix.Start", 0, k.stage.c_str()});
            // Integer division: the defaults are 10, 5 and 3.
            r[kTrail] = Into<&MatrixValues::trail, D>(
                Param{k.trail.c_str(), ParamKind::Long, "Max. highlighted symbols", 10 / L, 0, 1024,
                      1, nullptr, "Matrix.Trail", 0, k.stage.c_str()});
            // Defaults of 100, 150 and 200 %, so the layers with larger cells also fall faster.
            r[kSpeed] = Into<&MatrixValues::speed, D>(
                Param{k.speed.c_str(), ParamKind::Long, "Falling speed", (L + 1) * 50, 0, 10000, 1,
                      percent, "Matrix.FallingSpeed", 0, k.stage.c_str()});
            r[kRate] = Into<&MatrixValues::rate, D>(Param{k.rate.c_str(), ParamKind::Long,
                                                          "Change rate", 100, 0, 10000, 1, percent,
                                                          "Matrix.SymbolRate", 0, k.stage.c_str()});
            // Integer division again, giving 100, 50 and 33 %. Negative brightness is within the
            // range too.
            r[kBrightness] = Into<&MatrixValues::brightness, D>(
                Param{k.brightness.c_str(), ParamKind::Long, "Brightness", 100 / L, -1000, 1000, 1,
                      percent, nullptr, 20354, k.stage.c_str()});
            r[kColour] = Into<&MatrixValues::colour, D>(Param{k.color.c_str(), ParamKind::Colour,
                                                              "Color", 0x00FF00, 0, 0, 0, nullptr,
                                                              nullptr, 26083, k.stage.c_str()});
            // Refers to the layer's colour key, where the other rows of the layer refer to its
            // stage key.
            r[kOpacity] = Into<&MatrixValues::opacity, D>(
                Param{k.opacity.c_str(), ParamKind::Long, "Opacity",
                      L == 1   ? 100
                      : L == 2 ? 30
                               : 10,
                      0, 100, 1, percent, nullptr, 26084, k.color.c_str()});
        };
        layer.template operator()<0>();
        layer.template operator()<1>();
        layer.template operator()<2>();
        return rows;
    }();
    return table;
}

// Rounds to nearest with ties to even.
std::uint8_t RoundByte(double v) {
    // Clamping before the cast matters, since converting an out-of-range double to a byte is
    // undefined. Under the default rounding mode 126.5 becomes 126 and 127.5 becomes 128.
    return std::uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

} // namespace

const ObjectClass CMatrixEffect::kClass{.id = 1614,
                                        .setFlags = 0x800000,
                                        .name = "CMatrixEffect",
                                        .kind = {.flags = 0x100A,
                                                 .command = 35217,
                                                 .name = "Matrix",
                                                 .icon = 5,
                                                 .color1 = 0x9F9EF0,
                                                 .order = 110},
                                        .placement = EffectPlacement::Whole};

CMatrixEffect::CMatrixEffect() : CEffectMember(true) {
    InitClass(kClass);
    DeclareEffect(kHead);
    DeclareEffect(LayerTable());
    // Declared looks up rows that the two calls above have registered, so this loop has to come
    // after them. It marks the cell width, cell height and speed of each layer.
    for (std::size_t d = 0; d < 3; ++d)
        for (const LayerRow row : {kSizeX, kSizeY, kSpeed})
            SetConstantOnly(Declared(LayerTable()[d * kLayerRows + row]));
}

CMatrixEffect::~CMatrixEffect() {
    // The reset is needed here just to give the texture back. The call is qualified because a
    // destructor does not dispatch to a derived class anyway.
    if (m_nGlyphTexture != -1)
        CMatrixEffect::ResetWaveformState();
}

void CMatrixEffect::ResetWaveformState() {
    CLightEffect::ResetWaveformState();
    if (m_nGlyphTexture == -1)
        return;
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return;
    // The texture belongs to the GL context, so its deletion is queued as a job on the device
    // instead of being called here. The job carries the texture id in its stride field.
    qc::opengl::QueueItem job;
    job.operation = qc::opengl::kOpDeleteTexture;
    job.stride = m_nGlyphTexture;
    (void)device->PushJob(job);
    // -1 marks the texture as missing and makes the next RenderMatrix build and upload the atlas
    // again.
    m_nGlyphTexture = -1;
}

bool CMatrixEffect::IsAnimatedAt(int time) const {
    // The symbols move with time even when no parameter changes, so being visible is enough to
    // need a new picture for each frame.
    return IsVisible() || CLightEffect::IsAnimatedAt(time);
}

void CMatrixEffect::UpdateColorItemStates() {
    // Passing the head table alone is enough to read the mode. Modes 1 and 2 lock the colour rows
    // of all three layers; modes 0 and 3 open them again.
    const int mode = Evaluate<MatrixValues>({kHead}, CurrentFrame()).mode;
    for (std::size_t d = 0; d < 3; ++d)
        SetRowReadOnly(&LayerTable()[d * kLayerRows + kColour], mode == 1 || mode == 2);
}

void CMatrixEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CLightEffect::FillPropertyGrid(context);
    // Called after the base has filled the grid, so the lock is applied to the finished rows.
    UpdateColorItemStates();
}

bool CMatrixEffect::OnPropertyChanged(CBaseParameter* item) {
    // The base handles the change first and its result is what is returned; the mode is evaluated
    // after that.
    const bool result = CLightEffect::OnPropertyChanged(item);
    if (Is(item, kModeRow))
        UpdateColorItemStates();
    return result;
}

const std::u16string& CMatrixEffect::GlyphSet() {
    // The atlas takes one UTF-16 unit per symbol, so a character that needs a surrogate pair would
    // not work here. GetGlyphGrid uses at most 64 units; the set has 59.
    static const std::u16string set =
        u"ABCDEFGHIJKLMNOPQRTSTUVWXYZ&~\u00A5\u00B5\u00DF\u00D7\u0104\u0166\u0190\u0194\u0195"
        u"\u019C\u019B\u01A2\u01A7\u01B1\u01B2\u0295\u02A0\u03A3\u03A8\u03DE\u03E0\u03EA\u0472"
        u"\u046C\u0466\u03E6\u020E\u00A7\u00BF\u018D";
    return set;
}

int CMatrixEffect::GetGlyphGrid(const std::u16string& glyphs, int* rows, int* columns) {
    // Symbols lie in rows of eight. The 59 of GlyphSet give 59 / 8 + 1 = 8 rows and 8 columns; a
    // set of 5 gives 1 row and 5 columns. The atlas and the v3LenRowCol uniform both take their
    // numbers from here, so the shader's grid matches the texture. Either pointer may be null.
    const int n = int(std::min<std::size_t>(glyphs.size(), 64));
    if (rows)
        *rows = n / 8 + 1;
    if (columns)
        *columns = n >= 8 ? 8 : n;
    return n;
}

std::vector<std::uint8_t> CMatrixEffect::BuildGlyphAtlas(const std::u16string& glyphs, int* rows,
                                                         int* columns) {
    // Returns one grey byte per pixel, bottom row of each cell first. The result is empty when
    // there are no symbols or the main font cannot be made; a missing second font is tolerated.
    int R = 0, C = 0;
    const int n = GetGlyphGrid(glyphs, &R, &C);
    if (rows)
        *rows = R;
    if (columns)
        *columns = C;
    if (n <= 0 || C <= 0)
        return {};
    // The glyph font, and a second one for the characters it lacks (as the system links fonts).
    const auto makeFont = [](text::GlyphEngine& engine, std::u16string_view name) {
        LOGFONTW lf;
        lf.lfHeight = kCell;
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        std::copy(name.begin(), name.end(), lf.lfFaceName);
        if (!engine.CreateFont(lf, text::kGlyphAggGray8))
            return false;
        engine.SetFlipY(true);
        return true;
    };
    text::GlyphEngine primary, fallback;
    if (!makeFont(primary, u"Arial"))
        return {};
    const bool hasFallback = makeFont(fallback, u"DejaVu Sans");
    const int atlasW = C * kCell;
    // For 8 rows and 8 columns this is 512 * 512 = 262144 bytes.
    std::vector<std::uint8_t> atlas(std::size_t(atlasW) * R * kCell, 0);
    std::vector<std::uint8_t> cell(kCell * kCell), data;
    std::vector<std::uint32_t> column(kCell * kCell);
    for (int k = 0; k < n; ++k) {
        // The scanlines below write covered pixels and nothing else, so the previous symbol has to
        // be wiped first.
        std::fill(cell.begin(), cell.end(), 0);
        const unsigned code = unsigned(glyphs[std::size_t(k)]);
        // Glyph index 0 means the font lacks the character. The second font is taken when it does
        // have the character; otherwise the main font draws whatever it uses for a missing one.
        text::GlyphEngine& engine =
            primary.CharGlyphIndex(code) == 0 && hasFallback && fallback.CharGlyphIndex(code) != 0
                ? fallback
                : primary;
        long ascent = 0, descent = 0;
        (void)engine.SizeMetrics(&ascent, &descent);
        // A symbol that cannot be prepared leaves its cell black but still takes up its place, so
        // the positions of the later ones do not shift.
        if (engine.PrepareGlyph(code) && engine.DataType() == text::GlyphDataType::Gray8) {
            data.assign(engine.DataSize(), 0);
            engine.WriteGlyphTo(data.data());
            // Centred as a single line: the advance across, the line box down.
            const double x0 = std::floor((kCell - engine.AdvanceX()) / 2);
            // With an ascent of 50 and a descent of 12, the baseline is at floor((64 - 62) / 2) +
            // 50 = 51.
            const double y0 = std::floor((kCell - double(ascent + descent)) / 2) + ascent;
            text::GlyphGray8Adaptor adaptor(data.data(), data.size(), x0, y0);
            text::GlyphGray8Scanline sl;
            if (adaptor.rewind_scanlines()) {
                sl.reset(adaptor.min_x(), adaptor.max_x());
                while (adaptor.sweep_scanline(sl)) {
                    const int y = sl.y();
                    // A tall or wide glyph can reach past its cell. The rows skipped here and the
                    // columns skipped below would otherwise be written to a wrong pixel or outside
                    // the buffer.
                    if (y < 0 || y >= kCell)
                        continue;
                    auto span = sl.begin();
                    // The span iterator reads the next span's header when it moves: it is moved
                    // only while a span follows (past the last it would read beyond the glyph).
                    for (unsigned s = sl.num_spans(); s > 0; --s) {
                        if (s != sl.num_spans())
                            ++span;
                        // A negative length marks a solid span of that many pixels, with a single
                        // cover byte stored for the whole run.
                        const int len = span->len < 0 ? -span->len : span->len;
                        for (int i = 0; i < len; ++i) {
                            const int x = span->x + i;
                            if (x < 0 || x >= kCell)
                                continue;
                            // A solid span repeats its one cover.
                            const std::uint8_t c =
                                span->len < 0 ? span->covers[0] : span->covers[i];
                            // Bottom row first, as textures are read.
                            cell[std::size_t(kCell - 1 - y) * kCell + x] = c;
                        }
                    }
                }
            }
        }
        // A soft glow: the mean of the 12 × 12 box average (borders replicated) and the glyph.
        const auto at = [&](int x, int y) {
            return cell[std::size_t(std::clamp(y, 0, kCell - 1)) * kCell +
                        std::size_t(std::clamp(x, 0, kCell - 1))];
        };
        // Symbol 10 goes to column 2 of row 1, so its cell starts at x = 128, y = 64.
        const int cx = (k % 8) * kCell, cy = (k / 8) * kCell;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                // The window runs from -6 to 5, which is 144 samples. It reads the cell and writes
                // the atlas, so the glow neither feeds on itself nor takes in the neighbouring
                // symbols. For a full pixel at a straight edge with half the window covered, the
                // mean is 127.5, rounded to 128, and the result (128 + 255) / 2 = 191.5 is stored
                // as 192.
                unsigned sum = 0;
                for (int dy = -6; dy < 6; ++dy)
                    for (int dx = -6; dx < 6; ++dx)
                        sum += at(x + dx, y + dy);
                const double blurred = std::nearbyint(sum / 144.0);
                atlas[std::size_t(cy + y) * atlasW + std::size_t(cx + x)] =
                    RoundByte((blurred + cell[std::size_t(y) * kCell + x]) / 2.0);
            }
    }
    return atlas;
}

std::int32_t CMatrixEffect::RenderMatrix(qc::opengl::QueueItem* job,
                                         qc::opengl::openglFrameBuffer* /*W*/) {
    // Runs as the pass's callback, where GL calls can be made. Returns 0 when the quad was drawn,
    // 20 without a device or program, and 26 when the atlas came out empty.
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return 20;
    const qc::opengl::ShaderEntry* entry = job ? job->shaderEntry : nullptr;
    if (!entry)
        return 20;
    // The atlas is made on the first draw and kept for later frames, since rasterising and
    // blurring the symbols on the CPU is slow.
    if (m_nGlyphTexture == -1) {
        int rows = 0, columns = 0;
        const std::vector<std::uint8_t> atlas = BuildGlyphAtlas(GlyphSet(), &rows, &columns);
        if (atlas.empty())
            return 26;
        GLuint texture = 0;
        // The symbols use unit 2. Unit 0 is made active again afterwards, so that later texture
        // calls do not act on this one by mistake.
        glActiveTexture(GL_TEXTURE2);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The atlas rows follow each other without padding. The alignment is put back to GL's
        // default of 4 after the upload, because it is global state that other uploads share.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // One coverage byte a texel, read from the first component.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, columns * kCell, rows * kCell, 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, atlas.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glActiveTexture(GL_TEXTURE0);
        m_nGlyphTexture = std::int32_t(texture);
    } else {
        // Bound anew for each frame, as the binding of unit 2 may have changed since the last
        // draw.
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, GLuint(m_nGlyphTexture));
        glActiveTexture(GL_TEXTURE0);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    // Must come before the uniforms are set: glUniform3fv acts on the program in use.
    glUseProgram(entry->program);
    const LayerUniforms& u = m_LayerUniforms;
    const std::pair<const char*, const float*> arrays[] = {{"v3CellsTime", u.cellsTime.data()},
                                                           {"v3FallHighl", u.fallHighl.data()},
                                                           {"v3SpChOp", u.spChOp.data()},
                                                           {"v3Color", u.color.data()},
                                                           {"v3Runes", u.runes.data()}};
    // Each array holds nine floats, one vector of three per layer, hence the count of 3. GL
    // ignores a name the program does not have, because its location is -1.
    for (const auto& [name, values] : arrays)
        glUniform3fv(glGetUniformLocation(entry->program, name), 3, values);
    device->DrawQuad(entry);
    return 0;
}

void CMatrixEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    // Each way out without a picture, here and below, releases the own image so that no result of
    // an earlier frame stays behind.
    if (!DeviceAvailable()) {
        own.Release();
        return;
    }
    const MatrixValues values = Evaluate<MatrixValues>({kHead, LayerTable()}, CurrentFrame());
    const int mode = values.mode;
    const PreparedPicture& in = IncomingPicture();
    // The sizes are fixed-point numbers with 12 fractional bits: 1920 is held as 7864320, and the
    // shift drops the fraction.
    const int W = int(in.Width >> 12), H = int(in.Height >> 12);
    if (W <= 0 || H <= 0) {
        own.Release();
        return;
    }
    const bool luma = mode == 3;
    // Used when there is no project or its frame rate is not positive, which also keeps the
    // division below away from zero.
    double rate = 25;
    if (const IProject* project = GetProject(); project && project->GetFrameRate() > 0)
        rate = project->GetFrameRate();
    // Seconds since frame 0: frame 50 at 25 frames per second gives 50 * 1000 / 25 * 0.001 = 2.
    const float t = float(CurrentFrame() * 1000 / rate) * 0.001f;
    LayerUniforms& u = m_LayerUniforms;
    // A layer that is switched off is still packed, with opacity 0, because the arrays have a
    // fixed place for each of the three. A 1920 pixel wide picture with 64 pixel cells gets 30
    // columns. The second value of fallHighl is 12 for each 32 pixels of cell height but at least
    // 12, so a height of 64 gives 24.
    for (int i = 0; i < 3; ++i) {
        const double C = values.sizeX[i], R = values.sizeY[i];
        const double speed = values.speed[i];
        // Red is in the lowest byte, then green, then blue: 0x00FF00 becomes (0, 1, 0).
        const std::uint32_t colour = values.colour[i];
        // Layer i fills places 3i to 3i + 2, the layout RenderMatrix uploads.
        const auto set = [i](std::array<float, 9>& a, double x, double y, double z) {
            a[i * 3] = float(x);
            a[i * 3 + 1] = float(y);
            a[i * 3 + 2] = float(z);
        };
        set(u.runes, values.symbols[i], C, C * R);
        set(u.cellsTime, C > 0 ? W / C : W, R > 0 ? H / R : H, t);
        set(u.fallHighl, values.trail[i], std::max(12.0, R * 0.03125 * 12),
            values.brightness[i] * 0.01 * 0.4);
        set(u.spChOp, speed * 0.01, values.rate[i] * 0.005,
            values.stage[i] ? values.opacity[i] * 0.01 : 0.0);
        set(u.color, (colour & 0xFF) * (1.0 / 255), ((colour >> 8) & 0xFF) * (1.0 / 255),
            ((colour >> 16) & 0xFF) * (1.0 / 255));
        // Starts at 1 and sinks with time: at a speed of 100 % it is 1 - 1 * 2 * 0.6 = -0.2 after
        // two seconds. The current speed is multiplied by the whole elapsed time, so a change of
        // speed moves the value at once. Without the empty start, -100 puts it far below that from
        // the first frame.
        u.start[std::size_t(i)] = values.start[i] ? float(1 - (speed * 0.01) * t * 0.6) : -100.0f;
    }
    int rows = 0, columns = 0;
    const int n = GetGlyphGrid(GlyphSet(), &rows, &columns);
    qc::effects::ShaderPass pass =
        MakePass(luma ? 1080 : 1079, luma ? "GL_SHADER_MATRIX_LUMA" : "GL_SHADER_MATRIX",
                 luma ? &m_strShaderLuma : &m_strShader, float(KernelContext().opacity));
    // The first five names are arrays of three vectors, while an entry here holds one. They are
    // listed with zeros and get their real values in RenderMatrix.
    pass.vectors = {{"v3CellsTime", 0, 0, 0},
                    {"v3FallHighl", 0, 0, 0},
                    {"v3SpChOp", 0, 0, 0},
                    {"v3Color", 0, 0, 0},
                    {"v3Runes", 0, 0, 0},
                    {"v3Start", u.start[0], u.start[1], u.start[2]},
                    {"v3LenRowCol", float(n), float(columns), float(rows)}};
    // The luma program is picked by mode 3 alone and gets no v3Modes. For the other modes exactly
    // one component is 1: mode 1 gives (0, 1, 0).
    if (!luma)
        pass.vectors.push_back(
            {"v3Modes", mode == 0 ? 1.0f : 0.0f, mode == 1 ? 1.0f : 0.0f, mode == 2 ? 1.0f : 0.0f});
    // Captures the effect itself, because RenderMatrix reads m_LayerUniforms and the texture id
    // from it.
    pass.callback = [this](qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb) {
        return RenderMatrix(job, fb);
    };
    const std::int32_t r = RunPass(pass, source, own, W, H);
    if (r != 0) {
        QC_LOG_ERROR("GLMatrix fail, result:%d", r);
        own.Release();
        return;
    }
    // Taken over after a successful pass, so the result is marked opaque exactly when the source
    // picture is.
    own.SetOpaque(source.IsOpaque());
}
