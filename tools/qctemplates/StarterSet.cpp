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

#include "StripeWorkers.h"
#include "TemplateArt.h"
#include "app/kinds/ProgramKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/TransitionsPool.h"

namespace qc::catalogue {

namespace {

namespace fs = std::filesystem;
using namespace art;

// Describes the templates as plain data, then turns each description into a saved project, a
// picture and a catalogue node. StarterSet fills the list through small lambdas, one per kind of
// template. WriteStarterSet goes through it in order: build the project, dress it, save it, let
// RenderPicture draw it, and only then add its node to the tree. Kinds are registered before the
// first object is created, the sample picture exists before the first project needs it, and the
// catalogue is saved last, when nothing has failed.
enum class Folder { Effects, Transitions, Titles, Backgrounds };

// An aggregate filled by position in the lambdas and in RenderPicture, so the order of the fields
// matters; a new one belongs at the end, with a default.
struct Starter {
    // Becomes the node's own id in the catalogue and must be unique there, unlike key, which only
    // looks up a text.
    const char* node;
    const char* key; // "StarterTemplates.<key>": the name
    // Identifies the scene and also names the picture file, so two entries with the same uid would
    // overwrite each other's picture.
    const char* uid;
    // Decides both the directory of the project file and the parent node in the catalogue.
    Folder folder;
    int type;    // the scene's template type
    int classId; // the catalogue's class: the effect for effect templates, else the object's
    // Copied unchanged to the node's m_Transition, m_Duration and m_Preset.
    bool transition = false, duration = false, preset = false;
    // For a transition the order is fixed: the entering side first, the leaving side second.
    // Elsewhere the list runs from back to front.
    std::vector<Shape> shapes = {};
    bool onSample = false; // the first object is the sample picture
    // A frame of the template's own scene; for a transition it counts from the start of the
    // overlap instead.
    int pictureFrame = kFrames / 2;
    // The template's version: a newer one replaces the copies the program keeps of older ones.
    int version = 1;
};

std::vector<Starter> StarterSet() {
    std::vector<Starter> set;
    const CRectD whole{0, 0, kWidth, kHeight};
    // One picture over the whole frame that carries the given effects: the common scene of the
    // effect templates and the wipe preset.
    auto card = [&](std::vector<Fx> fx) {
        return std::vector<Shape>{{kImage, whole, 0, 0, false, 0, std::move(fx)}};
    };
    // The list must not be empty, as its first effect supplies the class id. fitsTarget ends up in
    // the duration flag. The frame should fall where the effect is visible, which the timed
    // entries below choose by hand.
    auto effect = [&](const char* node, const char* key, const char* uid, std::vector<Fx> fx,
                      bool transition, int frame = kFrames / 2, bool fitsTarget = true) {
        Starter s{node,
                  key,
                  uid,
                  Folder::Effects,
                  kTemplateTypeEffect,
                  fx.front().classId,
                  transition,
                  fitsTarget,
                  false,
                  card(fx),
                  true,
                  frame};
        set.push_back(std::move(s));
    };
    // Effect templates: the sample picture carrying the effects a drop gives its target. Their
    // effects take their timing from the target (a filter spans it, the wipe is its opening
    // transition of the default length); the fades keep their own second.
    effect("QC-STARTER-WIPE-IN", "WipeIn", "starter-wipe-in",
           {{kWipe, 0, 25, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 1201)}}}, true, 12);
    // Frame 12 is about the middle of the fade from 0 to 25, so the picture shows it half done.
    effect("QC-STARTER-FADE-IN", "FadeIn", "starter-fade-in", {{kFadeIn, 0, 25}}, false, 12, false);
    // Runs from 75 to 100, so frame 88 is the matching midpoint.
    effect("QC-STARTER-FADE-OUT", "FadeOut", "starter-fade-out", {{kFadeOut, 75, 25, 1, 1}}, false,
           88, false);
    effect("QC-STARTER-BLUR", "SoftFocus", "starter-blur", {{kGaussianBlur}}, false);
    effect("QC-STARTER-SHARPEN", "Sharpen", "starter-sharpen", {{kSharpen}}, false);
    effect("QC-STARTER-PIXELATE", "Pixelate", "starter-pixelate", {{kPixelize}}, false);
    effect("QC-STARTER-GRAIN", "FilmGrain", "starter-grain", {{kNoise}}, false);
    effect("QC-STARTER-EMBOSS", "Emboss", "starter-emboss", {{kEmboss}}, false);
    effect("QC-STARTER-OIL", "OilPaint", "starter-oil", {{kOilPaint}}, false);
    effect("QC-STARTER-WARM", "Warm", "starter-warm",
           {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", 120)}}}, false);
    // The same effect as the warm one above with the sign of Levels turned round.
    effect("QC-STARTER-COOL", "Cool", "starter-cool",
           {{kTemperature, 0, 0, 0, 0, {Fixed("Levels", -120)}}}, false);
    effect("QC-STARTER-DUOTONE", "Duotone", "starter-duotone",
           {{kDuotone,
             0,
             0,
             0,
             0,
             {Fixed("DualtoneColorFrom", Rgb(40, 20, 90)),
              Fixed("DualtoneColorTo", Rgb(255, 210, 120))}}},
           false);
    effect("QC-STARTER-OLD-TV", "OldTelevision", "starter-old-tv", {{kAgingTv}}, false);
    effect("QC-STARTER-GLITCH", "Glitch", "starter-glitch", {{kGlitch}}, false);
    effect("QC-STARTER-MIRROR", "Mirror", "starter-mirror", {{kMirror}}, false);
    effect("QC-STARTER-SEPIA", "Sepia", "starter-sepia", {{kSepia}}, false);
    effect("QC-STARTER-GRAYSCALE", "BlackAndWhite", "starter-grayscale", {{kGrayscale}}, false);
    // The object preset of the wipe (for wipes already in a project).
    set.push_back(
        {"QC-STARTER-PRESET-WIPE", "SoftWipe", "starter-preset-wipe", Folder::Effects,
         kTemplateTypePreset, kWipe, false, false, true,
         card({{kWipe, 0, kFrames, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 1201)}}}), true,
         kFrames / 2});

    // Transitions: the first object is the side that enters, the second the side that leaves.
    // On a track the leaving clip is drawn over the entering one, so most transitions take the
    // leaving clip away (its effect run backwards, "Directly" off) over an entering clip that is
    // whole: it arrives in the overlap's first two frames, still under the leaving one. Pushes
    // move both, each from its own side. The two clips overlap as clips on a track do: the
    // leaving one from 0 to 50, the entering one from 25 to 75; each side's effects play in the
    // overlap (times from its own clip's start).
    auto transition = [&](const char* node, const char* key, const char* uid, std::vector<Fx> in,
                          std::vector<Fx> out) {
        // The class id is -1 because a transition stands for effects on two objects, not for one
        // class.
        Starter s{node, key,   uid,  Folder::Transitions, kTemplateTypeTransition, -1,
                  true, false, false};
        // A duration of 0 means "to the end of the overlap": in an overlap of 25 frames an effect
        // starting at 5 gets 20. Explicit durations, such as the 2 frames of arriving, are kept.
        for (Fx& fx : in)
            if (fx.duration == 0)
                fx.duration = kTransitionFrames - fx.start;
        // The leaving clip reaches the overlap only in its second half, so its effects move later
        // by one overlap. The duration is worked out first: after the shift, a start of 0 would
        // have become 25 and the length would come out as 0.
        for (Fx& fx : out) {
            if (fx.duration == 0)
                fx.duration = kTransitionFrames - fx.start;
            fx.start += kTransitionFrames;
        }
        // Entering side first, although it starts later on the timeline. WriteStarterSet reads the
        // effect counts of both sides by these positions.
        s.shapes = {{kRectangle, whole, Rgb(40, 90, 200), Rgb(120, 200, 250), true, 0,
                     std::move(in), nullptr, 0, -1, kTransitionFrames, 2 * kTransitionFrames},
                    {kRectangle, whole, Rgb(230, 120, 40), Rgb(250, 200, 110), true, 0,
                     std::move(out), nullptr, 0, -1, 0, 2 * kTransitionFrames}};
        // The middle of the overlap; RenderPicture adds the 25 frames that come before it.
        s.pictureFrame = kTransitionFrames / 2;
        set.push_back(std::move(s));
    };
    // The entering side of a transition that takes the leaving clip away over it.
    const Fx arriving{kFadeIn, 0, 2};
    // (Version 2: the versions before took the entering clip in under a leaving one drawn over it.)
    auto away = [&](const char* node, const char* key, const char* uid, std::vector<Fx> out) {
        transition(node, key, uid, {arriving}, std::move(out));
        // Refers to the entry that transition has just appended, so nothing may be pushed between
        // the two calls.
        set.back().version = 2;
    };
    const Value backwards = Fixed("Directly", 0);
    // Both sides push with the same settings except ModeSide, 2201 for the entering clip and 2200
    // for the leaving one. Changing one alone would break the pairing that makes the two move
    // together.
    transition("QC-STARTER-CROSS-PUSH", "PushLeft", "starter-cross-push",
               {{kPush,
                 0,
                 0,
                 0,
                 0,
                 {Fixed("ModeType", 1), Fixed("ModeSide", 2201), Fixed("GradientLength", 0)}}},
               {{kPush,
                 0,
                 0,
                 0,
                 0,
                 {Fixed("ModeType", 1), Fixed("ModeSide", 2200), Fixed("GradientLength", 0)}}});
    // The same pairing as above with 2203 for the entering side and 2202 for the leaving one.
    transition("QC-STARTER-PUSH-UP", "PushUp", "starter-push-up",
               {{kPush,
                 0,
                 0,
                 0,
                 0,
                 {Fixed("ModeType", 1), Fixed("ModeSide", 2203), Fixed("GradientLength", 0)}}},
               {{kPush,
                 0,
                 0,
                 0,
                 0,
                 {Fixed("ModeType", 1), Fixed("ModeSide", 2202), Fixed("GradientLength", 0)}}});
    away("QC-STARTER-DOORS", "Doors", "starter-doors",
         {{kPush, 0, 0, 0, 0, {Fixed("ModeType", 0), Fixed("ModeDoor", 2103), backwards}}});
    // Has no backwards value, unlike the wipes below; the movement lies in the RLevelsX pair of 0
    // and -10000.
    away("QC-STARTER-SLIDE", "SlideIn", "starter-slide",
         {{kShift,
           0,
           0,
           0,
           0,
           {Fixed("CoordinatesType", 0), {"RLevelsX", 0, -10000}, Fixed("RLevelsY", 0)}}});
    away("QC-STARTER-WIPE", "Wipe", "starter-wipe",
         {{kWipe, 0, 0, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 1201), backwards}}});
    // The wipes share one class and differ in ModeType, and each sets the parameter that goes with
    // its mode: ModeSide with 1, ModeCenter with 2, ModeClock with 6. Change the two together.
    away("QC-STARTER-CIRCLE-WIPE", "CircleWipe", "starter-circle-wipe",
         {{kWipe, 0, 0, 0, 0, {Fixed("ModeType", 2), Fixed("ModeCenter", 1305), backwards}}});
    away("QC-STARTER-CLOCK-WIPE", "ClockWipe", "starter-clock-wipe",
         {{kWipe, 0, 0, 0, 0, {Fixed("ModeType", 6), Fixed("ModeClock", 5), backwards}}});
    away("QC-STARTER-CHECKER", "Checkerboard", "starter-checker",
         {{kChess, 0, 0, 0, 0, {backwards}}});
    away("QC-STARTER-MOSAIC", "Mosaic", "starter-mosaic", {{kMosaic, 0, 0, 0, 0, {backwards}}});
    away("QC-STARTER-DISSOLVE", "Dissolve", "starter-dissolve",
         {{kDissolve, 0, 0, 0, 0, {backwards}}});
    away("QC-STARTER-DIFFUSE", "Diffuse", "starter-diffuse", {{kDiffuse, 0, 0, 0, 0, {backwards}}});
    // Without times of its own, the fade is stretched over the whole overlap by the zero-duration
    // rule in transition.
    away("QC-STARTER-CROSS-FADE", "CrossFade", "starter-cross-fade", {{kFadeOut}});
    away("QC-STARTER-ZOOM", "ZoomIn", "starter-zoom", {{kZoom, 0, 0, 0, 0, {{"Levels", 100, 0}}}});
    // Two effects on the leaving side, so this entry is stored with counts of 1 entering and 2
    // leaving.
    away("QC-STARTER-SPIN", "Spin", "starter-spin",
         {{kRotate, 0, 0, 0, 0, {{"Angles", 0, 90}}}, {kZoom, 0, 0, 0, 0, {{"Levels", 100, 0}}}});
    away("QC-STARTER-SWING", "Swing", "starter-swing", {{kSwing}});
    away("QC-STARTER-PAGE-TURN", "PageTurn", "starter-page-turn",
         {{kPageTurn, 0, 0, 0, 0, {backwards}}});

    // Titles and lower thirds: text objects with their animation.
    auto title = [&](const char* node, const char* key, const char* uid, const char* text,
                     CRectD rect, int height, std::vector<Fx> fx, std::int64_t band,
                     std::uint32_t color = Rgb(255, 255, 255)) {
        // Stored as an effect template, but with the text object's class, since a title brings its
        // own object instead of changing a target.
        Starter s{node, key, uid, Folder::Titles, kTemplateTypeEffect, kText, false, false, false};
        // text is a key of the string table, not the words themselves. band is a colour or -1, and
        // its signed 64-bit type has room for both.
        Shape shape{kText, rect, color, 0, false, 0, std::move(fx), text, height, band};
        s.shapes = {shape};
        // The timed entrances below are over by frame 25 and the earliest fade-out starts at 75,
        // so at 40 the text stands complete.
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
    // Shorter fades than the title's: in over 0 to 15, out over 85 to 100.
    title("QC-STARTER-LOWER-THIRD", "LowerThird", "starter-lower-third", "LowerThirdText",
          {80, 540, 720, 640}, 56, {{kFadeIn, 0, 15}, {kFadeOut, 85, 15, 1, 1}}, Rgb(20, 50, 130));
    title("QC-STARTER-LOWER-THIRD-PUSH", "LowerThirdPush", "starter-lower-third-push",
          "LowerThirdPushText", {80, 560, 640, 640}, 48,
          {{kPush, 0, 15, 0, 0, {Fixed("ModeType", 1), Fixed("ModeSide", 2201)}}}, Rgb(32, 32, 32));
    title("QC-STARTER-CAPTION", "Caption", "starter-caption", "CaptionText", {320, 600, 960, 680},
          44, {{kFadeIn, 0, 10}}, Rgb(0, 0, 0));
    // The scroll gets no times here, unlike the entrances of the other titles.
    title("QC-STARTER-CREDITS", "RollingCredits", "starter-credits", "RollingCreditsText",
          {320, 80, 960, 640}, 64, {{kScrollText}}, -1);
    title("QC-STARTER-CHAPTER", "Chapter", "starter-chapter", "ChapterText", {200, 300, 1080, 420},
          80, {{kFadeIn, 0, 20}, {kFadeOut, 80, 20, 1, 1}}, -1, Rgb(255, 220, 120));

    // Backgrounds and intros: scenes of several objects added where they are dropped.
    auto background = [&](const char* node, const char* key, const char* uid,
                          std::vector<Shape> shapes, int frame = 60) {
        // The class is the rectangle's for the whole group, whatever else a scene holds, and
        // onSample is false because these scenes bring their own backdrop. The default frame 60
        // lies after the last intro animation, which ends at 50.
        Starter s{node,
                  key,
                  uid,
                  Folder::Backgrounds,
                  kTemplateTypeEffect,
                  kRectangle,
                  false,
                  false,
                  false,
                  std::move(shapes),
                  false,
                  frame};
        set.push_back(std::move(s));
    };
    std::vector<Shape> sunrise = Landscape();
    // Only the first shape of the landscape fades in. sunrise is a copy, so this does not touch
    // what Landscape returns elsewhere.
    sunrise.front().effects = {{kFadeIn, 0, 25}};
    background("QC-STARTER-BG-SUNRISE", "Sunrise", "starter-bg-sunrise", sunrise);
    // Later shapes cover earlier ones: sky, then sea, then the two waves. The waves reach past the
    // frame's edge, one starting at -100, so that just part of the ellipse shows.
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
                {kEllipse,
                 {240, 60, 1040, 660},
                 Rgb(200, 200, 210),
                 Rgb(60, 60, 70),
                 true,
                 2,
                 {{kGaussianBlur}}}});
    // The parts overlap in time: the circle zooms over frames 0 to 50 while the text fades in from
    // 20 to 45.
    std::vector<Shape> zoomIntro = {{kRectangle, whole, Rgb(60, 20, 110), Rgb(230, 90, 150), true},
                                    {kEllipse,
                                     {440, 160, 840, 560},
                                     Rgb(255, 200, 240),
                                     Rgb(150, 40, 120),
                                     true,
                                     2,
                                     {{kZoom, 0, 50}}},
                                    {kText,
                                     {240, 560, 1040, 680},
                                     Rgb(255, 255, 255),
                                     0,
                                     false,
                                     0,
                                     {{kFadeIn, 20, 25}},
                                     "ZoomIntroText",
                                     64}};
    background("QC-STARTER-INTRO-ZOOM", "ZoomIntro", "starter-intro-zoom", zoomIntro);
    // Here they follow one another: the bar wipes in by frame 25 and the text starts at 25, ending
    // at 45. Its box spans the bar's height, 300 to 420, so move both together.
    std::vector<Shape> wipeIntro = {{kRectangle, whole, Rgb(15, 15, 20), Rgb(70, 70, 80), true},
                                    {kRectangle,
                                     {0, 300, kWidth, 420},
                                     Rgb(230, 180, 40),
                                     Rgb(250, 220, 120),
                                     true,
                                     0,
                                     {{kWipe, 0, 25}}},
                                    {kText,
                                     {200, 300, 1080, 420},
                                     Rgb(20, 20, 20),
                                     0,
                                     false,
                                     0,
                                     {{kFadeIn, 25, 20}},
                                     "WipeIntroText",
                                     80}};
    background("QC-STARTER-INTRO-WIPE", "WipeIntro", "starter-intro-wipe", wipeIntro);
    return set;
}

// The result is more than a label: it is the directory name, part of the folder node's id and the
// end of the string key "Folder...". It must match the directories WriteStarterSet creates. The
// last return serves values outside the enumeration.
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
    // The template's own scene holds two plain cards, so the picture is made by applying the saved
    // template to two other clips. A template that cannot be applied to both sides therefore fails
    // here.
    if (item.type == kTemplateTypeTransition) {
        // The two clips on one row, as on a track: the leaving one is drawn over the entering.
        Starter clips{"", "", "starter-preview", Folder::Transitions, kTemplateTypeEffect, kImage};
        clips.onSample = true;
        clips.shapes = {
            {kImage, {0, 0, kWidth, kHeight}, 0, 0, false, 0, {}, nullptr, 0, -1, 0, 50}};
        const Shape card{
            kRectangle, {0, 0, kWidth, kHeight}, Rgb(120, 40, 140), Rgb(240, 150, 60), true};
        project::ProjectRef preview =
            BuildTemplateProject(SceneOf(clips.uid, clips.type, clips.shapes, clips.onSample));
        CObjectsContainer* c = preview ? FirstContainer(*preview) : nullptr;
        if (!c || !Dress(clips.shapes, clips.onSample, *preview, *c, sample, texts))
            return false;
        // The reference keeps the new object alive during setup; shape is just a typed view of it,
        // null when the class is not a shape.
        ObjectRef entering;
        CreateObjectByClassIDInto(&entering, card.classId);
        auto* shape = dynamic_cast<CBaseShapeObject*>(entering.Get());
        if (!shape)
            return false;
        shape->SetRect(0, 0, kWidth, kHeight);
        // Frames 25 to 75, against 0 to 50 for the sample picture, which leaves 25 to 50 as the
        // overlap.
        shape->SetStartAndDuration(25, 50, false);
        Fill(*shape, card);
        // Taken before Add, while the sample picture is the one object in the container, so front
        // cannot mean the new card.
        CBaseObject* leaving = Objects(*c).front();
        c->Add(shape, leaving->GetObjectId());
        const std::vector<CBaseObject*> objects{leaving, shape};
        // Both mixes describe the same 25 frames: the end of the leaving clip and the start of the
        // entering one. They must equal the overlap set above.
        objects[0]->SetMix(0, 25);
        objects[1]->SetMix(25, 0);
        // A throwaway node with just what applying needs. It holds the path as given with path
        // type 2, whereas the catalogue nodes hold a relative path with type 0.
        TemplateRef node = CEffectTemplate::Create();
        node->m_NodeUid = item.node;
        node->m_SourceUid = item.uid;
        node->m_Type = item.type;
        node->m_PathType = 2;
        node->m_Path = path;
        std::vector<TemplateError> errors;
        // The leaving object goes first here, the reverse of the order in a transition's shapes.
        if (!ApplyTransitionTemplate(objects[0], objects[1], *node, 1, false, nullptr, &errors)
                 .bothSides)
            return false;
        // With a 25-frame overlap pictureFrame is 12, so frame 37 is drawn, midway between 25 and
        // 50.
        if (!RenderFrame(*c, 25 + item.pictureFrame, kPictureWidth, kPictureHeight, pixels))
            return false;
        return WriteJpeg(pixels, kPictureWidth, kPictureHeight, out);
    }
    // Built in memory from the item's shapes; the saved project is not opened for a title.
    if (item.folder == Folder::Titles) {
        // The title's objects over the sample picture, darkened.
        Starter over{"", "", "starter-preview", Folder::Titles, kTemplateTypeEffect, kImage};
        over.onSample = true;
        over.shapes = {{kImage, {0, 0, kWidth, kHeight}},
                       {kRectangle, {0, 0, kWidth, kHeight}, 0, 0}};
        // Has to be set before the title's shapes are appended: until then back() is the dark
        // rectangle, afterwards it would be the title's last shape.
        over.shapes.back().alpha = 150;
        over.shapes.insert(over.shapes.end(), item.shapes.begin(), item.shapes.end());
        project::ProjectRef preview =
            BuildTemplateProject(SceneOf(over.uid, over.type, over.shapes, over.onSample));
        CObjectsContainer* c = preview ? FirstContainer(*preview) : nullptr;
        if (!c || !Dress(over.shapes, over.onSample, *preview, *c, sample, texts) ||
            !RenderFrame(*c, item.pictureFrame, kPictureWidth, kPictureHeight, pixels))
            return false;
        return WriteJpeg(pixels, kPictureWidth, kPictureHeight, out);
    }
    project::ProjectRef opened = OpenSaved(path);
    CObjectsContainer* c = opened ? FirstContainer(*opened) : nullptr;
    if (!c || !RenderFrame(*c, item.pictureFrame, kPictureWidth, kPictureHeight, pixels))
        return false;
    // JPEG has no alpha channel, so the frame is first laid over a zero-filled buffer of the same
    // size. The two branches above have a full-frame picture at the bottom of their scene.
    Over(pixels, std::vector<std::uint8_t>(pixels.size(), 0));
    return WriteJpeg(pixels, kPictureWidth, kPictureHeight, out);
}

} // namespace

// Returns 0 or 1. The first project or picture that fails ends the loop; files written before it
// stay, but no catalogue is saved.
int WriteStarterSet(const std::string& folder) {
    app::RegisterProgramKinds();
    project::InstallEmbeddedTransitionsPool();
    // Lives until the function returns, so it covers the whole run.
    const qctools::ScopedStripeWorkers stripes;
    // One object for the whole run, because Missing is asked at the end about the lookups made on
    // the way.
    Texts texts("StarterTemplates");
    // Directory errors go into ec and are not reported here; a missing directory shows up when a
    // file in it cannot be written.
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
    // Finds the parent node for an item by its folder.
    std::map<Folder, TemplateRef> folders;
    for (Folder f : {Folder::Effects, Folder::Transitions, Folder::Titles, Folder::Backgrounds}) {
        TemplateRef n = CEffectTemplate::Create();
        n->m_NodeUid = std::string("QC-STARTER-") + FolderName(f);
        // Turns "QC-STARTER-Effects" into "QC-STARTER-EFFECTS". The cast matters because toupper
        // is undefined for negative values other than EOF.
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
        // The text serves as title, node name and file name. Within one folder the names must
        // differ, or a later project replaces an earlier one, and they must be valid in a path.
        const std::string name = texts(item.key);
        const std::string relative = std::string(FolderName(item.folder)) + "/" + name + ".vproj";
        const std::string path = folder + "/" + relative;
        TemplateProjectSpec spec = SceneOf(item.uid, item.type, item.shapes, item.onSample);
        spec.title = name;
        project::ProjectRef project = BuildTemplateProject(spec);
        if (project)
            project->SetTitle(name); // the older wizard's transitions page lists projects by it
        CObjectsContainer* c = project ? FirstContainer(*project) : nullptr;
        project::ProjectSaveContext save;
        save.withProjectData = true;
        save.noBackup = true;
        save.pack = true;
        // The order counts: the project is dressed before it is saved, so the file holds the
        // finished scene, and a missing container stops the chain before it is used.
        if (!c || !Dress(item.shapes, item.onSample, *project, *c, sample, texts) ||
            !project->SaveProject(path, save)) {
            std::fprintf(stderr, "qctemplates: %s cannot be written\n", path.c_str());
            result = 1;
            break;
        }
        // Named by uid and not by the translated name, for example Thumbnails/starter-blur.jpg.
        const std::string picture = folder + "/Thumbnails/" + item.uid + ".jpg";
        // Must follow the save, since for most kinds the picture is drawn from the file at path.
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
        // Only transitions are sure to have a second shape, so the lookup of shapes[1] stays
        // inside this test.
        if (item.type == kTemplateTypeTransition) {
            // The effects of each side: the entering (first) and the leaving object's.
            n->m_FadeIn = std::uint16_t(item.shapes[0].effects.size());
            n->m_FadeOut = std::uint16_t(item.shapes[1].effects.size());
        }
        n->m_User = false;
        n->m_PathType = 0;
        // Relative to the set's folder and with backslashes: "Effects/Name.vproj" is stored as
        // ".\Effects\Name.vproj". The forward-slash form above is what the file is written under.
        std::string stored = ".\\" + relative;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        n->m_Path = stored;
        n->m_Version = item.version;
        n->m_State = kStatePresent;
        // Reached only after both project and picture exist, so the tree holds no node without its
        // files.
        folders[item.folder]->AddChild(n);
    }
    // The loop leaves by break and not by return so that this removal also happens after a
    // failure.
    fs::remove(sample, ec);
    // A missing text fails the run only here, after the projects are made, and keeps the catalogue
    // from being written.
    if (result == 0 && texts.Missing())
        result = 1;
    if (result == 0 && !SaveCatalogue(*root, folder)) {
        std::fprintf(stderr, "qctemplates: %s/%s cannot be written\n", folder.c_str(),
                     kCatalogueFile);
        result = 1;
    }
    return result;
}

} // namespace qc::catalogue
