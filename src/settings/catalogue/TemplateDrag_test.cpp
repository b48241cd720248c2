/*
 * Covers how a dragged template is classed for a drop and how node ids travel through the drag
 * text. The first test registers classes with the shared factory and then asks for the role of
 * nodes that differ in type and class id. The second builds a small tree in memory, writes nodes
 * out as text, parses text back into ids and lets the service look those ids up in the tree.
 */
#include "settings/catalogue/TemplateDrag.h"

#include <gtest/gtest.h>

#include "effects/transitions/TransitionEffect.h"
#include "effects/transparency/TransparencyRegistration.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/TextRegistration.h"
#include "objects/video/VideoRegistration.h"

namespace {

using namespace qc::catalogue;

constexpr int kRectangle = 11, kVideo = 33, kText = 36, kWipe = 1501, kFadeIn = 1400;

// What a template is to a drop, by its type and the class its catalogue entry names.
TEST(TemplateDrag, TheRoleFollowsTheTypeAndTheClass) {
    // The kinds come with their classes.
    CObjectFactory& factory = CObjectFactory::Instance();
    RegisterTransitionEffectClasses(factory);
    RegisterTransparencyEffectClasses(factory);
    RegisterShapeObjectClasses(factory);
    RegisterTextObjectClasses(factory);
    RegisterVideoObjectClasses(factory);
    // The class id matters for effect templates alone: a transition keeps its role with or without
    // one, and a folder or type 7 yields Objects even with the wipe's id. Both -1 and an id with
    // no registered class end in Either.
    struct Case {
        const char* name;
        int type;
        int classId;
        DropRole role;
    } cases[] = {
        {"a transition", kTemplateTypeTransition, -1, DropRole::Transition},
        {"a transition naming an effect", kTemplateTypeTransition, kWipe, DropRole::Transition},
        {"an effect template", kTemplateTypeEffect, kWipe, DropRole::Effect},
        {"a fade", kTemplateTypeEffect, kFadeIn, DropRole::Effect},
        {"an effect preset", kTemplateTypePreset, kWipe, DropRole::Effect},
        {"a title", kTemplateTypeEffect, kText, DropRole::Objects},
        {"a background card", kTemplateTypeEffect, kRectangle, DropRole::Objects},
        {"a clip", kTemplateTypeEffect, kVideo, DropRole::Objects},
        {"several effects", kTemplateTypeEffect, -1, DropRole::Either},
        {"a class unknown here", kTemplateTypeEffect, 987654, DropRole::Either},
        {"a folder", kTemplateTypeFolder, kWipe, DropRole::Objects},
        {"another type", 7, kWipe, DropRole::Objects},
    };
    for (const Case& c : cases) {
        // Every row shares one expectation, so the trace is what names the failing row.
        SCOPED_TRACE(c.name);
        TemplateRef n = CEffectTemplate::Create();
        n->m_Type = c.type;
        n->m_ClassId = c.classId;
        EXPECT_EQ(DropRoleOf(*n), c.role);
    }
}

// The drag data names the nodes one a line; reading it keeps the ids of the catalogue's form
// only, and the service finds each in the catalogue, leaving out those it does not hold.
TEST(TemplateDrag, TheDragDataCarriesTheNodeIds) {
    TemplateRef root = CEffectTemplate::Create();
    TemplateRef folder = CEffectTemplate::Create();
    folder->m_NodeUid = "F";
    root->AddChild(folder);
    for (const char* id : {"A", "B-1"}) {
        TemplateRef t = CEffectTemplate::Create();
        t->m_NodeUid = id;
        folder->AddChild(t);
    }
    // The null reference between the two nodes must add no line, not even an empty one.
    EXPECT_EQ(DragBytesOf({folder->FindTemplate("A"), TemplateRef(), folder->FindTemplate("B-1")}),
              "A\nB-1\n");
    // Parsing strips the carriage return, skips the empty line and drops "../x" for its form. Z
    // stays, because no catalogue is consulted at this stage.
    EXPECT_EQ(DragIdsOf("A\r\n\n../x\nB-1\nZ"), (std::vector<std::string>{"A", "B-1", "Z"}));
    EXPECT_TRUE(DragIdsOf("").empty());
    TemplateDragService service;
    service.SetDragBytes("B-1\nZ\nA\n");
    EXPECT_TRUE(service.Dragged().empty()) << "no catalogue";
    service.SetCatalogue(root);
    std::vector<std::string> found;
    for (const TemplateRef& t : service.Dragged())
        found.push_back(t->m_NodeUid);
    // The result follows the order of the text, not of the tree, where A comes before B-1.
    EXPECT_EQ(found, (std::vector<std::string>{"B-1", "A"}));
    service.Clear();
    EXPECT_TRUE(service.Dragged().empty());
}

} // namespace
