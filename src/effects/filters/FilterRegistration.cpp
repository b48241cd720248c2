#include "effects/filters/FilterEffect.h"

#include "effects/filters/BlurEffects.h"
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
}
