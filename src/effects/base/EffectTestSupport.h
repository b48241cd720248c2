#pragma once
// Test fixtures of the effects: a storage holding one properties section written by the test, and
// an effect loaded from it.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/processingmode/ProcessingMode.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/AppOpenGLTestDouble.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::effecttest {

// Writes a file whose root holds the section (null callback: no section), then loads the effect
// from it; returns what Load returned.
inline bool LoadWithSection(CBaseObject& effect, const FMTID& fmtid,
                            const std::function<void(CPropertiesWriter&)>& fill,
                            const std::string& name = "effect.stg") {
    const std::string path = (qc::test::TestRoot() / name).string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_FALSE(root.IsFailed());
        if (fill) {
            CPropertiesWriter w = root.CreateProperties(fmtid);
            fill(w);
            w.CloseProperties();
        }
        EXPECT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    return effect.Load(root, nullptr);
}

// Puts the effect (taking over the caller's reference) as object 2 under a drawable (object 1)
// of the container, over frames [start, start + duration) of it, shown now.
inline void AttachShown(qc::objtest::CTestContainer& container, CBaseObject* effect, int start = 0,
                        int duration = 100, int parentDuration = 100) {
    CBaseObject* parent = qc::objtest::MakeDrawable(1, 0, parentDuration);
    effect->SetObjectId(2);
    effect->SetStartAndDuration(start, duration);
    parent->AddChild(effect);
    effect->Release();
    container.AddTop(parent);
    effect->SetVisibilityState(1);
}

// A stand-in for the key editor's key operations in drags at a frame: keys stand at their
// position x duration rounded; installed while a KeyOpsScope lives.
class TestKeyPointOps : public IKeyPointOps {
public:
    int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter,
                            bool* exact) const override {
        *exact = false;
        const auto* p = dynamic_cast<const CParameterComplexDouble*>(parameter);
        if (!p)
            return -1;
        for (int i = 0; i < p->GetKeyPointCount(); ++i) {
            const int at = int(std::lround(p->GetPoints()[i]->m_Position * duration));
            if (at == frame) {
                *exact = true;
                return i;
            }
            if (at > frame)
                return i;
        }
        return -1;
    }
    void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter,
                             bool* needed) const override {
        const int mode = parameter->GetChangingMode();
        if (mode == 0)
            return;
        if (mode == 1) {
            bool exact = false;
            const int i = FindKeyPointAtFrame(frame, duration, parameter, &exact);
            if (exact && (i == 0 || i == parameter->GetKeyPointCount() - 1))
                return;
        }
        *needed = true;
    }
    void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter,
                              double value) const override {
        auto* p = dynamic_cast<CParameterComplexDouble*>(parameter);
        if (!p)
            return;
        if (p->GetChangingMode() < 2)
            p->SetChangingMode(2, true);
        bool exact = false;
        const int i = FindKeyPointAtFrame(frame, duration, p, &exact);
        if (exact || i < 0)
            return;
        p->GetPoints().insert(
            p->GetPoints().begin() + i,
            std::make_unique<CParameterComplexDouble::KeyPoint>(double(frame) / duration, value));
        p->RecalcCurves();
    }
};

struct KeyOpsScope {
    TestKeyPointOps ops;
    IKeyPointOps* previous = SetKeyPointOps(&ops);
    ~KeyOpsScope() { SetKeyPointOps(previous); }
};

// For the life of the scope the application reports a running GL device and effects resolve their
// processing modes as the program does (tests that draw effects on a device).
class GpuEffectsScope {
public:
    GpuEffectsScope() {
        m_Gl.running = true;
        SetAppOpenGLAccess(&m_Gl);
        qc::SetProcessingModeResolver(ResolveProcessingMode);
    }
    ~GpuEffectsScope() {
        SetAppOpenGLAccess(nullptr);
        qc::SetProcessingModeResolver(nullptr);
    }
    GpuEffectsScope(const GpuEffectsScope&) = delete;
    GpuEffectsScope& operator=(const GpuEffectsScope&) = delete;

private:
    CFakeAppOpenGL m_Gl;
};

// A 256 × 2 picture with every byte value in every channel and varied alpha.
inline void FillRamp(CBufferedImage& image) {
    ASSERT_TRUE(image.Create(256, 2, 32, false));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(255 - x);
            p[2] = std::uint8_t((x * 7) & 255);
            p[3] = std::uint8_t(y ? x : 255 - x);
        }
    image.SetOpaque(false);
}

// The menu service answering one command at the mouse position while installed.
struct MenuAnswer : IMenuService {
    int answer = 0;
    std::vector<MenuItem> shown;
    void TrackPopup(const std::vector<MenuItem>&, POINT, IHostWindow*) override {}
    int ChooseAtMouse(const std::vector<MenuItem>& items) override {
        shown = items;
        return answer;
    }
};
struct MenuScope {
    std::shared_ptr<MenuAnswer> menus = std::make_shared<MenuAnswer>();
    MenuScope() { SetMenuService(menus); }
    ~MenuScope() { SetMenuService(nullptr); }
};

} // namespace qc::effecttest
