// The transition item on the headless backend: what it paints, which picture it takes and which
// drags it accepts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/window/core/ReportControl.h"
#include "platform/window/headless/Harness.h"
#include "ui/icons/IconLoader.h"
#include "ui/templates/TransitionItem.h"

namespace {

using namespace qc::timeline;
using namespace wk;

class Clip : public qc::objtest::CTestClass<CDrawableObject> {
public:
    Clip() : CTestClass(33, "CVideoObject", 0x8020025, 0) {}
};

class PaneFake : public ITransitionItemPane {
public:
    CBaseObject* object = nullptr;
    int drops = 0;
    CBaseObject* GetCurrentObject() const override { return object; }
    bool ApplyDroppedTemplates(CTransitionItem&, const std::vector<DraggedTemplate>& t) override {
        drops += int(t.size());
        return true;
    }
};

class DragFake : public ITemplateDropPort {
public:
    std::vector<DraggedTemplate> dragged;
    bool own = false;
    std::vector<DraggedTemplate> GetDraggedTemplates() const override { return dragged; }
    bool IsOwnTemplateDrag() const override { return own; }
};

constexpr UINT kFormat = 0xC123;

class TransitionItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100},
                                    nullptr, 0));
        ASSERT_TRUE(item.Create("QcTransitionItem", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 74, 46},
                                &parent, 100));
        folder = std::filesystem::temp_directory_path() /
                 ("qc_transition_item_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "FileCache/Templates/Thumbnails");
        item.SetDataFolder(folder.string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::uint32_t Centre() {
        const gfx::Image shot = h.Render(parent.m_hWnd);
        return shot.GetPixel(42, 28) & 0xFFFFFF;
    }
    wk::test::Harness h;
    Wnd parent;
    CTransitionItem item;
    std::filesystem::path folder;
};

// Disabled: dark grey whatever the picture; enabled without a picture grey, green when marked;
// with a thumbnail the picture stretched over the item.
TEST_F(TransitionItemTest, PaintsTheStateOrThePicture) {
    EXPECT_EQ(Centre(), 0x777777u);
    item.SetMarked(true, false);
    EXPECT_EQ(Centre(), 0x00FF00u);
    // A real thumbnail: a 16 × 8 picture of one colour.
    std::vector<std::uint8_t> bgra(16 * 8 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 0x20;
        bgra[i + 1] = 0x80;
        bgra[i + 2] = 0xE0;
        bgra[i + 3] = 0xFF;
    }
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(imgkit::EncodeJpeg(bgra.data(), 16, 8, 64, 95, jpeg));
    const std::string id = "{6F2C1A00-1B2C-4D5E-8F90-0A1B2C3D4E5F}";
    std::ofstream(folder / "FileCache/Templates/Thumbnails" / (id + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    item.SetTemplateThumbnail(id);
    ASSERT_TRUE(item.HasPicture());
    EXPECT_EQ(item.GetPicture().Width(), 16);
    const std::uint32_t c = Centre();
    EXPECT_NEAR(int(c & 0xFF), 0x20, 4);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 0x80, 4);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 0xE0, 4);
    item.EnableWindow(FALSE);
    EXPECT_EQ(Centre(), 0x333333u);
}

// A missing thumbnail, an id with "/" or "..", or one not of the catalogue's form: the default
// transition picture; clearing the mark with the fade picture asked: the default fade-out one.
TEST_F(TransitionItemTest, FallsBackToTheDefaultPictures) {
    const gfx::Image fallback = qc::ui::LoadPictureResource("IDR_PNG_DEF_TRANSITION");
    ASSERT_FALSE(fallback.IsNull());
    // A file that would lie outside the folder.
    std::ofstream(folder / "FileCache/Templates/x.jpg") << "not a picture";
    for (const char* id : {"{0000-1111}", "../x", "a/b", "..", "", "NOTHEX"}) {
        SCOPED_TRACE(id);
        item.SetTemplateThumbnail(id);
        ASSERT_TRUE(item.HasPicture());
        EXPECT_EQ(item.GetPicture().Width(), fallback.Width());
        EXPECT_EQ(item.GetPicture().GetPixel(30, 18), fallback.GetPixel(30, 18));
    }
    EXPECT_EQ(GetTemplateThumbnailPath("/d/", "../x"), "");
    EXPECT_EQ(GetTemplateThumbnailPath("/d", "{AB-12}"),
              "/d/FileCache/Templates/Thumbnails/{AB-12}.jpg");

    const gfx::Image fade = qc::ui::LoadPictureResource("IDR_PNG_DEF_FADEOUT");
    ASSERT_FALSE(fade.IsNull());
    item.SetMarked(false, true);
    EXPECT_EQ(item.GetPicture().GetPixel(2, 2), fade.GetPixel(2, 2));
    item.SetMarked(false, false);
    EXPECT_FALSE(item.HasPicture());
}

// Which drags are taken: a transition template over the mix-in item of an object without a
// mix-in is refused, over the other item taken; an object without mix settings (audio) and no
// object refuse everything; a drag that merely offers the format, without this process's token
// or the pane's own-drag flag, is refused.
TEST_F(TransitionItemTest, AcceptsOnlyOwnFittingDrags) {
    PaneFake pane;
    DragFake drag;
    drag.dragged = {{.role = TemplateRole::Transition, .key = "{A}", .name = "A"}};
    Clip clip;
    clip.SetMix(0, 10);
    pane.object = &clip;
    DataObject own;
    own.SetBytes(kFormat, wk::ReportControl::ProcessDragToken());
    DataObject foreign;
    foreign.SetBytes(kFormat, "someone else's drag");

    item.Activate(&pane, &drag, kFormat, true);
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_NONE); // no mix-in
    clip.SetMix(5, 10);
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_COPY);
    EXPECT_EQ(item.DragOverEffect(&foreign), DROPEFFECT_NONE);
    drag.own = true;
    EXPECT_EQ(item.DragOverEffect(&foreign), DROPEFFECT_COPY);
    drag.own = false;

    clip.SetMix(0, 10);
    item.Activate(&pane, &drag, kFormat, false);
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_COPY);
    EXPECT_EQ(item.DropTemplates(&own), DROPEFFECT_COPY);
    EXPECT_EQ(pane.drops, 1);
    EXPECT_EQ(item.DropTemplates(&foreign), DROPEFFECT_NONE);
    EXPECT_EQ(pane.drops, 1);
    // A drop that arrives through the window's registered target.
    EXPECT_EQ(wk::DeliverDrop(item.m_hWnd, own, 0, POINT{20, 20}), DROPEFFECT_COPY);
    EXPECT_EQ(pane.drops, 2);

    // Not a transition: only templates made for mix points.
    drag.dragged = {{.role = TemplateRole::Objects, .key = "{E}", .name = "E"}};
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_NONE);
    drag.dragged[0].fitsMixPoints = true;
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_COPY);

    std::unique_ptr<CBaseObject> audio(qc::objtest::MakeAudioObject());
    pane.object = audio.get();
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_NONE);
    pane.object = nullptr;
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_NONE);
    drag.dragged.clear();
    pane.object = &clip;
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_NONE);
    item.Deactivate();
    EXPECT_EQ(item.DragOverEffect(&own), DROPEFFECT_NONE);
    EXPECT_EQ(wk::DeliverDrop(item.m_hWnd, own, 0, POINT{20, 20}), DROPEFFECT_NONE);
}

} // namespace
