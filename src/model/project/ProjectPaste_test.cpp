// Pasting another program's picture into a scene of a project: the opaque PNG resource under the
// first free "Image %i.png" name and the image object made of it; and objects with resources
// pasted between two scenes of one project.
#include <gtest/gtest.h>

#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "model/entities/SystemClipboardTestDoubles.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/Scene.h"
#include "platform/imagekit/ImageKit.h"

namespace qc::project {
namespace {

// The class id under which the fixture registers CSlotObject, so image objects made through the
// factory are ones the tests can inspect.
constexpr int kImageClass = 31;

// An object with one resource slot of any kind.
class CSlotObject : public CBaseObject {
public:
    CSlotObject() { InitClass(kImageClass, 0, 0); }
    int GetResourceCount() const override { return 1; }
    ResourceRef GetResource(int) const override { return m_Slot; }
    // Ignores the index, as there is a single slot, and accepts any resource.
    bool SetResource(int, const ResourceRef& resource) override {
        m_Slot = resource;
        return true;
    }
    CBaseObject* Clone(int flags) override {
        auto* c = new CSlotObject();
        c->Copy(this, flags);
        // Copy is the base class's and does not know this slot, so the resource is carried over
        // here. Without this line a copied object would lose its picture.
        c->m_Slot = m_Slot;
        return c;
    }

private:
    ResourceRef m_Slot;
};

// Gives each test a fresh project with one scene of 320 x 240 and a recording clipboard in place
// of the system's.
class ProjectPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factories and resource kinds are installed before the project is created, since the
        // project and its scene are built on them.
        InstallSceneFactory();
        InstallProjectResourceLibrary();
        RegisterImageResourceKind();
        CObjectFactory::Instance().RegisterAny(kImageClass, [] { return new CSlotObject(); });
        SetSystemClipboard(clipboard);
        project = CProject::CreateNew(nullptr, false);
        project->AddNewScene();
        // A plain pointer into the scene, usable only while project keeps that scene alive. The
        // reference cast throws if the object is no CScene.
        container = dynamic_cast<CScene&>(*project->GetScenes().at(0)).GetContainer();
        container->SetVirtualSize({320, 240});
        container->SetClipboardHandler(&handler);
    }
    // Undoes the global registrations so that they do not leak into other tests.
    void TearDown() override {
        SetSystemClipboard(nullptr);
        CObjectFactory::Instance().Unregister(kImageClass);
        GetProjectServices() = ProjectServices{};
    }
    CResourceLibrary& Store() { return *project->GetLibrary()->GetResourceStore(); }
    // A PNG of one shade added to the library under a name.
    ResourceObjectRef AddNamed(const std::string& name, std::uint8_t shade) {
        // 4 x 4 pixels of 4 bytes make 64 bytes with a row length of 16. The shade fills the alpha
        // byte too, and different shades give different pictures.
        std::vector<std::uint8_t> bgra(4 * 4 * 4, shade), png;
        EXPECT_TRUE(imgkit::EncodePng(bgra.data(), 4, 4, 16, png));
        auto stream = MemoryStream::Create(std::string(png.begin(), png.end()));
        return Store().GetOrAddImageFromStream(stream.get(), name);
    }

    std::shared_ptr<CRecordingClipboard> clipboard = std::make_shared<CRecordingClipboard>();
    CDiagramClipboardHandler handler;
    ProjectRef project;
    CObjectsContainer* container = nullptr;
};

TEST_F(ProjectPasteTest, APastedPictureBecomesAnOpaqueImageUnderTheFirstFreeName) {
    // With "Image.png" and "Image 2.png" taken, the pasted picture is expected as "Image 3.png".
    ASSERT_TRUE(AddNamed("Image.png", 10));
    ASSERT_TRUE(AddNamed("Image 2.png", 20));
    // A 3 x 2 picture with a transparent first pixel.
    ClipboardBitmap bitmap{3, 2, std::vector<std::uint8_t>(24, 0x80)};
    // Byte 3 is the alpha of the first pixel. The others keep 0x80, so the picture holds both
    // fully and partly transparent pixels.
    bitmap.bgra[3] = 0;
    clipboard->bitmap = bitmap;
    clipboard->RegisterFormat("ZarnikQuillcut");
    const int undo = container->GetUndoCount();
    container->Paste();

    ResourceObjectRef made = Store().FindResourceByFileName("Image 3.png", -1);
    ASSERT_TRUE(made);
    // The whole paste must count as a single undo step.
    EXPECT_EQ(container->GetUndoCount(), undo + 1);
    const auto& top = container->GetLayersCollection()->GetObjects();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->GetResource(0).Get(), made.Get());
    // The 3 x 2 picture is stretched over the full 320 x 240 set in SetUp.
    EXPECT_EQ(top[0]->GetRectF(), (CRectD{0, 0, 320, 240})) << "over the paper";
    EXPECT_TRUE(top[0]->IsSelected());

    // The stored picture is the clipboard's, made opaque.
    ASSERT_TRUE(made->m_MediaStream);
    const ULONGLONG size = GetStreamSize(made->m_MediaStream.get());
    std::string bytes(std::size_t(size), '\0');
    ASSERT_TRUE(SUCCEEDED(ReadStreamBytes(made->m_MediaStream.get(), bytes.data(), size)));
    const std::size_t read = bytes.size();
    imgkit::Picture picture;
    std::string error;
    ASSERT_TRUE(imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), read, 0,
                               picture, &error))
        << error;
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    // Alpha went from 0 to 255 while the blue byte kept its 0x80, so the colour was neither
    // blended nor cleared.
    EXPECT_EQ(picture.bgra[3], 255);
    EXPECT_EQ(picture.bgra[0], 0x80);
}

TEST_F(ProjectPasteTest, CopiesBetweenScenesOfOneProjectKeepTheirResources) {
    ResourceObjectRef picture = AddNamed("Logo.png", 99);
    ASSERT_TRUE(picture);
    auto* logo = new CSlotObject();
    logo->SetResource(0, ResourceRef(picture.Get()));
    logo->SetStartAndDuration(0, 25);
    ASSERT_TRUE(container->Add(logo));
    // Gives up the test's own reference. The container holds the object from here on, which keeps
    // logo valid for the copy below.
    logo->Release();
    // Keeps the copy inside the handler. The second scene gets the same handler, which is how the
    // objects reach it.
    handler.SetUseSystemClipboard(false);
    handler.Copy(container, {logo});

    project->AddNewScene();
    CObjectsContainer* other = dynamic_cast<CScene&>(*project->GetScenes().at(1)).GetContainer();
    other->SetClipboardHandler(&handler);
    other->Paste();
    const auto& there = other->GetLayersCollection()->GetObjects();
    ASSERT_EQ(there.size(), 1u);
    // Compares pointers: the pasted object must share the very same resource, not an equal copy of
    // it.
    EXPECT_EQ(there[0]->GetResource(0).Get(), picture.Get());
}

} // namespace
} // namespace qc::project
