#pragma once
// A project of its own for the sprite and duplicate tests: 320 x 240 at 25 fps with scenes made on
// request, solid test drawables placed in them, frames rendered through the scene's container,
// and the headless grid rows of the text objects' tests. Never part of the program.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestEnvironment.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/EditGroupSync.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/sprite/DuplicateObject.h"
#include "objects/sprite/SpriteObject.h"
#include "objects/text/TextGridTestRows.h"
#include "pixel/core/ImageView.h"

namespace qc::spritetest {

using qc::project::CProject;
using qc::project::CScene;
using namespace qc::objtest;

struct SpriteProject {
    MyMem::TRefPtr<CProject> project;
    std::vector<ObjectRef> held;

    SpriteProject() {
        qc::project::InstallSceneFactory();
        CObjectFactory& factory = CObjectFactory::Instance();
        RegisterModelObjectClasses(factory);
        RegisterSpriteObjectClasses(factory);
        factory.RegisterAny(kTestSolidClass, [] { return new CTestSolidDrawable(); });
        project = CProject::CreateNew(nullptr, false);
        project->SetResolution(320, 240);
        project->SetFrameRate(25);
    }
    ~SpriteProject() {
        held.clear();
        if (project)
            project->RemoveAllScenes();
    }
    CScene* AddScene(const std::string& title = {}, int frames = 100) {
        auto ref = project->AddNewScene();
        auto* scene = dynamic_cast<CScene*>(ref.Get());
        EXPECT_NE(scene, nullptr);
        if (!title.empty())
            scene->SetTitle(title);
        scene->SetDuration(frames, false, nullptr);
        return scene;
    }
    // Adds a top-level object over the whole span (the container and the test hold it).
    template <class T> T* Add(CScene* scene, T* object, CRectD r, int duration = 100) {
        held.push_back(ObjectRef(object));
        object->SetStartAndDuration(0, duration, false);
        BlendingSettings blending;
        blending.Mode = 100;
        object->SetOwnBlending(blending);
        EXPECT_TRUE(scene->GetContainer()->Add(object));
        object->SetRect(r.left, r.top, r.right, r.bottom);
        object->Release();
        return object;
    }
    // A solid drawable of an ARGB colour that composes into a parent with an image.
    static CTestSolidDrawable* Solid(std::uint32_t argb, CRectD r, int duration = 100) {
        auto* solid = new CTestSolidDrawable(kObjFilterOnParent);
        solid->Colour = argb;
        solid->SetRect(r.left, r.top, r.right, r.bottom);
        solid->SetStartAndDuration(0, duration, false);
        BlendingSettings blending;
        blending.Mode = 100;
        solid->SetOwnBlending(blending);
        return solid;
    }
    // The frame at a time, on opaque black.
    static void Render(CScene* scene, int frame, CBufferedImage& image) {
        CObjectsContainer* c = scene->GetContainer();
        c->SetCurrentTime(frame, false);
        ASSERT_TRUE(image.Create(320, 240, 32, true));
        image.Fill(0xFF000000);
        image.SetOpaque(true);
        c->PrepareObjects(&image, 1.0, 0, false, false, false, true, false);
    }
};

// BGRA bytes of a pixel.
inline std::uint32_t PixelAt(CBufferedImage& image, int x, int y) {
    const std::uint8_t* p = qc::pixel::GetRowAddress(image.Pixels(), y, image.Stride()) + x * 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace qc::spritetest
