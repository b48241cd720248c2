// The timeline's template drops over the drag service: the ids a drop's data carries, resolved
// through the catalogue, and what each template is to the drop.
#include "ui/templates/TemplateDropPort.h"

#include <gtest/gtest.h>

#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/text/TextRegistration.h"
#include "platform/window/core/DataExchange.h"

namespace {

using namespace qc;
using namespace qc::ui;

constexpr int kWipe = 1501, kText = 36;

struct Catalogue {
    catalogue::TemplateRef root = catalogue::CEffectTemplate::Create();
    catalogue::TemplateRef Add(const char* id, int type, int classId, bool ready = true) {
        catalogue::TemplateRef t = catalogue::CEffectTemplate::Create();
        t->m_NodeUid = id;
        t->SetName(id);
        t->m_Type = type;
        t->m_ClassId = classId;
        t->m_DragReady = ready;
        root->AddChild(t);
        return t;
    }
};

TEST(TemplateDropPort, TheDropsDataNamesTheDraggedTemplates) {
    // The kinds come with their classes.
    RegisterTransitionEffectClasses(CObjectFactory::Instance());
    RegisterTextObjectClasses(CObjectFactory::Instance());
    Catalogue c;
    c.Add("W", catalogue::kTemplateTypeTransition, -1);
    c.Add("T", catalogue::kTemplateTypeEffect, kText);
    c.Add("E", catalogue::kTemplateTypeEffect, kWipe, false);
    catalogue::TemplateDragService drags;
    drags.SetCatalogueSource([&] { return c.root; });
    std::vector<std::vector<std::string>> waited;
    TemplateDropHost host;
    host.waitForFiles = [&](const std::vector<catalogue::TemplateRef>& nodes,
                            const std::function<void()>&) {
        waited.emplace_back();
        for (const auto& n : nodes)
            waited.back().push_back(n->m_NodeUid);
        return true;
    };
    CTemplateDropPort port(drags, host);
    EXPECT_FALSE(port.IsOwnTemplateDrag());
    EXPECT_FALSE(port.HasEditorPage()) << "no editor page handed over";

    // Data without the ids format leaves the drag as it was.
    wk::DataObject other;
    other.SetBytes(wk::RegisterClipboardFormat("SomethingElse"), "W\n");
    port.TakeDropData(other);
    EXPECT_TRUE(port.GetDraggedTemplates().empty());

    wk::DataObject data;
    data.SetBytes(wk::RegisterClipboardFormat(catalogue::kTemplateIdsFormat), "E\ngone\nW\nT\n");
    port.TakeDropData(data);
    EXPECT_TRUE(port.IsOwnTemplateDrag());
    const std::vector<timeline::DraggedTemplate> dragged = port.GetDraggedTemplates();
    ASSERT_EQ(dragged.size(), 3u) << "the id the catalogue does not hold is left out";
    struct Expect {
        const char* key;
        timeline::TemplateRole role;
        bool fitsMixPoints, applicable;
    } expected[] = {
        {"E", timeline::TemplateRole::Effect, false, false},
        {"W", timeline::TemplateRole::Transition, true, true},
        {"T", timeline::TemplateRole::Objects, false, true},
    };
    for (std::size_t i = 0; i < dragged.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(dragged[i].key, expected[i].key);
        EXPECT_EQ(dragged[i].name, expected[i].key);
        EXPECT_EQ(dragged[i].role, expected[i].role);
        EXPECT_EQ(dragged[i].fitsMixPoints, expected[i].fitsMixPoints);
        EXPECT_EQ(dragged[i].applicable, expected[i].applicable);
    }
    // After the drop the service holds what it held before (nothing: a drag from elsewhere).
    port.DropDone();
    EXPECT_FALSE(port.IsOwnTemplateDrag());
    drags.SetDragBytes("E\nW\nT\n");
    // The files waited for are those of the templates the drop names, found by their ids.
    EXPECT_TRUE(port.WaitForTemplateFiles(dragged, {}));
    ASSERT_EQ(waited.size(), 1u);
    EXPECT_EQ(waited[0], (std::vector<std::string>{"E", "W", "T"}));
    // A template the catalogue no longer holds is an opening error, nothing made.
    std::vector<timeline::TemplateError> errors;
    timeline::DraggedTemplate missing;
    missing.key = "gone";
    missing.name = "Gone";
    EXPECT_FALSE(
        port.InstantiateTemplate(missing, nullptr, nullptr, nullptr, 0, -1, errors, false, false)
            .ok);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, catalogue::kTemplateOpening);
    EXPECT_EQ(errors[0].name, "Gone");
}

} // namespace
