#pragma once
// What the shipped templates are drawn from: scenes of shapes, texts and a sample picture described
// in code, the values of their effects, the frames the scene renderer draws of them and the
// pictures written from those frames (the tool's own helpers, shared by its writers).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ToolFiles.h"
#include "base/langstrings/ProgramStringSource.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/image/ImageObject.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/text/AdvTextObject.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/resize/ImageResize.h"
#include "platform/imagekit/ImageKit.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"

namespace qc::catalogue::art {

// Object and effect classes the set uses.
constexpr int kRectangle = 11, kEllipse = 12, kImage = 31;
constexpr int kText = kClassRichText;
enum Effect : int {
    kContrast = 1101,
    kBcg = 1102,
    kHsv = 1104,
    kNegative = 1113,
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

// The texts of the shipped templates: a section of the program's English string table.
class Texts {
public:
    explicit Texts(std::string section) : m_Section(std::move(section)) {}
    std::string operator()(const std::string& key) {
        std::string text;
        if (!m_Source.GetKeyString(m_Section + "." + key, text) || text.empty()) {
            std::fprintf(stderr, "qctemplates: no text %s.%s\n", m_Section.c_str(), key.c_str());
            m_Missing = true;
        }
        return text;
    }
    bool Missing() const { return m_Missing; }

private:
    std::string m_Section;
    base::CProgramStringSource m_Source;
    bool m_Missing = false;
};

// A parameter's stored values: key-framed numbers get them at their two ends, choices and
// switches the first as their value.
inline bool SetValue(CBaseObject& o, const Value& v) {
    CBaseParameter* p = o.FindParameter(v.key);
    if (!p) {
        std::fprintf(stderr, "qctemplates: %s has no parameter %s\n", o.GetRuntimeClassName(),
                     v.key);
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

inline std::vector<CBaseObject*> EffectsOf(CBaseObject& o) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* c : o.GetChildren().GetObjects())
        if (c && c->HasKindFlag(kObjEffect))
            out.push_back(c);
    return out;
}

// The scene's objects that are not effects, in order.
inline std::vector<CBaseObject*> Objects(CObjectsContainer& c) {
    std::vector<CBaseObject*> out;
    for (int i = 0; i < c.GetSize(); ++i)
        if (CBaseObject* o = c.GetObjectAt(i); o && !o->HasKindFlag(kObjEffect))
            out.push_back(o);
    return out;
}

inline void Fill(CBaseShapeObject& shape, const Shape& s) {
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

inline bool SetText(CAdvTextObject& t, const std::u16string& text, const Shape& s) {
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

inline std::u16string Utf16(const std::string& s) {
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

// The description of a scene of the shapes (the first one a picture of the sample when asked).
inline TemplateProjectSpec SceneOf(const std::string& uid, int type,
                                   const std::vector<Shape>& shapes, bool onSample,
                                   int width = kWidth, int height = kHeight) {
    TemplateProjectSpec s;
    s.width = width;
    s.height = height;
    s.frameRate = 25;
    s.sceneUid = uid;
    s.templateType = type;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        TemplateObjectSpec o;
        o.classId = i == 0 && onSample ? kImage : shape.classId;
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
inline bool Dress(const std::vector<Shape>& shapes, bool onSample, project::CProject& project,
                  CObjectsContainer& c, const std::string& sample, Texts& texts) {
    const std::vector<CBaseObject*> objects = Objects(c);
    if (objects.size() != shapes.size())
        return false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Shape& s = shapes[i];
        CBaseObject& o = *objects[i];
        if (i == 0 && onSample) {
            auto* image = dynamic_cast<CImageObject*>(&o);
            CResourceLibrary* library =
                project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
            ResourceObjectRef picture =
                library ? library->GetOrAddImage(sample) : ResourceObjectRef();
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

// The frame of the container drawn by the scene renderer at the frame size, then scaled.
inline bool RenderFrame(CObjectsContainer& c, int frame, int width, int height,
                        std::vector<std::uint8_t>& out, int frameWidth = kWidth,
                        int frameHeight = kHeight) {
    CBufferedImage target;
    if (!target.Create(frameWidth, frameHeight, 32, true))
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
inline void Over(std::vector<std::uint8_t>& top, const std::vector<std::uint8_t>& backdrop) {
    for (std::size_t i = 0; i + 3 < top.size() && i + 3 < backdrop.size(); i += 4) {
        const int a = top[i + 3];
        for (int k = 0; k < 3; ++k)
            top[i + k] = std::uint8_t((top[i + k] * a + backdrop[i + k] * (255 - a) + 127) / 255);
        top[i + 3] = 255;
    }
}

inline bool WritePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                     const std::string& path) {
    std::vector<std::uint8_t> png;
    return imgkit::EncodePng(pixels.data(), width, height, std::ptrdiff_t(width) * 4, png) &&
           qctools::WriteToolOutput("qctemplates", path, png);
}

inline bool WriteJpeg(const std::vector<std::uint8_t>& pixels, int width, int height,
                      const std::string& path) {
    std::vector<std::uint8_t> jpeg;
    return imgkit::EncodeJpeg(pixels.data(), width, height, std::ptrdiff_t(width) * 4, 90, jpeg) &&
           qctools::WriteToolOutput("qctemplates", path, jpeg);
}

inline project::ProjectRef OpenSaved(const std::string& path) {
    project::ProjectRef opened = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!opened->OpenProject(path, &complete, context) || opened->GetScenes().empty())
        return {};
    return opened;
}

inline CObjectsContainer* FirstContainer(project::CProject& p) {
    auto* scene = dynamic_cast<project::CScene*>(p.GetScene(0).Get());
    return scene ? scene->GetContainer() : nullptr;
}

// The landscape the effect templates carry: a sky, a sun, hills and a lake, drawn by the scene
// renderer and written as a JPEG.
inline std::vector<Shape> Landscape() {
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

inline bool WriteSample(const std::string& path, Texts& texts) {
    std::vector<std::uint8_t> pixels;
    const std::vector<Shape> shapes = Landscape();
    project::ProjectRef project =
        BuildTemplateProject(SceneOf("sample", kTemplateTypeEffect, shapes, false));
    CObjectsContainer* c = project ? FirstContainer(*project) : nullptr;
    return c && Dress(shapes, false, *project, *c, {}, texts) &&
           RenderFrame(*c, 0, kSampleWidth, kSampleHeight, pixels) &&
           WriteJpeg(pixels, kSampleWidth, kSampleHeight, path);
}

} // namespace qc::catalogue::art
