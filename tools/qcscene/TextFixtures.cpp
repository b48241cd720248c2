// The text fixtures of qcscene make-fixture: 320 x 240, 25 fps, one scene of 50 frames on white.
//   text-hello: "Hello" in Liberation Sans -48, black on a transparent background, the object
//       fitted to the text at (20, 40).
//   text-bg: the same text on a solid brush, "TextBgColor" 0x000000FF (red).
//   text-path: the text bound to an arc polyline (pen "path only") with the default mode (top).
// text-abc: 480 x 120, 25 fps, one scene of 101 frames on white, "ABCDEFGHIJ" in Liberation Sans
//   -48, black on a transparent background, the object fitted to the text at (20, 30), lasting
//   the whole scene (text effects go on it).
// text-o: 320 x 240, 25 fps, one scene of 50 frames on white, "o" in Liberation Sans -48, black,
//   fitted at (20, 40). text-o-shape: the same text converted into a free shape along its outline
//   (its hole kept) with the text hidden.
// The counter fixtures: 640 x 240, 25 fps, one scene of 250 frames on white, a counter of 250
// frames at (10, 40)-(630, 140) in Liberation Sans -48, black.
//   counter-250: the default pattern.
//   counter-pattern: the pattern "%S.%2f" with "ShowPlusForZero".
// subs-3: 320 x 240, 25 fps, one scene of 100 frames on white, a subtitle object of 100 frames at
//   (20, 140)-(300, 220) in Liberation Sans -24, white text, a green (0x00FF00) contour of width 2
//   and a red (0x0000FF) brush ("SubBrush" 1), with three items: "One" 0-1 s, an empty one 2-3 s
//   and "Three" 3-4 s.
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParamTemplateSettings.h"
#include "model/project/Project.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/CounterObject.h"
#include "objects/text/SubtitleObject.h"

CPolylineObject* AddFixturePolyline(qc::project::CScene& scene,
                                    std::initializer_list<std::pair<double, double>> points,
                                    bool closed);

namespace {

constexpr int kFrames = 50;

LOGFONTW FixtureFont() {
    LOGFONTW font{};
    font.lfHeight = -48;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    font.lfQuality = 4;
    richtext::CopyFaceName(u"Liberation Sans", font);
    return font;
}

CAdvTextObject* AddText(qc::project::CScene& scene, const char16_t* text, int frames = kFrames,
                        double left = 20, double top = 40) {
    CBaseObject* object = CObjectFactory::Instance().Create(kClassRichText);
    auto* t = dynamic_cast<CAdvTextObject*>(object);
    if (!t) {
        if (object)
            object->Release();
        return nullptr;
    }
    t->SetRect(left, top, left + 280, top + 80);
    t->SetFont(FixtureFont(), -2, false);
    t->CEditContainer::SetTextColor(0xFF000000u, -1, false);
    for (const char16_t* c = text; *c; ++c)
        t->InsertCharWithCurrentStyle(*c, -1, -1, false);
    t->SetOptimalSize(1);
    t->SetStartAndDuration(0, frames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    t->SetOwnBlending(blending);
    scene.GetContainer()->Add(t);
    t->Release();
    return t;
}

// A project of the given size at 25 fps, 48 kHz stereo, titled by the fixture's name.
qc::project::ProjectRef NewFixtureProject(const std::string& name, int width, int height) {
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetResolution(width, height);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = name;
    return project;
}

constexpr int kCounterFrames = 250;

qc::project::ProjectRef MakeCounterProject(const std::string& name) {
    qc::project::ProjectRef project = NewFixtureProject(name, 640, 240);
    qc::project::CScene& scene =
        qc::AddSolidScene(*project, "Counter", kCounterFrames, 0xFFFFFF, true);
    CBaseObject* object = CObjectFactory::Instance().Create(kClassCounterText);
    auto* counter = dynamic_cast<CCounterObject*>(object);
    if (!counter) {
        if (object)
            object->Release();
        return {};
    }
    counter->SetRect(10, 40, 630, 140);
    counter->SetFont(FixtureFont(), -2, false);
    counter->CEditContainer::SetTextColor(0xFF000000u, -1, false);
    // The stored text keeps the style the counter's digits take.
    for (char16_t c : std::u16string_view(u"0"))
        counter->InsertCharWithCurrentStyle(c, -1, -1, false);
    counter->SetStartAndDuration(0, kCounterFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    counter->SetOwnBlending(blending);
    if (name == "counter-pattern") {
        counter->FindParameter("FormatPattern")->SetKeyValue(0, std::string("%S.%2f"));
        counter->FindParameter("ShowPlusForZero")->SetKeyValue(0, std::int32_t(1));
    }
    scene.GetContainer()->Add(counter);
    counter->Release();
    return project;
}

qc::project::ProjectRef MakeSubtitleProject(const std::string& name) {
    qc::project::ProjectRef project = NewFixtureProject(name, 320, 240);
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Subtitles", 100, 0xFFFFFF, true);
    CBaseObject* object = CObjectFactory::Instance().Create(kClassSubtitleObject);
    auto* subtitles = dynamic_cast<CSubtitleObject*>(object);
    if (!subtitles) {
        if (object)
            object->Release();
        return {};
    }
    subtitles->SetRect(20, 140, 300, 220);
    subtitles->SetStartAndDuration(0, 100, false);
    subtitles->m_text = "1\r\n00:00:00,000 --> 00:00:01,000\r\nOne\r\n\r\n"
                        "2\r\n00:00:02,000 --> 00:00:03,000\r\n\r\n\r\n"
                        "3\r\n00:00:03,000 --> 00:00:04,000\r\nThree\r\n";
    LOGFONTW font = FixtureFont();
    font.lfHeight = -24;
    subtitles->FindParameter("SubTextFont")->SetKeyValue(0, font);
    subtitles->FindParameter("SubCntrWidth")->SetKeyValue(0, std::int32_t(2));
    subtitles->FindParameter("SubCntrColor")->SetKeyValue(0, std::uint32_t(0x00FF00));
    subtitles->FindParameter("SubBrush")->SetKeyValue(0, std::int32_t(1));
    subtitles->FindParameter("SubBgColor")->SetKeyValue(0, std::uint32_t(0x0000FF));
    BlendingSettings blending;
    blending.Mode = 100;
    subtitles->SetOwnBlending(blending);
    scene.GetContainer()->Add(subtitles);
    subtitles->ParseSubtitleItems();
    subtitles->Release();
    return project;
}

} // namespace

bool IsTextFixture(const std::string& name) {
    return name == "text-hello" || name == "text-bg" || name == "text-path" || name == "text-abc" ||
           name == "text-o" || name == "text-o-shape" || name == "counter-250" ||
           name == "counter-pattern" || name == "subs-3" || name == "text-presets";
}

qc::project::ProjectRef MakeTextProject(const std::string& name) {
    if (name == "text-presets") {
        // The text conversion presets: "Rising letters" for free shapes and text blocks, split
        // by characters, each letter fading in over 400 ms with the template of node "R".
        qc::project::ProjectRef project = NewFixtureProject(name, 320, 240);
        qc::project::CScene& scene =
            qc::AddSolidScene(*project, "Rising letters", kFrames, 0xFFFFFF, true);
        scene.SetTemplateGroup("03");
        CAdvTextObject* text = AddText(scene, u"Abc");
        if (!text)
            return {};
        for (int kind : {0, 3}) {
            TextConvertSettings preset;
            InitTextConvertSettings(&preset);
            preset.ShapeType = std::uint8_t(kind);
            preset.SplitMode = 1;
            preset.FadeinType = 1;
            preset.FadeinSplit = 400;
            preset.FadeinEffectDur = 300;
            preset.FadeinUID = "R";
            text->ConvertSettings(kind) = preset;
        }
        return project;
    }
    if (name.starts_with("counter-"))
        return MakeCounterProject(name);
    if (name == "subs-3")
        return MakeSubtitleProject(name);
    if (name == "text-abc") {
        constexpr int kAbcFrames = 101;
        qc::project::ProjectRef project = NewFixtureProject(name, 480, 120);
        qc::project::CScene& scene =
            qc::AddSolidScene(*project, "Text", kAbcFrames, 0xFFFFFF, true);
        if (!AddText(scene, u"ABCDEFGHIJ", kAbcFrames, 20, 30))
            return {};
        return project;
    }
    qc::project::ProjectRef project = NewFixtureProject(name, 320, 240);
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Text", kFrames, 0xFFFFFF, true);
    if (name == "text-path") {
        // An arc of radius 120 around (160, 230), from the left through the top to the right.
        CPolylineObject* polyline = AddFixturePolyline(
            scene,
            {{40, 230}, {56, 170}, {100, 126}, {160, 110}, {220, 126}, {264, 170}, {280, 230}},
            false);
        if (!polyline)
            return {};
        if (CBaseParameter* pen = polyline->FindParameter("PenMode"))
            pen->SetKeyValue(0, std::int32_t(kPenPathOnly));
        CAdvTextObject* text = AddText(scene, u"Hello");
        if (!text)
            return {};
        text->FindParameter("Text_BindTo")->SetKeyValue(0, std::int32_t(polyline->GetObjectId()));
        return project;
    }
    if (name == "text-o" || name == "text-o-shape") {
        CAdvTextObject* text = AddText(scene, u"o");
        if (!text)
            return {};
        if (name == "text-o-shape") {
            richtext::TextConversionJob job;
            job.settings = std::make_shared<richtext::TextConversionSettings>();
            job.mode = richtext::kConvertFreeShapes;
            if (!text->ConvertToObjects(job, true))
                return {};
        }
        return project;
    }
    CAdvTextObject* text = AddText(scene, u"Hello");
    if (!text)
        return {};
    if (name == "text-bg") {
        text->SetFillBackground(1);
        text->FindParameter("TextBgColor")->SetKeyValue(0, std::uint32_t(0x000000FF));
    }
    return project;
}
