// The starter templates beside the program: effects, transitions, titles and backgrounds, each a
// small template project written from code with fixed node and scene ids (a new build holds the
// same catalogue), named from the string table ("StarterTemplates" of the English language file),
// and each with its gallery picture rendered by the scene renderer from the saved project itself.
#include "StarterSet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/kinds/ProgramKinds.h"
#include "base/langstrings/ProgramStringSource.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "model/project/TransitionsPool.h"
#include "objects/image/ImageObject.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/text/AdvTextObject.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/resize/ImageResize.h"
#include "platform/imagekit/ImageKit.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"
#include "StripeWorkers.h"
#include "ToolFiles.h"

namespace qc::catalogue {

namespace {

namespace fs = std::filesystem;

// Object and effect classes the set uses.
constexpr int kRectangle = 11, kEllipse = 12, kImage = 31;
constexpr int kText = kClassRichText;
enum Effect : int {
    kContrast = 1101,
    kBcg = 1102,
    kHsv = 1104,
    kGrayscale = 1107,
    kPosterize = 1110,
    kTemperature = 1112,
    kSepia = 1119,
    kDuotone = 1129,
    kGaussianBlur = 1201,
    kSharpen = 1203,
    kPixelize = 1204,
    kNoise = 1205,
    kEmboss = 1207,
    kOilPaint = 1213,
    kShift = 1303,
    kRotate = 1304,
    kZoom = 1306,
    kMirror = 1307,
    kFadeIn = 1400,
    kFadeOut = 1401,
    kChess = 1500,
    kWipe = 1501,
    kPush = 1502,
    kMosaic = 1503,
    kSwing = 1504,
    kPageTurn = 1505,
    kDiffuse = 1506,
    kDissolve = 1507,
    kAgingTv = 1603,
    kGlitch = 1609,
    kScrollText = 4003,
};

constexpr int kWidth = 1280, kHeight = 720, kFrames = 100, kTransitionFrames = 25;
// The gallery picture: the size the program's own preview tool makes.
constexpr int kPictureWidth = 168, kPictureHeight = 96;
// The picture effect templates carry (an image of the scene "sample" drawn here first).
constexpr int kSampleWidth = 640, kSampleHeight = 360;

// Colours as 0x00BBGGRR.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

// A parameter's stored value at the effect's start and at its end.
struct Value {
    const char* key;
    double first, last;
};
constexpr Value Fixed(const char* key, double v) {
    return {key, v, v};
}
// An effect and the values of its parameters.
struct Fx {
    int classId;
    int start = 0, duration = 0; // 0: the object's length
    int creating = 0, removing = 0;
    std::vector<Value> values = {};
};

// One shape or text of a scene: class, rectangle, colours (second colour -1: solid), gradient
// kind (0 along the rectangle's height, 2 radial) and its effects.
struct Shape {
    int classId;
    CRectD rect;
    std::uint32_t color = 0, color2 = 0;
    bool gradient = false;
    int gradientType = 0;
    std::vector<Fx> effects = {};
    // Texts: the string-table key of the text, its height and colour (0xAARRGGBB), a band colour
    // (-1: none).
    const char* textKey = nullptr;
    int textHeight = 0;
    std::int64_t band = -1;
    int start = 0, duration = kFrames;
    int alpha = 255; // of a shape's fill
};

enum class Folder { Effects, Transitions, Titles, Backgrounds };

struct Starter {
    const char* node;
    const char* key; // "StarterTemplates.<key>": the name
    const char* uid;
    Folder folder;
    int type;    // the scene's template type
    int classId; // the catalogue's class: the effect for effect templates, else the object's
    bool transition = false, duration = false, preset = false;
    std::vector<Shape> shapes = {};
    bool onSample = false; // the first object is the sample picture
    int pictureFrame = kFrames / 2;
};

// The texts of the set: the program's English string table.
class Texts {
public:
    std::string operator()(const std::string& key) {
        std::string text;
        if (!m_Source.GetKeyString("StarterTemplates." + key, text) || text.empty()) {
            std::fprintf(stderr, "qctemplates: no text StarterTemplates.%s\n", key.c_str());
            m_Missing = true;
        }
        return text;
    }
    bool Missing() const { return m_Missing; }

private:
    base::CProgramStringSource m_Source;
    bool m_Missing = false;
};

// A parameter's stored values: key-framed numbers get them at their two ends, choices and
// switches the first as their value.
bool SetValue(CBaseObject& o, const Value& v) {
    CBaseParameter* p = o.FindParameter(v.key);
    if (!p) {
        std::fprintf(stderr, "qctemplates: %s has no parameter %s\n", o.GetRuntimeClassName(), v.key);
        return false;
    }
    if (auto* number = dynamic_cast<CParameterComplexLong*>(p))
        number->SetStartEndKeyValues(std::int32_t(v.first), std::int32_t(v.last));
    else if (auto* real = dynamic_cast<CParameterComplexDouble*>(p))
        real->SetStartEndKeyValues(v.first, v.last);
    else if (auto* colour = dynamic_cast<CParameterComplexColor*>(p))
        colour->SetStartEndValues(std::uint32_t(v.first), std::uint32_t(v.last));
    else
        p->SetKeyValue(0, std::int32_t(v.first));
    // Two different ends change smoothly between them.
    if (v.first != v.last)
        p->SetChangingMode(3, false);
    return true;
}

std::vector<CBaseObject*> EffectsOf(CBaseObject& o) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* c : o.GetChildren().GetObjects())
        if (c && c->HasKindFlag(kObjEffect))
            out.push_back(c);
    return out;
}

// The scene's objects that are not effects, in order.
std::vector<CBaseObject*> Objects(CObjectsContainer& c) {
    std::vector<CBaseObject*> out;
    for (int i = 0; i < c.GetSize(); ++i)
        if (CBaseObject* o = c.GetObjectAt(i); o && !o->HasKindFlag(kObjEffect))
            out.push_back(o);
    return out;
}

void Fill(CBaseShapeObject& shape, const Shape& s) {
    ShapeSettings& settings = shape.GetShapeSettings();
    settings.Transparency = 1; // no pen
    settings.FillBackground = s.gradient ? kBrushGradient : kBrushSolid;
    settings.BackgroundColor = s.color;
    settings.BackgroundColor2 = s.color2;
    settings.BackgroundAlfa = settings.BackgroundAlfa2 = s.alpha;
    shape.GetAlphaStops() = {{0, GrayToPixel32(s.alpha), 1}, {10000, GrayToPixel32(s.alpha), 2}};
    settings.GradientType = s.gradientType;
    if (s.gradient && s.gradientType == 0) {
        // From the top edge down.
        settings.RelativeOffsetX1 = 0.5, settings.RelativeOffsetY1 = 0;
        settings.RelativeOffsetX2 = 0.5, settings.RelativeOffsetY2 = 1;
    }
    shape.GetColorStops() = {{0, s.color | 0xFF000000u, 1}, {10000, s.color2 | 0xFF000000u, 2}};
}

bool SetText(CAdvTextObject& t, const std::u16string& text, const Shape& s) {
    LOGFONTW font{};
    font.lfHeight = -s.textHeight;
    font.lfWeight = 700;
    font.lfCharSet = 1;
    font.lfQuality = 4;
    richtext::CopyFaceName(u"Liberation Sans", font);
    t.SetFont(font, -2, false);
    t.CEditContainer::SetTextColor(s.color | 0xFF000000u, -1, false);
    for (char16_t c : text)
        t.InsertCharWithCurrentStyle(c, -1, -1, false);
    if (s.band >= 0) {
        t.SetFillBackground(1);
        if (CBaseParameter* p = t.FindParameter("TextBgColor"))
            p->SetKeyValue(0, std::uint32_t(s.band));
    }
    return true;
}

std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra)
            cp = c & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i)
            cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

TemplateProjectSpec SceneOf(const Starter& item) {
    TemplateProjectSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.frameRate = 25;
    s.sceneUid = item.uid;
    s.templateType = item.type;
    for (std::size_t i = 0; i < item.shapes.size(); ++i) {
        const Shape& shape = item.shapes[i];
        TemplateObjectSpec o;
        o.classId = i == 0 && item.onSample ? kImage : shape.classId;
        o.rect = shape.rect;
        o.start = shape.start;
        o.duration = shape.duration;
        for (const Fx& fx : shape.effects)
            o.effects.push_back({fx.classId, fx.start, fx.duration, fx.creating, fx.removing});
        s.objects.push_back(std::move(o));
    }
    return s;
}

// Gives the built scene its colours, texts, the sample picture and the effects' values.
bool Dress(const Starter& item, project::CProject& project, CObjectsContainer& c,
           const std::string& sample, Texts& texts) {
    const std::vector<CBaseObject*> objects = Objects(c);
    if (objects.size() != item.shapes.size())
        return false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Shape& s = item.shapes[i];
        CBaseObject& o = *objects[i];
        if (i == 0 && item.onSample) {
            auto* image = dynamic_cast<CImageObject*>(&o);
            CResourceLibrary* library =
                project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
            ResourceObjectRef picture = library ? library->GetOrAddImage(sample) : ResourceObjectRef();
            if (!image || !picture || !image->SetResource(0, ResourceRef(picture.Get())))
                return false;
        } else if (auto* shape = dynamic_cast<CBaseShapeObject*>(&o)) {
            Fill(*shape, s);
        } else if (auto* text = dynamic_cast<CAdvTextObject*>(&o)) {
            if (!s.textKey || !SetText(*text, Utf16(texts(s.textKey)), s))
                return false;
        }
        const std::vector<CBaseObject*> effects = EffectsOf(o);
        if (effects.size() != s.effects.size())
            return false;
        for (std::size_t k = 0; k < effects.size(); ++k)
            for (const Value& v : s.effects[k].values)
                if (!SetValue(*effects[k], v))
                    return false;
    }
    return true;
}

// The frame of the container drawn by the scene renderer at the set's frame size, then scaled.
bool RenderFrame(CObjectsContainer& c, int frame, int width, int height,
                 std::vector<std::uint8_t>& out) {
    CBufferedImage target;
    if (!target.Create(kWidth, kHeight, 32, true))
        return false;
    const int mode = c.GetContainerMode();
    c.SetContainerMode(2);
    c.SetCurrentTime(frame, false);
    c.PrepareObjects(&target, 1.0, -1, true, false, false, true, true);
    c.SetContainerMode(mode);
    const int w = target.Width(), h = target.Height();
    std::vector<std::uint8_t> full(std::size_t(w) * std::size_t(h) * 4);
    if (target.CopyRowsTo(full.data(), w * 4, false) < 0)
        return false;
    out.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    pixel::ResizeSpecRecord record{};
    const bool ok = pixel::ResizeImage(&record, full.data(), w * 4, {w, h}, out.data(), width * 4,
                                       {width, height}, pixel::kInterSuper);
    pixel::FreeResizeSpec(&record);
    return ok;
}

// Straight-alpha pixels laid over a backdrop of the same size (the backdrop keeps its alpha).
void Over(std::vector<std::uint8_t>& top, const std::vector<std::uint8_t>& backdrop) {
    for (std::size_t i = 0; i + 3 < top.size() && i + 3 < backdrop.size(); i += 4) {
        const int a = top[i + 3];
        for (int k = 0; k < 3; ++k)
            top[i + k] = std::uint8_t((top[i + k] * a + backdrop[i + k] * (255 - a) + 127) / 255);
        top[i + 3] = 255;
    }
}

bool WriteJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
               const std::string& path) {
    std::vector<std::uint8_t> jpeg;
    return imgkit::EncodeJpeg(pixels.data(), width, height, std::ptrdiff_t(width) * 4, 90, jpeg) &&
           qctools::WriteToolOutput("qctemplates", path, jpeg);
}

project::ProjectRef OpenSaved(const std::string& path) {
    project::ProjectRef opened = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!opened->OpenProject(path, &complete, context) || opened->GetScenes().empty())
        return {};
    return opened;
}

CObjectsContainer* FirstContainer(project::CProject& p) {
    auto* scene = dynamic_cast<project::CScene*>(p.GetScene(0).Get());
    return scene ? scene->GetContainer() : nullptr;
}

// The landscape the effect templates carry: a sky, a sun, hills and a lake, drawn by the scene
// renderer and written as a JPEG.
std::vector<Shape> Landscape() {
    return {
        {kRectangle, {0, 0, kWidth, kHeight}, Rgb(40, 70, 160), Rgb(250, 170, 90), true},
        {kEllipse, {760, 150, 1000, 390}, Rgb(255, 240, 150), Rgb(255, 170, 60), true, 2},
        {kEllipse, {-300, 400, 800, 1100}, Rgb(40, 110, 50), Rgb(20, 60, 30), true},
        {kEllipse, {450, 460, 1600, 1150}, Rgb(70, 140, 60), Rgb(30, 80, 30), true},
        {kRectangle, {0, 610, kWidth, kHeight}, Rgb(60, 120, 190), Rgb(20, 50, 110), true},
        {kEllipse, {150, 180, 330, 250}, Rgb(255, 255, 255), Rgb(230, 230, 240), true},
        {kEllipse, {240, 160, 460, 240}, Rgb(255, 255, 255), Rgb(220, 225, 240), true},
    };
}

bool WriteSample(const std::string& path, Texts& texts) {
    std::vector<std::uint8_t> pixels;
    Starter sample{"", "", "starter-sample", Folder::Effects, kTemplateTypeEffect, kRectangle};
    sample.shapes = Landscape();
    project::ProjectRef project = BuildTemplateProject(SceneOf(sample));
    CObjectsContainer* c = project ? FirstContainer(*project) : nullptr;
    return c && Dress(sample, *project, *c, {}, texts) &&
           RenderFrame(*c, 0, kSampleWidth, kSampleHeight, pixels) &&
           WriteJpeg(pixels, kSampleWidth, kSampleHeight, path);
}

std::vector<Starter> StarterSet() {
    std::vector<Starter> set;
    const CRectD whole{0, 0, kWidth, kHeight};
    auto card = [&](std::vector<Fx> fx) {
        return std::vector<Shape>{{kImage, whole, 0, 0, false, 0, std::move(fx)}};
    };
    auto effect = [&](const char* node, const char* key, const char* uid, std::vector<Fx> fx,
                      bool transition, int frame = kFrames / 2) {
        Starter s{node, key, uid, Folder::Effects, kTemplateTypeEffect, fx.front().classId,
                  transition, false, false, card(fx), true, frame};
        set.push_back(std::move(s));
    };
    // Effect templates: the sample picture carrying the effects a drop gives its target.
    effect("QC-STARTER-WIPE-IN", "WipeIn", "starter-wipe-in",
           {{kWipe, 0, 25, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 1201)}}}, true, 12);
    effect("QC-STARTER-FADE-IN", "FadeIn", "starter-fade-in", {{kFadeIn, 0, 25}}, false, 12);
    effect("QC-STARTER-FADE-OUT", "FadeOut", "starter-fade-out", {{kFadeOut, 75, 25, 1, 1}}, false, 88);
    effect("QC-STARTER-BLUR", "SoftFocus", "starter-blur", {{kGaussianBlur}}, false);
    effect("QC-STARTER-SHARPEN", "Sharpen", "starter-sharpen", {{kSharpen}}, false);
    effect("QC-STARTER-PIXELATE", "Pixelate", "starter-pixelate", {{kPixelize}}, false);
    effect("QC-STARTER-GRAIN", "FilmGrain", "starter-grain", {{kNoise}}, false);
    effect("QC-STARTER-EMBOSS", "Emboss", "starter-emboss", {{kEmboss}}, false);
    effect("QC-STARTER-OIL", "OilPaint", "starter-oil", {{kOilPaint}}, false);
    effect("QC-STARTER-WARM", "Warm", "starter-warm", {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", 120)}}},
           false);
    effect("QC-STARTER-COOL", "Cool", "starter-cool", {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", -120)}}},
           false);
    effect("QC-STARTER-DUOTONE", "Duotone", "starter-duotone",
           {{kDuotone, 0, 0, 0, 0,
             {Fixed("DualtoneColorFrom", Rgb(40, 20, 90)), Fixed("DualtoneColorTo", Rgb(255, 210, 120))}}},
           false);
    effect("QC-STARTER-OLD-TV", "OldTelevision", "starter-old-tv", {{kAgingTv}}, false);
    effect("QC-STARTER-GLITCH", "Glitch", "starter-glitch", {{kGlitch}}, false);
    effect("QC-STARTER-MIRROR", "Mirror", "starter-mirror", {{kMirror}}, false);
    effect("QC-STARTER-SEPIA", "Sepia", "starter-sepia", {{kSepia}}, false);
    effect("QC-STARTER-GRAYSCALE", "BlackAndWhite", "starter-grayscale", {{kGrayscale}}, false);
    // The object preset of the wipe (for wipes already in a project).
    set.push_back({"QC-STARTER-PRESET-WIPE", "SoftWipe", "starter-preset-wipe", Folder::Effects,
                   kTemplateTypePreset, kWipe, false, false, true,
                   card({{kWipe, 0, kFrames, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 1201)}}}),
                   true, kFrames / 2});

    // Transitions: the first object is the side that enters, the second the side that leaves.
    // The entering clip is drawn over the leaving one, so most transitions reveal it over a clip
    // that stays whole and goes only at the very end; pushes move both, each from its own side.
    auto transition = [&](const char* node, const char* key, const char* uid, Fx in, Fx out) {
        Starter s{node, key, uid, Folder::Transitions, kTemplateTypeTransition, -1, true, false,
                  false};
        if (in.duration == 0)
            in.duration = kTransitionFrames;
        if (out.duration == 0)
            out.duration = kTransitionFrames;
        s.shapes = {{kRectangle, whole, Rgb(40, 90, 200), Rgb(120, 200, 250), true, 0, {in}, nullptr,
                     0, -1, 0, kTransitionFrames},
                    {kRectangle, whole, Rgb(230, 120, 40), Rgb(250, 200, 110), true, 0, {out},
                     nullptr, 0, -1, 0, kTransitionFrames}};
        s.pictureFrame = kTransitionFrames / 2;
        set.push_back(std::move(s));
    };
    // The leaving side of a transition drawn over it: gone in the last two frames.
    const Fx underneath{kFadeOut, kTransitionFrames - 2, 2};
    auto over = [&](const char* node, const char* key, const char* uid, Fx in) {
        transition(node, key, uid, std::move(in), underneath);
    };
    transition("QC-STARTER-CROSS-PUSH", "PushLeft", "starter-cross-push",
               {kPush, 0, 0, 0, 0,
                {Fixed("ModeType", 1), Fixed("ModeSide", 2201), Fixed("GradientLength", 0)}},
               {kPush, 0, 0, 0, 0,
                {Fixed("ModeType", 1), Fixed("ModeSide", 2200), Fixed("GradientLength", 0)}});
    transition("QC-STARTER-PUSH-UP", "PushUp", "starter-push-up",
               {kPush, 0, 0, 0, 0,
                {Fixed("ModeType", 1), Fixed("ModeSide", 2203), Fixed("GradientLength", 0)}},
               {kPush, 0, 0, 0, 0,
                {Fixed("ModeType", 1), Fixed("ModeSide", 2202), Fixed("GradientLength", 0)}});
    over("QC-STARTER-DOORS", "Doors", "starter-doors",
         {kPush, 0, 0, 0, 0, {Fixed("ModeType", 0), Fixed("ModeDoor", 2103)}});
    over("QC-STARTER-SLIDE", "SlideIn", "starter-slide",
         {kShift, 0, 0, 0, 0,
          {Fixed("CoordinatesType", 0), {"RLevelsX", 10000, 0}, Fixed("RLevelsY", 0)}});
    over("QC-STARTER-WIPE", "Wipe", "starter-wipe",
         {kWipe, 0, 0, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 1201)}});
    over("QC-STARTER-CIRCLE-WIPE", "CircleWipe", "starter-circle-wipe",
         {kWipe, 0, 0, 0, 0, {Fixed("ModeType", 2), Fixed("ModeCenter", 1305)}});
    over("QC-STARTER-CLOCK-WIPE", "ClockWipe", "starter-clock-wipe",
         {kWipe, 0, 0, 0, 0, {Fixed("ModeType", 6), Fixed("ModeClock", 5)}});
    over("QC-STARTER-CHECKER", "Checkerboard", "starter-checker", {kChess});
    over("QC-STARTER-MOSAIC", "Mosaic", "starter-mosaic", {kMosaic});
    over("QC-STARTER-DISSOLVE", "Dissolve", "starter-dissolve", {kDissolve});
    over("QC-STARTER-DIFFUSE", "Diffuse", "starter-diffuse", {kDiffuse});
    over("QC-STARTER-CROSS-FADE", "CrossFade", "starter-cross-fade", {kFadeIn});
    over("QC-STARTER-ZOOM", "ZoomIn", "starter-zoom", {kZoom, 0, 0, 0, 0, {{"Levels", 0, 100}}});
    over("QC-STARTER-SPIN", "Spin", "starter-spin", {kRotate, 0, 0, 0, 0, {{"Angles", -90, 0}}});
    over("QC-STARTER-SWING", "Swing", "starter-swing", {kSwing});
    over("QC-STARTER-PAGE-TURN", "PageTurn", "starter-page-turn", {kPageTurn});

    // Titles and lower thirds: text objects with their animation.
    auto title = [&](const char* node, const char* key, const char* uid, const char* text,
                     CRectD rect, int height, std::vector<Fx> fx, std::int64_t band,
                     std::uint32_t color = Rgb(255, 255, 255)) {
        Starter s{node, key, uid, Folder::Titles, kTemplateTypeEffect, kText, false, false, false};
        Shape shape{kText, rect, color, 0, false, 0, std::move(fx), text, height, band};
        s.shapes = {shape};
        s.pictureFrame = 40;
        set.push_back(std::move(s));
    };
    title("QC-STARTER-TITLE", "Title", "starter-title", "TitleText", {240, 260, 1040, 460}, 120,
          {{kFadeIn, 0, 25}, {kFadeOut, 75, 25, 1, 1}}, -1);
    title("QC-STARTER-SLIDE-TITLE", "SlidingTitle", "starter-slide-title", "SlidingTitleText",
          {160, 280, 1120, 440}, 96, {{kShift, 0, 25}}, -1);
    title("QC-STARTER-ZOOM-TITLE", "ZoomingTitle", "starter-zoom-title", "ZoomingTitleText",
          {240, 260, 1040, 460}, 110, {{kZoom, 0, 25}}, -1);
    title("QC-STARTER-WIPE-TITLE", "WipingTitle", "starter-wipe-title", "WipingTitleText",
          {200, 270, 1080, 450}, 100, {{kWipe, 0, 25}}, -1);
    title("QC-STARTER-LOWER-THIRD", "LowerThird", "starter-lower-third", "LowerThirdText",
          {80, 540, 720, 640}, 56, {{kFadeIn, 0, 15}, {kFadeOut, 85, 15, 1, 1}}, Rgb(20, 50, 130));
    title("QC-STARTER-LOWER-THIRD-PUSH", "LowerThirdPush", "starter-lower-third-push",
          "LowerThirdPushText", {80, 560, 640, 640}, 48,
          {{kPush, 0, 15, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 2201)}}}, Rgb(32, 32, 32));
    title("QC-STARTER-CAPTION", "Caption", "starter-caption", "CaptionText", {320, 600, 960, 680},
          44, {{kFadeIn, 0, 10}}, Rgb(0, 0, 0));
    title("QC-STARTER-CREDITS", "RollingCredits", "starter-credits", "RollingCreditsText",
          {320, 80, 960, 640}, 64, {{kScrollText}}, -1);
    title("QC-STARTER-CHAPTER", "Chapter", "starter-chapter", "ChapterText", {200, 300, 1080, 420},
          80, {{kFadeIn, 0, 20}, {kFadeOut, 80, 20, 1, 1}}, -1, Rgb(255, 220, 120));

    // Backgrounds and intros: scenes of several objects added where they are dropped.
    auto background = [&](const char* node, const char* key, const char* uid,
                          std::vector<Shape> shapes, int frame = 60) {
        Starter s{node, key, uid, Folder::Backgrounds, kTemplateTypeEffect, kRectangle, false,
                  false, false, std::move(shapes), false, frame};
        set.push_back(std::move(s));
    };
    std::vector<Shape> sunrise = Landscape();
    sunrise.front().effects = {{kFadeIn, 0, 25}};
    background("QC-STARTER-BG-SUNRISE", "Sunrise", "starter-bg-sunrise", sunrise);
    background("QC-STARTER-BG-OCEAN", "Ocean", "starter-bg-ocean",
               {{kRectangle, whole, Rgb(120, 190, 240), Rgb(230, 240, 250), true},
                {kRectangle, {0, 380, kWidth, kHeight}, Rgb(20, 110, 170), Rgb(10, 40, 90), true},
                {kEllipse, {-100, 560, 700, 760}, Rgb(40, 140, 190), Rgb(20, 80, 140), true},
                {kEllipse, {500, 600, 1400, 800}, Rgb(30, 120, 180), Rgb(15, 60, 120), true}});
    background("QC-STARTER-BG-NIGHT", "NightSky", "starter-bg-night",
               {{kRectangle, whole, Rgb(10, 10, 40), Rgb(40, 30, 90), true, 0, {{kNoise}}},
                {kEllipse, {900, 90, 1060, 250}, Rgb(250, 250, 230), Rgb(200, 200, 190), true, 2},
                {kEllipse, {-200, 560, 1500, 1000}, Rgb(20, 20, 30), Rgb(5, 5, 10), true}});
    background("QC-STARTER-BG-STUDIO", "Studio", "starter-bg-studio",
               {{kRectangle, whole, Rgb(90, 90, 100), Rgb(20, 20, 25), true},
                {kEllipse, {240, 60, 1040, 660}, Rgb(200, 200, 210), Rgb(60, 60, 70), true, 2,
                 {{kGaussianBlur}}}});
    std::vector<Shape> zoomIntro = {
        {kRectangle, whole, Rgb(60, 20, 110), Rgb(230, 90, 150), true},
        {kEllipse, {440, 160, 840, 560}, Rgb(255, 200, 240), Rgb(150, 40, 120), true, 2,
         {{kZoom, 0, 50}}},
        {kText, {240, 560, 1040, 680}, Rgb(255, 255, 255), 0, false, 0, {{kFadeIn, 20, 25}},
         "ZoomIntroText", 64}};
    background("QC-STARTER-INTRO-ZOOM", "ZoomIntro", "starter-intro-zoom", zoomIntro);
    std::vector<Shape> wipeIntro = {
        {kRectangle, whole, Rgb(15, 15, 20), Rgb(70, 70, 80), true},
        {kRectangle, {0, 300, kWidth, 420}, Rgb(230, 180, 40), Rgb(250, 220, 120), true, 0,
         {{kWipe, 0, 25}}},
        {kText, {200, 300, 1080, 420}, Rgb(20, 20, 20), 0, false, 0, {{kFadeIn, 25, 20}},
         "WipeIntroText", 80}};
    background("QC-STARTER-INTRO-WIPE", "WipeIntro", "starter-intro-wipe", wipeIntro);
    return set;
}

const char* FolderName(Folder f) {
    switch (f) {
    case Folder::Effects:
        return "Effects";
    case Folder::Transitions:
        return "Transitions";
    case Folder::Titles:
        return "Titles";
    case Folder::Backgrounds:
        return "Backgrounds";
    }
    return "Effects";
}

// The template's picture: a frame of the saved project, or for a transition the middle of its
// overlap between two clips (the sample picture leaving, a card entering), titles over the
// sample picture darkened.
bool RenderPicture(const Starter& item, const std::string& path, const std::string& sample,
                   const std::string& out, Texts& texts) {
    std::vector<std::uint8_t> pixels;
    if (item.type == kTemplateTypeTransition) {
        Starter clips{"", "", "starter-preview", Folder::Transitions, kTemplateTypeEffect,
                      kImage};
        clips.onSample = true;
        clips.shapes = {{kImage, {0, 0, kWidth, kHeight}, 0, 0, false, 0, {}, nullptr, 0, -1, 0, 50},
                        {kRectangle, {0, 0, kWidth, kHeight}, Rgb(120, 40, 140), Rgb(240, 150, 60),
                         true, 0, {}, nullptr, 0, -1, 25, 50}};
        project::ProjectRef preview = BuildTemplateProject(SceneOf(clips));
        CObjectsContainer* c = preview ? FirstContainer(*preview) : nullptr;
        if (!c || !Dress(clips, *preview, *c, sample, texts))
            return false;
        const std::vector<CBaseObject*> objects = Objects(*c);
        objects[0]->SetMix(0, 25);
        objects[1]->SetMix(25, 0);
        TemplateRef node = CEffectTemplate::Create();
        node->m_NodeUid = item.node;
        node->m_SourceUid = item.uid;
        node->m_Type = item.type;
        node->m_PathType = 2;
        node->m_Path = path;
        std::vector<TemplateError> errors;
        if (!ApplyTransitionTemplate(objects[0], objects[1], *node, 1, false, nullptr, &errors)
                 .bothSides)
            return false;
        if (!RenderFrame(*c, 25 + item.pictureFrame, kPictureWidth, kPictureHeight, pixels))
            return false;
        return WriteJpeg(pixels, kPictureWidth, kPictureHeight, out);
    }
    if (item.folder == Folder::Titles) {
        // The title's objects over the sample picture, darkened.
        Starter over{"", "", "starter-preview", Folder::Titles, kTemplateTypeEffect, kImage};
        over.onSample = true;
        over.shapes = {{kImage, {0, 0, kWidth, kHeight}},
                       {kRectangle, {0, 0, kWidth, kHeight}, 0, 0}};
        over.shapes.back().alpha = 150;
        over.shapes.insert(over.shapes.end(), item.shapes.begin(), item.shapes.end());
        project::ProjectRef preview = BuildTemplateProject(SceneOf(over));
        CObjectsContainer* c = preview ? FirstContainer(*preview) : nullptr;
        if (!c || !Dress(over, *preview, *c, sample, texts) ||
            !RenderFrame(*c, item.pictureFrame, kPictureWidth, kPictureHeight, pixels))
            return false;
        return WriteJpeg(pixels, kPictureWidth, kPictureHeight, out);
    }
    project::ProjectRef opened = OpenSaved(path);
    CObjectsContainer* c = opened ? FirstContainer(*opened) : nullptr;
    if (!c || !RenderFrame(*c, item.pictureFrame, kPictureWidth, kPictureHeight, pixels))
        return false;
    Over(pixels, std::vector<std::uint8_t>(pixels.size(), 0));
    return WriteJpeg(pixels, kPictureWidth, kPictureHeight, out);
}

} // namespace

int WriteStarterSet(const std::string& folder) {
    app::RegisterProgramKinds();
    project::InstallEmbeddedTransitionsPool();
    const qctools::ScopedStripeWorkers stripes;
    Texts texts;
    std::error_code ec;
    for (const char* sub : {"Effects", "Transitions", "Titles", "Backgrounds", "Thumbnails"})
        fs::create_directories(fs::path(folder) / sub, ec);
    // The sample picture lives only while the set is made: the projects keep a packed copy.
    const std::string sample = (fs::path(folder) / ".starter-sample.jpg").string();
    if (!WriteSample(sample, texts)) {
        std::fprintf(stderr, "qctemplates: the sample picture cannot be made\n");
        return 1;
    }
    TemplateRef root = CEffectTemplate::Create();
    std::map<Folder, TemplateRef> folders;
    for (Folder f : {Folder::Effects, Folder::Transitions, Folder::Titles, Folder::Backgrounds}) {
        TemplateRef n = CEffectTemplate::Create();
        n->m_NodeUid = std::string("QC-STARTER-") + FolderName(f);
        for (char& ch : n->m_NodeUid)
            ch = char(std::toupper((unsigned char)ch));
        n->m_Names = {{0, texts(std::string("Folder") + FolderName(f))}};
        n->m_Type = kTemplateTypeFolder;
        n->m_User = false;
        root->AddChild(n);
        folders[f] = n;
    }
    int result = 0;
    for (const Starter& item : StarterSet()) {
        const std::string name = texts(item.key);
        const std::string relative = std::string(FolderName(item.folder)) + "/" + name + ".vproj";
        const std::string path = folder + "/" + relative;
        TemplateProjectSpec spec = SceneOf(item);
        spec.title = name;
        project::ProjectRef project = BuildTemplateProject(spec);
        CObjectsContainer* c = project ? FirstContainer(*project) : nullptr;
        project::ProjectSaveContext save;
        save.withProjectData = true;
        save.noBackup = true;
        save.pack = true;
        if (!c || !Dress(item, *project, *c, sample, texts) || !project->SaveProject(path, save)) {
            std::fprintf(stderr, "qctemplates: %s cannot be written\n", path.c_str());
            result = 1;
            break;
        }
        const std::string picture = folder + "/Thumbnails/" + item.uid + ".jpg";
        if (!RenderPicture(item, path, sample, picture, texts)) {
            std::fprintf(stderr, "qctemplates: the picture of %s cannot be made\n", path.c_str());
            result = 1;
            break;
        }
        TemplateRef n = CEffectTemplate::Create();
        n->m_NodeUid = item.node;
        n->m_Names = {{0, name}};
        n->m_SourceUid = item.uid;
        n->m_Type = item.type;
        n->m_ClassId = item.classId;
        n->m_Preset = item.preset;
        n->m_Transition = item.transition;
        n->m_Duration = item.duration;
        if (item.type == kTemplateTypeTransition)
            n->m_FadeIn = n->m_FadeOut = 1; // one effect on each side
        n->m_User = false;
        n->m_PathType = 0;
        std::string stored = ".\\" + relative;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        n->m_Path = stored;
        n->m_Version = 1;
        n->m_State = kStatePresent;
        folders[item.folder]->AddChild(n);
    }
    fs::remove(sample, ec);
    if (result == 0 && texts.Missing())
        result = 1;
    if (result == 0 && !SaveCatalogue(*root, folder)) {
        std::fprintf(stderr, "qctemplates: %s/%s cannot be written\n", folder.c_str(), kCatalogueFile);
        result = 1;
    }
    return result;
}

} // namespace qc::catalogue
