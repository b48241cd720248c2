// The style projects the program loads at start from its "Templates/" folder, written from code:
// the quick styles and the "Instagram's" styles of the ribbon's quick-styles gallery, the copy of
// the user's styles a user starts editing from, the curve templates of the key editor and the
// grid, the free shapes and curve lines of the shape galleries, and the RGB and YUV curves
// presets of the curves pages ("Curves/RGB", "Curves/YUV"). Each scene is one template (template
// type 3), named from the string table and with its gallery picture as the scene's template
// thumbnail: the sample picture with the style drawn by the scene renderer, or a curve template's
// curve drawn from its own key points.
#include "StylePresets.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "StripeWorkers.h"
#include "TemplateArt.h"
#include "app/kinds/ProgramKinds.h"
#include "base/lut/LutFiles.h"
#include "model/objectbase/TrackingPoint.h"

namespace qc::catalogue {

namespace {

namespace fs = std::filesystem;
using namespace art;

// The style scenes are of the gallery picture's aspect (51 x 36), drawn twice that size.
constexpr int kStyleWidth = 1020, kStyleHeight = 720;
constexpr int kThumbWidth = 102, kThumbHeight = 72;
constexpr int kCurveEffect = kGrayscale; // any effect: its levels are the curve

struct Style {
    const char* uid;
    const char* key;   // the name: "StyleTemplates.<key>"
    const char* group; // styles of a group replace each other on a picture
    std::vector<Fx> effects;
};

std::vector<Style> QuickStyles() {
    return {
        {"qs-black-white", "BlackAndWhite", "Color", {{kGrayscale}}},
        {"qs-sepia", "Sepia", "Color", {{kSepia}}},
        {"qs-warm", "Warm", "Color", {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", 120)}}}},
        {"qs-cool", "Cool", "Color", {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", -120)}}}},
        {"qs-vivid", "Vivid", "Color", {{kHsv, 0, 0, 0, 0, {Fixed("SLevels", 180)}}}},
        {"qs-faded",
         "Faded",
         "Color",
         {{kBcg, 0, 0, 0, 0, {Fixed("BLevels", 40), Fixed("CLevels", -40)}}}},
        {"qs-contrast", "Contrast", "Color", {{kBcg, 0, 0, 0, 0, {Fixed("CLevels", 10)}}}},
        {"qs-negative", "Negative", "Color", {{kNegative}}},
        {"qs-posterize", "Posterize", "Color", {{kPosterize}}},
        {"qs-duotone",
         "Duotone",
         "Color",
         {{kDuotone,
           0,
           0,
           0,
           0,
           {Fixed("DualtoneColorFrom", Rgb(20, 30, 90)),
            Fixed("DualtoneColorTo", Rgb(250, 220, 150))}}}},
        {"qs-soft", "Soft", "Filter", {{kGaussianBlur}}},
        {"qs-sharp", "Sharp", "Filter", {{kSharpen}}},
        {"qs-grain", "Grain", "Filter", {{kNoise}}},
        {"qs-oil", "OilPaint", "Filter", {{kOilPaint}}},
    };
}

std::vector<Style> InstagramStyles() {
    return {
        {"is-vintage", "Vintage", "Look", {{kSepia}, {kNoise}}},
        {"is-sunny",
         "Sunny",
         "Look",
         {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", 90)}},
          {kBcg, 0, 0, 0, 0, {Fixed("BLevels", 15), Fixed("CLevels", 8)}}}},
        {"is-noir", "Noir", "Look", {{kGrayscale}, {kBcg, 0, 0, 0, 0, {Fixed("CLevels", 25)}}}},
        {"is-dream",
         "Dream",
         "Look",
         {{kGaussianBlur}, {kBcg, 0, 0, 0, 0, {Fixed("BLevels", 45), Fixed("CLevels", -20)}}}},
        {"is-retro-tv", "RetroTv", "Look", {{kAgingTv}}},
        {"is-pop", "Pop", "Look", {{kPosterize}, {kHsv, 0, 0, 0, 0, {Fixed("SLevels", 200)}}}},
        {"is-night",
         "Night",
         "Look",
         {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", -150)}},
          {kBcg, 0, 0, 0, 0, {Fixed("BLevels", -50)}}}},
        {"is-glitch", "Glitch", "Look", {{kGlitch}}},
    };
}

// The copy a user's own styles start from.
std::vector<Style> UserStyles() {
    return {{"us-my-look",
             "MyLook",
             "Mine",
             {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", 60)}},
              {kBcg, 0, 0, 0, 0, {Fixed("CLevels", 8)}}}}};
}

// A curve template: the key points (position 0..1, level 0..100) of the "TransparencyLevels" of
// its one effect, and how the level changes between them.
struct Curve {
    const char* uid;
    const char* key; // "CurveTemplates.<key>"
    int mode;        // 1 linear, 2 through every key, 3 spline
    std::vector<std::pair<double, int>> keys;
};

std::vector<Curve> Curves() {
    std::vector<Curve> curves = {
        {"cv-rise", "Rise", 1, {{0, 0}, {1, 100}}},
        {"cv-fall", "Fall", 1, {{0, 100}, {1, 0}}},
        {"cv-ease-in", "EaseIn", 3, {{0, 0}, {0.65, 18}, {1, 100}}},
        {"cv-ease-out", "EaseOut", 3, {{0, 0}, {0.35, 82}, {1, 100}}},
        {"cv-ease-in-out", "EaseInOut", 3, {{0, 0}, {0.2, 6}, {0.5, 50}, {0.8, 94}, {1, 100}}},
        {"cv-pulse", "Pulse", 3, {{0, 0}, {0.5, 100}, {1, 0}}},
        {"cv-double-pulse", "DoublePulse", 3, {{0, 0}, {0.25, 100}, {0.5, 0}, {0.75, 100}, {1, 0}}},
        {"cv-flash", "Flash", 2, {{0, 0}, {0.08, 100}, {1, 0}}},
        {"cv-hold-rise", "HoldRise", 2, {{0, 0}, {0.5, 0}, {1, 100}}},
        {"cv-rise-hold", "RiseHold", 2, {{0, 0}, {0.5, 100}, {1, 100}}},
        {"cv-bounce",
         "Bounce",
         3,
         {{0, 0}, {0.35, 100}, {0.55, 60}, {0.72, 100}, {0.85, 82}, {0.94, 100}, {1, 100}}},
        {"cv-saw", "Saw", 2, {{0, 0}, {0.33, 100}, {0.34, 0}, {0.66, 100}, {0.67, 0}, {1, 100}}},
    };
    // Three waves of a sine.
    Curve wave{"cv-wave", "Wave", 3, {}};
    for (int i = 0; i <= 12; ++i)
        wave.keys.push_back({i / 12.0, int(std::lround(50 + 50 * std::sin(i * M_PI / 2)))});
    curves.push_back(wave);
    return curves;
}

// Adds the picture file to the project's library and makes it the scene's template thumbnail.
bool SetThumbnail(project::CProject& project, project::CScene& scene, const std::string& file) {
    CResourceLibrary* library =
        project.GetLibrary() ? project.GetLibrary()->GetResourceStore() : nullptr;
    ResourceObjectRef picture = library ? library->GetOrAddImage(file) : ResourceObjectRef();
    if (!picture)
        return false;
    scene.SetTemplateImages(picture->GetObjectID(), -1);
    return true;
}

project::CScene* LastScene(project::CProject& project) {
    return project.GetScenes().empty()
               ? nullptr
               : dynamic_cast<project::CScene*>(project.GetScenes().back().Get());
}

bool Save(project::CProject& project, const std::string& path) {
    project::ProjectSaveContext save;
    save.withProjectData = true;
    save.noBackup = true;
    save.pack = true;
    if (project.SaveProject(path, save))
        return true;
    std::fprintf(stderr, "qctemplates: %s cannot be written\n", path.c_str());
    return false;
}

// A style project: one scene per style, the sample picture carrying the style's effects.
bool WriteStyles(const std::vector<Style>& styles, const std::string& path,
                 const std::string& sample, const fs::path& work, Texts& texts) {
    project::ProjectRef project;
    for (const Style& style : styles) {
        // The sample picture covers the frame (cut at the sides: it is wider).
        const double wide = double(kStyleHeight) * kSampleWidth / kSampleHeight;
        const double side = (wide - kStyleWidth) / 2;
        const std::vector<Shape> shapes = {
            {kImage, {-side, 0, kStyleWidth + side, kStyleHeight}, 0, 0, false, 0, style.effects}};
        TemplateProjectSpec spec =
            SceneOf(style.uid, kTemplateTypeEffect, shapes, true, kStyleWidth, kStyleHeight);
        spec.title = texts(style.key);
        if (!project)
            project = BuildTemplateProject(spec);
        else if (!AddTemplateSceneFromSpec(*project, spec))
            return false;
        project::CScene* scene = project ? LastScene(*project) : nullptr;
        std::vector<std::uint8_t> pixels;
        const std::string thumb = (work / (std::string(style.uid) + ".png")).string();
        if (!scene || !scene->GetContainer() ||
            !Dress(shapes, true, *project, *scene->GetContainer(), sample, texts) ||
            !RenderFrame(*scene->GetContainer(), 0, kThumbWidth, kThumbHeight, pixels, kStyleWidth,
                         kStyleHeight) ||
            !WritePng(pixels, kThumbWidth, kThumbHeight, thumb) ||
            !SetThumbnail(*project, *scene, thumb))
            return false;
        scene->SetTemplateGroup(style.group);
    }
    return project && Save(*project, path);
}

// A curve's picture: its level over its length drawn with the parameter's own evaluation, light
// on dark, at four times the size and averaged down.
bool WriteCurvePicture(const CBaseParameter& levels, const std::string& path) {
    constexpr int kScale = 4, W = kThumbWidth * kScale, H = kThumbHeight * kScale;
    constexpr int kMargin = 8 * kScale, kRadius = 3 * kScale / 2;
    std::vector<std::uint8_t> big(std::size_t(W) * H * 4);
    auto put = [&](int x, int y, std::uint32_t bgr) {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        std::uint8_t* p = &big[(std::size_t(y) * W + std::size_t(x)) * 4];
        p[0] = std::uint8_t(bgr >> 16), p[1] = std::uint8_t(bgr >> 8), p[2] = std::uint8_t(bgr),
        p[3] = 255;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            put(x, y, Rgb(34, 38, 46));
    // The level's 0 % and 100 % lines.
    for (int x = kMargin; x < W - kMargin; ++x)
        for (int t = 0; t < kScale; ++t) {
            put(x, kMargin + t, Rgb(80, 86, 98));
            put(x, H - kMargin - 1 - t, Rgb(80, 86, 98));
        }
    const int span = W - 2 * kMargin;
    auto dot = [&](int cx, int cy) {
        for (int dy = -kRadius; dy <= kRadius; ++dy)
            for (int dx = -kRadius; dx <= kRadius; ++dx)
                if (dx * dx + dy * dy <= kRadius * kRadius)
                    put(cx + dx, cy + dy, Rgb(255, 170, 60));
    };
    int lastY = 0;
    for (int i = 0; i <= span; ++i) {
        const double level = GetLongParamCurveAt(&levels, i, span) / 100.0;
        const int cx = kMargin + i;
        const int cy = int(std::lround(H - kMargin - 1 - level * (H - 2 * kMargin - 1)));
        // A steep step is drawn as a line down or up from the last column.
        for (int y = i == 0 ? cy : std::min(lastY, cy); y <= (i == 0 ? cy : std::max(lastY, cy));
             ++y)
            dot(cx, y);
        lastY = cy;
    }
    std::vector<std::uint8_t> small(std::size_t(kThumbWidth) * kThumbHeight * 4);
    pixel::ResizeSpecRecord record{};
    const bool ok =
        pixel::ResizeImage(&record, big.data(), W * 4, {W, H}, small.data(), kThumbWidth * 4,
                           {kThumbWidth, kThumbHeight}, pixel::kInterSuper);
    pixel::FreeResizeSpec(&record);
    return ok && WritePng(small, kThumbWidth, kThumbHeight, path);
}

// The curve templates' project: one scene per curve, a rectangle whose one effect's levels are
// the curve.
bool WriteCurves(const std::string& path, const fs::path& work, Texts& texts) {
    project::ProjectRef project;
    for (const Curve& curve : Curves()) {
        TemplateProjectSpec spec;
        spec.width = kStyleWidth, spec.height = kStyleHeight, spec.frameRate = 25;
        spec.sceneUid = curve.uid;
        spec.templateType = kTemplateTypeEffect;
        spec.title = texts(curve.key);
        TemplateObjectSpec o;
        o.classId = kRectangle;
        o.effects = {{kCurveEffect, 0, 100, 0, 0}};
        spec.objects = {o};
        if (!project)
            project = BuildTemplateProject(spec);
        else if (!AddTemplateSceneFromSpec(*project, spec))
            return false;
        project::CScene* scene = project ? LastScene(*project) : nullptr;
        CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
        const std::vector<CBaseObject*> objects = c ? Objects(*c) : std::vector<CBaseObject*>();
        const std::vector<CBaseObject*> effects =
            objects.empty() ? std::vector<CBaseObject*>() : EffectsOf(*objects.front());
        auto* levels = effects.empty() ? nullptr
                                       : dynamic_cast<CParameterComplexLong*>(
                                             effects.front()->FindParameter("TransparencyLevels"));
        if (!levels) {
            std::fprintf(stderr, "qctemplates: the curve %s has no levels\n", curve.uid);
            return false;
        }
        levels->DeleteAllPoints();
        for (std::size_t i = 0; i < curve.keys.size(); ++i)
            levels->AppendKeyPoint(curve.keys[i].first, curve.keys[i].second, i == 0 ? 1 : 0, 3, 0,
                                   0);
        levels->SetChangingMode(curve.mode, false);
        levels->RecalcCurves();
        const std::string thumb = (work / (std::string(curve.uid) + ".png")).string();
        if (!WriteCurvePicture(*levels, thumb) || !SetThumbnail(*project, *scene, thumb))
            return false;
    }
    return project && Save(*project, path);
}

// The shape galleries' templates: free shapes (closed) and curve lines (open), each a scene of one
// shape object on its points (0..200 on both axes; a smooth point bends the outline through it).
struct Outline {
    const char* uid;
    const char* key; // "ShapeTemplates.<key>"
    bool smooth;
    std::vector<std::pair<double, double>> points;
};

std::vector<std::pair<double, double>> Polygon(int corners, double inner, double turn = -90) {
    std::vector<std::pair<double, double>> out;
    const int n = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < n; ++i) {
        const double r = inner > 0 && i % 2 ? inner : 95;
        const double a = (turn + 360.0 * i / n) * M_PI / 180;
        out.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    return out;
}

std::vector<Outline> FreeShapes() {
    return {
        {"fs-star", "Star", false, Polygon(5, 40)},
        {"fs-triangle", "Triangle", false, Polygon(3, 0)},
        {"fs-diamond", "Diamond", false, Polygon(4, 0)},
        {"fs-pentagon", "Pentagon", false, Polygon(5, 0)},
        {"fs-hexagon", "Hexagon", false, Polygon(6, 0, 0)},
        {"fs-octagon", "Octagon", false, Polygon(8, 0, 22.5)},
        {"fs-burst", "Burst", false, Polygon(12, 70)},
        {"fs-arrow",
         "Arrow",
         false,
         {{10, 70}, {120, 70}, {120, 25}, {195, 100}, {120, 175}, {120, 130}, {10, 130}}},
        {"fs-cross",
         "Cross",
         false,
         {{70, 10},
          {130, 10},
          {130, 70},
          {190, 70},
          {190, 130},
          {130, 130},
          {130, 190},
          {70, 190},
          {70, 130},
          {10, 130},
          {10, 70},
          {70, 70}}},
        {"fs-lightning",
         "Lightning",
         false,
         {{120, 5}, {40, 110}, {95, 110}, {70, 195}, {165, 80}, {110, 80}, {150, 5}}},
        {"fs-bubble",
         "SpeechBubble",
         false,
         {{10, 15}, {190, 15}, {190, 140}, {90, 140}, {45, 190}, {55, 140}, {10, 140}}},
        {"fs-chevron",
         "Chevron",
         false,
         {{10, 20}, {110, 20}, {190, 100}, {110, 180}, {10, 180}, {90, 100}}},
        {"fs-oval", "Oval", true, {{100, 5}, {160, 110}, {100, 195}, {40, 110}}},
        {"fs-round", "Round", true, Polygon(6, 0)},
    };
}

std::vector<Outline> CurveLines() {
    std::vector<Outline> lines = {
        {"cl-zigzag", "Zigzag", false, {{5, 150}, {50, 50}, {95, 150}, {140, 50}, {195, 150}}},
        {"cl-steps",
         "Steps",
         false,
         {{5, 180}, {55, 180}, {55, 130}, {105, 130}, {105, 80}, {155, 80}, {155, 30}, {195, 30}}},
        {"cl-check", "Tick", false, {{15, 110}, {75, 170}, {190, 30}}},
        {"cl-wave", "Wave", true, {{5, 100}, {55, 40}, {105, 100}, {155, 160}, {195, 100}}},
        {"cl-arc", "Arc", true, {{10, 170}, {100, 30}, {190, 170}}},
        {"cl-s-curve", "SCurve", true, {{20, 180}, {60, 60}, {140, 140}, {180, 20}}},
        {"cl-swoosh", "Swoosh", true, {{5, 120}, {80, 160}, {150, 130}, {195, 60}}},
        {"cl-loop",
         "Loop",
         true,
         {{5, 150}, {120, 150}, {120, 50}, {60, 80}, {100, 160}, {195, 150}}},
    };
    Outline spiral{"cl-spiral", "Spiral", true, {}};
    for (int i = 0; i <= 20; ++i) {
        const double a = i * M_PI / 4, r = 8 + 4.3 * i;
        spiral.points.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    lines.push_back(spiral);
    return lines;
}

// The points of a smooth open line: a Catmull-Rom curve through them, four steps a segment.
std::vector<std::pair<double, double>> Smoothed(const std::vector<std::pair<double, double>>& in) {
    if (in.size() < 3)
        return in;
    std::vector<std::pair<double, double>> out;
    const auto at = [&](std::ptrdiff_t i) {
        return in[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(in.size()) - 1))];
    };
    for (std::ptrdiff_t i = 0; i + 1 < std::ptrdiff_t(in.size()); ++i)
        for (int k = 0; k < 4; ++k) {
            const double t = k / 4.0, t2 = t * t, t3 = t2 * t;
            const auto [x0, y0] = at(i - 1);
            const auto [x1, y1] = at(i);
            const auto [x2, y2] = at(i + 1);
            const auto [x3, y3] = at(i + 2);
            auto blend = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                              (3 * b - a - 3 * c + d) * t3);
            };
            out.push_back({blend(x0, x1, x2, x3), blend(y0, y1, y2, y3)});
        }
    out.push_back(in.back());
    return out;
}

// One shape gallery project: one scene per outline; its picture the scene drawn on a light tile.
bool WriteOutlines(const std::vector<Outline>& outlines, int classId, const std::string& path,
                   const fs::path& work, Texts& texts) {
    constexpr int kSide = 200, kPicture = 80;
    project::ProjectRef project;
    for (const Outline& outline : outlines) {
        TemplateProjectSpec spec;
        spec.width = spec.height = kSide;
        spec.frameRate = 25;
        spec.sceneUid = outline.uid;
        spec.templateType = kTemplateTypeEffect;
        spec.title = texts(outline.key);
        // A curve line bends through its points as the points themselves trace it (its own points
        // join by straight lines); a free shape rounds its own smooth points.
        const bool line = classId == kClassPolyline;
        const std::vector<std::pair<double, double>> points =
            line && outline.smooth ? Smoothed(outline.points) : outline.points;
        // The shape's rectangle is the box of its points (set before the points: moving the
        // rectangle later moves them).
        double l = kSide, t = kSide, r = 0, b = 0;
        for (const auto& [x, y] : points)
            l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        TemplateObjectSpec o;
        o.classId = classId;
        o.rect = {l, t, r, b};
        spec.objects = {o};
        if (!project)
            project = BuildTemplateProject(spec);
        else if (!AddTemplateSceneFromSpec(*project, spec))
            return false;
        project::CScene* scene = project ? LastScene(*project) : nullptr;
        CObjectsContainer* c = scene ? scene->GetContainer() : nullptr;
        auto* shape = c ? dynamic_cast<CBaseShapeObject*>(c->GetObjectAt(0)) : nullptr;
        if (!shape)
            return false;
        ShapeSettings& settings = shape->GetShapeSettings();
        if (classId == kClassFreeShape) {
            settings.FillBackground = kBrushSolid;
            settings.BackgroundColor = Rgb(60, 140, 230);
            settings.ShapeColor = Rgb(20, 60, 130);
            settings.LineWidth = 4;
            settings.Transparency = 0;
        } else if (!SetValue(*shape, Fixed("PolylineColor", Rgb(230, 110, 30))) ||
                   !SetValue(*shape, Fixed("PolylinePenWidth", 100))) {
            return false;
        }
        scene->SetBackgroundColor(Rgb(242, 242, 242));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x, y] = points[i];
            auto* point = new CServicePoint;
            point->CDiagramEntity::SetRect(x, y, x, y);
            // Where the point lies in its shape: it stays there when the shape is sized.
            const CRectD box = shape->GetDrawRect();
            const double fx = (x - box.left) / std::max(1.0, box.right - box.left);
            const double fy = (y - box.top) / std::max(1.0, box.bottom - box.top);
            point->SetRelativeRect(fx, fy, fx, fy);
            point->SetStartAndDurationQuiet(0, shape->GetDuration());
            point->m_TrackStartPoint = i == 0 ? 1 : 0;
            point->m_Mode = outline.smooth && !line ? 3 : 0;
            shape->AddChild(point);
            point->SetParentContainer(c);
            point->Release();
        }
        shape->RefreshCurves();
        std::vector<std::uint8_t> pixels;
        const std::string thumb = (work / (std::string(outline.uid) + ".png")).string();
        if (!RenderFrame(*c, 0, kPicture, kPicture, pixels, kSide, kSide))
            return false;
        if (!WritePng(pixels, kPicture, kPicture, thumb) || !SetThumbnail(*project, *scene, thumb))
            return false;
    }
    return project && Save(*project, path);
}

// The RGB and YUV curves presets of the curves pages: Photoshop curve files, named by their file
// names (composite curve, then the three channels; an empty channel is the identity).
struct CurvesPreset {
    const char* file;
    std::vector<std::pair<double, int>> master, c1 = {}, c2 = {}, c3 = {};
};

bool WriteCurvesPresets(const std::string& folder) {
    const std::vector<std::pair<double, int>> identity = {{0, 0}, {1, 255}};
    const CurvesPreset rgb[] = {
        {"Brighten", {{0, 0}, {0.5, 160}, {1, 255}}},
        {"Darken", {{0, 0}, {0.5, 96}, {1, 255}}},
        {"More contrast", {{0, 0}, {0.25, 40}, {0.75, 215}, {1, 255}}},
        {"Less contrast", {{0, 30}, {0.5, 128}, {1, 225}}},
        {"Warm",
         identity,
         {{0, 0}, {0.5, 150}, {1, 255}},
         identity,
         {{0, 0}, {0.5, 105}, {1, 235}}},
        {"Cool",
         identity,
         {{0, 0}, {0.5, 105}, {1, 235}},
         identity,
         {{0, 0}, {0.5, 150}, {1, 255}}},
        {"Cross process",
         identity,
         {{0, 0}, {0.3, 60}, {0.7, 200}, {1, 255}},
         {{0, 0}, {0.4, 110}, {1, 255}},
         {{0, 40}, {1, 200}}},
        {"Faded film", {{0, 40}, {0.5, 130}, {1, 220}}},
        {"Invert", {{0, 255}, {1, 0}}},
    };
    const CurvesPreset yuv[] = {
        {"Brighter", {{0, 0}, {0.5, 160}, {1, 255}}},
        {"More contrast", {{0, 0}, {0.25, 40}, {0.75, 215}, {1, 255}}},
        {"Faded", {{0, 35}, {1, 225}}},
        {"Less colour", identity, identity, {{0, 40}, {1, 215}}, {{0, 40}, {1, 215}}},
    };
    auto write = [](const CurvesPreset& preset, const fs::path& dir) {
        CurvePointLists lists;
        const std::vector<std::pair<double, int>>* curves[] = {&preset.master, &preset.c1,
                                                               &preset.c2, &preset.c3};
        for (int i = 0; i < 4; ++i) {
            const auto& points = curves[i]->empty()
                                     ? std::vector<std::pair<double, int>>{{0, 0}, {1, 255}}
                                     : *curves[i];
            for (const auto& [in, out] : points)
                lists[std::size_t(i)].push_back({in, out});
        }
        const std::string path = (dir / (std::string(preset.file) + ".acv")).string();
        if (SaveAcvCurves(lists, path))
            return true;
        std::fprintf(stderr, "qctemplates: %s cannot be written\n", path.c_str());
        return false;
    };
    std::error_code ec;
    const fs::path rgbDir = fs::path(folder) / "Curves" / "RGB",
                   yuvDir = fs::path(folder) / "Curves" / "YUV";
    fs::create_directories(rgbDir, ec);
    fs::create_directories(yuvDir, ec);
    for (const CurvesPreset& p : rgb)
        if (!write(p, rgbDir))
            return false;
    for (const CurvesPreset& p : yuv)
        if (!write(p, yuvDir))
            return false;
    return true;
}

} // namespace

int WriteStylePresets(const std::string& folder) {
    app::RegisterProgramKinds();
    const qctools::ScopedStripeWorkers stripes;
    Texts styles("StyleTemplates"), curves("CurveTemplates"), shapes("ShapeTemplates");
    std::error_code ec;
    // The pictures live only while the projects are made: each project keeps a packed copy.
    const fs::path work = fs::path(folder) / ".style-pictures";
    fs::create_directories(work, ec);
    const std::string sample = (work / "sample.jpg").string();
    const bool ok =
        WriteSample(sample, styles) &&
        WriteStyles(QuickStyles(), folder + "/quickstyles.vproj", sample, work, styles) &&
        WriteStyles(InstagramStyles(), folder + "/instagramstyles.vproj", sample, work, styles) &&
        WriteStyles(UserStyles(), folder + "/userstyles.vproj", sample, work, styles) &&
        WriteCurves(folder + "/curves.vproj", work, curves) && WriteCurvesPresets(folder) &&
        WriteOutlines(FreeShapes(), kClassFreeShape, folder + "/shapes.vproj", work, shapes) &&
        WriteOutlines(CurveLines(), kClassPolyline, folder + "/curve_lines.vproj", work, shapes);
    fs::remove_all(work, ec);
    return ok && !styles.Missing() && !curves.Missing() && !shapes.Missing() ? 0 : 1;
}

} // namespace qc::catalogue
