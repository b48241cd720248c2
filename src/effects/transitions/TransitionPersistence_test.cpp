// Every transition saved and read back through the object storage keeps its settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestEnvironment.h"
#include "effects/transitions/SwingEffect.h"
#include "effects/transitions/TransitionEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Every parameter's first key (and last for key-framed integers) as text.
std::string Values(CBaseObject& e) {
    // The text lists the parameters in the object's own order, so two objects of one class can be
    // compared as plain strings.
    std::string text;
    for (const auto& p : e.GetParameters()) {
        text += p->GetKeyName() + "=";
        if (p->GetKind() == kParamComplexLong) {
            int first = 0, last = 0;
            // Both ends are written because a key-framed value may differ between them: levels
            // changed by ChangeAll read "Levels=1..99;".
            GetStartEndIntValues(p.get(), &first, &last);
            text += std::to_string(first) + ".." + std::to_string(last);
        } else if (p->GetKind() != kParamCat) {
            // Integers are tried first; a switch throws CNotImplemented and is read again as a
            // boolean, giving 0 or 1.
            std::int32_t v = 0;
            bool b = false;
            try {
                p->GetKeyValue(0, &v);
            } catch (const CNotImplemented&) {
                p->GetKeyValue(0, &b); // switches answer only as booleans
                v = b;
            }
            text += std::to_string(v);
        }
        text += ";";
    }
    return text;
}

// Moves every value off its default: integers inside their range, enumerations to their last
// item, switches off.
void ChangeAll(CBaseObject& e) {
    for (const auto& p : e.GetParameters()) {
        if (p->GetKind() == kParamComplexLong) {
            int lo = 0, hi = 0;
            if (!p->GetIntRange(&lo, &hi)) {
                lo = 0;
                hi = 100;
            }
            // Start and end differ, so a load that restores only one of them is noticed: a range
            // of 8 to 32768 becomes 9 and 32767, both still valid.
            qc::effects::SetStartEndValues(p.get(), lo + 1, hi - 1);
        } else if (auto* en = dynamic_cast<CParameterEnum*>(p.get())) {
            // An enumeration without items is left alone. One whose default is already its last
            // item does not move, as "CellSizeType" of the wipe, which starts at 2.
            if (en->GetItemCount() > 0)
                en->SetKeyValue(0, en->GetItemValue(en->GetItemCount() - 1));
        } else if (p->GetKeyName() == "Directly") {
            p->SetKeyValue(0, 0);
        }
    }
}

} // namespace

TEST(TransitionPersistence, EveryClassKeepsItsSettingsThroughSaveAndLoad) {
    RegisterTransitionEffectClasses(CObjectFactory::Instance());
    for (int id = 1500; id <= 1507; ++id) {
        std::unique_ptr<CBaseObject> saved(CObjectFactory::Instance().Create(id));
        ASSERT_NE(saved, nullptr) << id;
        EXPECT_TRUE(saved->HasKindFlag(0x8000)) << id;
        ChangeAll(*saved);
        // Fields() is filled and compared on its own, since Values and ChangeAll walk only what
        // GetParameters gives.
        if (auto* swing = dynamic_cast<CSwingEffect*>(saved.get()))
            swing->Fields() = {3, 1103, 1206, 1305, 1401, 0, 4, 30, 5, 40};
        // The id in the name gives each class its own file, t1500.stg to t1507.stg.
        const std::string path =
            (qc::test::TestRoot() / ("t" + std::to_string(id) + ".stg")).string();
        {
            // The inner scope destroys the writer after the commit, before the same file is opened
            // for reading.
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            ASSERT_TRUE(saved->Save(root, nullptr)) << id;
            ASSERT_TRUE(root.Commit());
        }
        std::unique_ptr<CBaseObject> loaded(CObjectFactory::Instance().Create(id));
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_TRUE(loaded->Load(root, nullptr)) << id;
        EXPECT_EQ(Values(*loaded), Values(*saved)) << id;
        // A freshly made object must differ from the loaded one; otherwise the equality above
        // could also hold when nothing but defaults came back.
        EXPECT_NE(Values(*loaded),
                  Values(*std::unique_ptr<CBaseObject>(CObjectFactory::Instance().Create(id))))
            << id;
        if (auto* swing = dynamic_cast<CSwingEffect*>(loaded.get())) {
            EXPECT_EQ(swing->Fields(), dynamic_cast<CSwingEffect&>(*saved).Fields());
        }
    }
}
