// A text object converted into free shapes or polylines inside a scene's container, every unit
// and control point entering through the container's Add. Reports characters per second and the
// objects made; the container rebuilds its flat list on every add, so the cost per character grows
// with the objects already in the scene.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"

namespace {

constexpr char16_t kSentence[] = u"The quick brown fox jumps over the lazy dog. ";

LOGFONTW BenchFont() {
    LOGFONTW font{};
    font.lfHeight = -48;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    font.lfQuality = 4;
    richtext::CopyFaceName(u"Liberation Sans", font);
    return font;
}

void BM_ConvertText(benchmark::State& state) {
    const int mode = int(state.range(0));
    const int characters = int(state.range(1));
    qc::objtest::RegisterTestObjectClasses();
    RegisterPointObjectClasses(CObjectFactory::Instance());
    RegisterShapeObjectClasses(CObjectFactory::Instance());
    RegisterPolylineObjectClass(CObjectFactory::Instance());
    std::u16string text;
    while (int(text.size()) < characters)
        text += kSentence;
    text.resize(size_t(characters));
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qc::objtest::CTestScene scene;
        auto container = std::make_unique<CObjectsContainer>(&scene);
        auto* object = new CAdvTextObject();
        object->SetRect(0, 0, 1900, 2000);
        object->SetFont(BenchFont(), -2, false);
        object->CEditContainer::SetTextColor(0xFF000000u, -1, false);
        for (char16_t c : text)
            object->InsertCharWithCurrentStyle(c, -1, -1, false);
        object->SetStartAndDuration(0, 250, false);
        container->Add(object);
        object->Release();
        richtext::TextConversionJob job;
        job.settings = std::make_shared<richtext::TextConversionSettings>();
        job.mode = mode;
        state.ResumeTiming();
        object->ConvertToObjects(job, true);
        state.PauseTiming();
        made = container->GetSize() - 1;
        container.reset();
        state.ResumeTiming();
    }
    state.counters["chars/s"] = benchmark::Counter(double(characters) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["objects"] = made;
}

BENCHMARK(BM_ConvertText)
    ->ArgNames({"mode", "chars"})
    ->ArgsProduct({{richtext::kConvertFreeShapes, richtext::kConvertPolylines}, {10, 40, 160}})
    ->Unit(benchmark::kMillisecond);

} // namespace
