/*
 * Makes the filter effects known to the object factory and installs the CPU kernels that some of
 * them draw through.
 */
#include "effects/filters/FilterEffect.h"

#include "effects/filters/BlurEffects.h"
#include "effects/filters/DeLogoEffect.h"
#include "effects/filters/MotionBlurEffect.h"
#include "effects/filters/NeighbourFilters.h"
#include "effects/filters/NoiseFilters.h"
#include "model/objectbase/ObjectFactory.h"
#include "pixel/kernels/KernelInstaller.h"

// The list is kept by hand: a new filter effect needs its own Register line here and its header
// above. The kernels are installed first, so they are in place before the factory knows the
// classes.
void RegisterFilterEffectClasses(CObjectFactory& factory) {
    // The Gaussian and motion blurs draw through the canvas image's kernel set.
    qc::pixel::InstallCpuEffectKernels();
    factory.Register<CBoxBlurEffect>();
    factory.Register<CStackBlurEffect>();
    factory.Register<CGaussianBlurEffect>();
    factory.Register<CDeLogoEffect>();
    factory.Register<CMotionBlurEffect>();
    factory.Register<COilPaintEffect>();
    factory.Register<CDiffuseEffect>();
    factory.Register<CEmbossEffect>();
    factory.Register<CMaximalEffect>();
    factory.Register<CMedianEffect>();
    factory.Register<CMinimalEffect>();
    factory.Register<CSharpenEffect>();
    factory.Register<CNoiseEffect>();
    factory.Register<CPixelizeEffect>();
    factory.Register<CWienerEffect>();
}
