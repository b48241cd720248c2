// Every effect class as the factory makes it: the parameters it builds (everything each one holds)
// and the rows it shows in the property grid, for a fresh effect and for its clone, as one digest
// per class against effect_shapes.txt beside this test. A change in how effects declare, build or
// show their parameters that alters any of it fails here with the class's full text.
// QC_WRITE_EFFECT_SHAPES=FILE writes the list anew.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "ParameterDescription.h"
#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/objectkinds/ObjectKinds.h"
#include "base/resources/ResourceStore.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "platform/window/headless/Harness.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace {

// Picture and audio effects, and the text effects that act on a text object's characters.
bool IsEffectClass(int classId) {
    return (classId >= 1000 && classId < 3000) || (classId >= 4000 && classId < 4100);
}

// A base that is declared (its kind in the table) and makes no objects of its own: every other
// kind of an effect must make objects.
bool IsAbstractBase(int classId) {
    const CObjectFactory& factory = CObjectFactory::Instance();
    return factory.FindDeclaration(classId) && !factory.IsRegistered(classId);
}

// The grid that remembers its top-level rows.
class RecordingGrid : public qc::ui::CPropertyGridEx {
public:
    std::vector<IGridItem*> roots;
    IGridItem* AddGridCategory(const std::string& caption) override {
        IGridItem* row = qc::ui::CPropertyGridEx::AddGridCategory(caption);
        roots.push_back(row);
        return row;
    }
};

std::string Buttons(const IGridItem& row) {
    std::string out;
    if (!row.HasInplaceButtons())
        return out;
    for (int i = 0; i < row.GetInplaceButtonCount(); ++i) {
        const IGridInplaceButton* b = row.GetInplaceButton(i);
        if (!b)
            continue;
        out += " button(" + std::to_string(b->GetID()) + " " + std::to_string(int(b->GetKind())) +
               " \"" + b->GetCaption() + "\" \"" + b->GetTooltip() + "\" " +
               std::to_string(b->IsVisible()) + std::to_string(b->GetEnabled()) +
               std::to_string(b->GetCheck()) + " " + std::to_string(b->GetCommand()) + " " +
               std::to_string(b->GetIconIndex()) + ")";
    }
    return out;
}

void Rows(const IGridItem& row, int depth, std::string& out) {
    out +=
        std::string(std::size_t(depth) * 2, ' ') + std::to_string(int(row.GetItemKind())) + " \"" +
        row.GetCaption() + "\" = \"" + row.GetValue() + "\" desc=\"" + row.GetDescription() +
        "\" tip=\"" + row.GetTooltip() + "\" flags=" + std::to_string(row.GetFlags()) +
        " hidden=" + std::to_string(row.IsHidden()) + " ro=" + std::to_string(row.GetReadOnly()) +
        " open=" + std::to_string(row.IsExpanded()) + Buttons(row);
    for (int i = 0; i < row.GetConstraintCount(); ++i)
        out += " [" + row.GetConstraintText(i) + "]";
    out += "\n";
    for (int i = 0; i < row.GetChildCount(); ++i)
        Rows(*row.GetChild(i), depth + 1, out);
}

// FNV-1a, 64 bits.
std::string Digest(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

class EffectShapes : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 500, 600}, nullptr, 0));
        ASSERT_TRUE(grid.Create(RECT{0, 0, 500, 600}, &owner, 5));
        grid.ShowHelp(false);
        h.Pump();
    }
    // The object's parameters and grid rows as text.
    std::string Shape(CBaseObject& object) {
        std::string out;
        for (const auto& p : object.GetParameters())
            out += qctools::DescribeParameter(*p) + "\n";
        grid.ResetContent();
        grid.roots.clear();
        GridRefreshContext c;
        c.grid = &grid;
        c.duration = 100;
        object.FillPropertyGrid(c);
        for (IGridItem* row : grid.roots)
            Rows(*row, 0, out);
        return out;
    }

    wk::test::Harness h;
    wk::Wnd owner;
    RecordingGrid grid;
};

TEST_F(EffectShapes, EveryEffectClassKeepsItsParametersAndRows) {
    qc::app::RegisterProgramKinds();
    const auto listed = qc::test::SourceDir() / "tests" / "effects" / "effect_shapes.txt";
    std::map<int, std::string> expected;
    {
        std::ifstream in(listed);
        int id = 0;
        std::string digest;
        while (in >> id >> digest)
            expected[id] = digest;
    }
    const char* write = std::getenv("QC_WRITE_EFFECT_SHAPES");
    std::ostringstream written;
    int classes = 0;
    for (const auto& kind : qc::base::ObjectKindRows()) {
        if (!IsEffectClass(kind.classId))
            continue;
        CBaseObject* made = CObjectFactory::Instance().Create(kind.classId);
        if (!made) {
            EXPECT_TRUE(IsAbstractBase(kind.classId))
                << "class " << kind.classId << " is not registered";
            continue;
        }
        ObjectRef effect = ObjectRef::Attach(made);
        effect->SetStartAndDuration(0, 100);
        std::string text = Shape(*effect);
        ObjectRef clone = ObjectRef::Attach(effect->Clone(0));
        text += "clone\n" + Shape(*clone);
        const std::string digest = Digest(text);
        written << kind.classId << " " << digest << "\n";
        ++classes;
        if (!write) {
            EXPECT_EQ(expected[kind.classId], digest) << "class " << kind.classId << ":\n" << text;
        }
    }
    EXPECT_GT(classes, 100);
    if (write)
        std::ofstream(write) << written.str();
}

// A row or a choice of a list without words shows as an empty box: every effect's parameters
// have captions, every list item a text, in English as a clean installation has it.
TEST_F(EffectShapes, EveryParameterAndListItemHasWords) {
    qc::app::RegisterProgramKinds();
    qc::resources::ResourceStore store{""};
    qc::base::CProgramStringSource english(&store);
    auto& language = qc::base::CLanguageManager::Instance();
    language.SetStringSource(&english);
    for (const auto& kind : qc::base::ObjectKindRows()) {
        if (!IsEffectClass(kind.classId))
            continue;
        CBaseObject* made = CObjectFactory::Instance().Create(kind.classId);
        if (!made) {
            EXPECT_TRUE(IsAbstractBase(kind.classId))
                << "class " << kind.classId << " is not registered";
            continue;
        }
        ObjectRef effect = ObjectRef::Attach(made);
        effect->SetStartAndDuration(0, 100);
        Shape(*effect);
        std::function<void(const IGridItem&)> check = [&](const IGridItem& row) {
            if (row.IsHidden())
                return;
            EXPECT_FALSE(row.GetCaption().empty()) << "class " << kind.classId << ": a row";
            for (int i = 0; i < row.GetConstraintCount(); ++i)
                EXPECT_FALSE(row.GetConstraintText(i).empty())
                    << "class " << kind.classId << ": " << row.GetCaption() << " item " << i;
            for (int i = 0; i < row.GetChildCount(); ++i)
                check(*row.GetChild(i));
        };
        for (IGridItem* row : grid.roots)
            check(*row);
    }
    language.SetStringSource(nullptr);
}

} // namespace
