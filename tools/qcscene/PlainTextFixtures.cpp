// The plain text and callout fixtures of qcscene make-fixture: 320 x 240, 25 fps, one scene of 50
// frames on dark grey (0x202020).
//   plain-new: a new plain text ("Enter text", white, Tahoma's fallback) at (10, 10)-(310, 70).
//   plain-centre: "Centre" in Liberation Sans -40, centred both ways in (20, 60)-(300, 180).
//   plain-ellipsis: a line too long for (10, 10)-(150, 60), no wrap, trimming 3 (ellipsis).
//   plain-subs: subtitle mode, items "One" from 0.4 s to 0.8 s and "Two" from 1.2 s without an
//       end (frames 10 to 19, and 30 on).
//   plain-two: two plain texts, red "Left" at (10, 10)-(150, 70), blue "Right" at (170, 10)-
//       (310, 70), Liberation Sans -30.
//   callout-new: a new callout at (60, 60)-(260, 160).
//   callout-4, callout-10: the same with shape type 4 (tip top centre) and 10 (tip right middle).
//   callout-wide: type 1 at (10, 60)-(310, 180) with an outline 3 pixels wide.
#include <string>

#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "objects/text/TooltipObject.h"

namespace {

constexpr int kFrames = 50;

template <class T>
T* AddPlain(qc::project::CScene& scene, int classId, double l, double t, double r, double b) {
    CBaseObject* object = CObjectFactory::Instance().Create(classId);
    auto* o = dynamic_cast<T*>(object);
    if (!o) {
        if (object)
            object->Release();
        return nullptr;
    }
    o->SetRect(l, t, r, b);
    o->SetStartAndDuration(0, kFrames, false);
    BlendingSettings blending;
    blending.Mode = 100;
    o->SetOwnBlending(blending);
    scene.GetContainer()->Add(o);
    o->Release();
    return o;
}

void UseFont(CTextObject& o, const char* face, std::int32_t height) {
    o.m_faceName = face;
    o.m_height = height;
}

} // namespace

bool IsPlainTextFixture(const std::string& name) {
    return name.rfind("plain-", 0) == 0 || name.rfind("callout-", 0) == 0;
}

qc::project::ProjectRef MakePlainTextProject(const std::string& name) {
    using qc::project::CProject;
    qc::project::ProjectRef project = CProject::CreateNew(nullptr, false);
    project->SetResolution(320, 240);
    project->SetFrameRate(25);
    project->SetFrequency(48000);
    project->SetChannels(2);
    project->UpdateAudioFormat();
    project->GetMetaTagsBlock().title = name;
    qc::project::CScene& scene = qc::AddSolidScene(*project, "Plain", kFrames, 0x202020, true);
    if (name == "plain-new") {
        return AddPlain<CTextObject>(scene, kClassPlainText, 10, 10, 310, 70) ? project : nullptr;
    }
    if (name == "plain-centre") {
        auto* o = AddPlain<CTextObject>(scene, kClassPlainText, 20, 60, 300, 180);
        if (!o)
            return {};
        o->m_text = "Centre";
        UseFont(*o, "Liberation Sans", -40);
        o->m_alignment = 1;
        o->m_layout = 1;
        return project;
    }
    if (name == "plain-ellipsis") {
        auto* o = AddPlain<CTextObject>(scene, kClassPlainText, 10, 10, 150, 60);
        if (!o)
            return {};
        o->m_text = "A line far too long for its box";
        UseFont(*o, "Liberation Sans", -20);
        o->m_trimming = 3;
        o->m_textFlags = 4096;
        return project;
    }
    if (name == "plain-subs") {
        auto* o = AddPlain<CTextObject>(scene, kClassPlainText, 10, 10, 310, 70);
        if (!o)
            return {};
        o->m_text = "1\r\n00:00:00,400 --> 00:00:00,800\r\nOne\r\n\r\n2\r\n00:00:01,200\r\nTwo\r\n";
        o->m_mode = 1;
        UseFont(*o, "Liberation Sans", -30);
        o->ParseSubtitles();
        return project;
    }
    if (name == "plain-two") {
        auto* left = AddPlain<CTextObject>(scene, kClassPlainText, 10, 10, 150, 70);
        auto* right = AddPlain<CTextObject>(scene, kClassPlainText, 170, 10, 310, 70);
        if (!left || !right)
            return {};
        left->m_text = "Left";
        left->m_textColor = 0x0000FF;
        right->m_text = "Right";
        right->m_textColor = 0xFF0000;
        UseFont(*left, "Liberation Sans", -30);
        UseFont(*right, "Liberation Sans", -30);
        return project;
    }
    const bool wide = name == "callout-wide";
    auto* callout = wide ? AddPlain<CTooltipObject>(scene, kClassCallout, 10, 60, 310, 180)
                         : AddPlain<CTooltipObject>(scene, kClassCallout, 60, 60, 260, 160);
    if (!callout)
        return {};
    if (name == "callout-4")
        callout->SetCalloutType(4);
    else if (name == "callout-10")
        callout->SetCalloutType(10);
    else if (wide) {
        callout->SetCalloutType(1);
        callout->m_lineWidth = 3;
    } else if (name != "callout-new")
        return {};
    return project;
}
