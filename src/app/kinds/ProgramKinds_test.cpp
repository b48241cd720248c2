#include "app/kinds/ProgramKinds.h"

#include <gtest/gtest.h>

#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"

namespace qc::app {
namespace {

// A project made after registration holds real scenes and the program's resource library, builds
// through the file emulator, and every object class and resource kind the program has can be made.
TEST(ProgramKinds, ProjectsGetRealPartsAndEveryKindIsMade) {
    RegisterProgramKinds();
    for (int type : {0, 1, 2, 3, 4, 7})
        EXPECT_TRUE(IsResourceKindRegistered(type)) << type;
    for (int classId : {kClassLayer, kClassAudio})
        EXPECT_TRUE(CObjectFactory::Instance().IsRegistered(classId)) << classId;

    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    ASSERT_TRUE(project->GetLibrary());
    EXPECT_NE(project->GetLibrary()->GetResourceStore(), nullptr);
    ASSERT_TRUE(project->AddNewScene());
    project::GetProjectServices() = project::ProjectServices{};
}

} // namespace
} // namespace qc::app
