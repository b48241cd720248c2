#include "media/containermode/ContainerProcessingMode.h"

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/AppOpenGLTestDouble.h"
#include "model/params/EffectHelpers.h"

namespace qc {
namespace {

// A scene container in a given mode.
struct CModeContainer : objtest::CTestContainer {
    int ContainerMode = 0;
    int GetContainerMode() const override { return ContainerMode; }
};

TEST(ContainerProcessingMode, RequestsDevicesAndBatchContainers) {
    EXPECT_EQ(GetContainerProcessingMode(2, nullptr), 1); // no device layer installed

    base::AppParameterEntry table[] = {{base::kAppParamBool, "UseHWProcessing", nullptr}, {}};
    std::int32_t useHW = 1;
    table[0].variable = &useHW;
    base::SetAppParameterTable(table);
    CFakeAppOpenGL gl;
    SetAppOpenGLAccess(&gl);
    struct Case {
        bool running, startSucceeds;
        std::int32_t useHW, request, containerMode;
        bool batchOnCpu;
        std::int32_t expected;
        int starts;
    } cases[] = {
        {false, true, 1, 0, 0, false, 1, 0},  // no device: the CPU, nothing started
        {false, true, 1, 1, 0, false, 1, 0},  //
        {false, true, 1, 2, 0, false, 2, 1},  // request 2 starts the device
        {false, false, 1, 2, 0, false, 1, 1}, // which may not start
        {true, false, 1, 1, 0, false, 1, 0},  // request 1 is always the CPU
        {true, false, 0, 0, 0, false, 1, 0},  // the default mode is the CPU
        {true, false, 1, 0, 0, false, 2, 0},  //
        {true, false, 1, 2, 2, false, 2, 0},  // a batch container without the switch
        {true, false, 1, 2, 2, true, 1, 0},   // and with it
        {true, false, 1, 0, 1, true, 2, 0},   // the switch touches batch containers only
    };
    for (const Case& c : cases) {
        gl = CFakeAppOpenGL{};
        gl.running = c.running;
        gl.startSucceeds = c.startSucceeds;
        useHW = c.useHW;
        SetBatchContainersOnCpu(c.batchOnCpu);
        CModeContainer container;
        container.ContainerMode = c.containerMode;
        EXPECT_EQ(GetContainerProcessingMode(c.request, &container), c.expected)
            << c.running << c.useHW << c.request << c.containerMode << c.batchOnCpu;
        EXPECT_EQ(gl.starts, c.starts);
    }
    SetBatchContainersOnCpu(false);
    SetAppOpenGLAccess(nullptr);
    base::SetAppParameterTable(nullptr);
}

} // namespace
} // namespace qc
