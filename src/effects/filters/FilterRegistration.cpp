#include "effects/filters/FilterEffect.h"

#include "effects/filters/BlurEffects.h"
#include "effects/filters/DeLogoEffect.h"
#include "effects/filters/MotionBlurEffect.h"
#include "effects/filters/NeighbourFilters.h"
#include "effects/filters/NoiseFilters.h"
#include "model/objectbase/ObjectFactory.h"
#include "pixel/kernels/KernelInstaller.h"

void RegisterFilterEffectClasses(CObjectFactory& factory) {
    // The Gaussian and motion blurs draw through the canvas image's kernel set.
    qc::pixel::InstallCpuEffectKernels();
    auto add = [&factory]<class T>(int id, T*) {
        factory.Register(id, [] { return static_cast<CBaseObject*>(new T()); });
    };
    add(1212, static_cast<CBoxBlurEffect*>(nullptr));
    add(1200, static_cast<CStackBlurEffect*>(nullptr));
    add(1201, static_cast<CGaussianBlurEffect*>(nullptr));
    add(1214, static_cast<CDeLogoEffect*>(nullptr));
    add(1202, static_cast<CMotionBlurEffect*>(nullptr));
    add(1213, static_cast<COilPaintEffect*>(nullptr));
    add(1206, static_cast<CDiffuseEffect*>(nullptr));
    add(1207, static_cast<CEmbossEffect*>(nullptr));
    add(1209, static_cast<CMaximalEffect*>(nullptr));
    add(1210, static_cast<CMedianEffect*>(nullptr));
    add(1208, static_cast<CMinimalEffect*>(nullptr));
    add(1203, static_cast<CSharpenEffect*>(nullptr));
    add(1205, static_cast<CNoiseEffect*>(nullptr));
    add(1204, static_cast<CPixelizeEffect*>(nullptr));
    add(1211, static_cast<CWienerEffect*>(nullptr));
}
