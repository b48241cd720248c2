// qcscene commands that render scenes.
//   render --fixture f2 --time T --threads N --out FILE
//       builds the fixture scene, renders the frame at time T with N preparing threads (0: the
//       calling thread alone, -1: every thread) and writes its B, G, R, A rows top row first.
//       Fixture f2 (320 x 180, objects of the test registry): a group whose children are composed
//       into it, a duplicate of an object of the same frame, two objects on one layer overlapping
//       by mix-out and mix-in, objects at fractional positions and in several blend modes.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "StripeWorkers.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::objtest;

constexpr int kWidth = 320, kHeight = 180;

CTestSolidDrawable* AddSolid(CObjectsContainer& c, double l, double t, double r, double b,
                             std::uint32_t colour, int start, int duration, int mode,
                             std::uint64_t kind = 0) {
    auto* o = new CTestSolidDrawable(kind);
    o->SetRect(l, t, r, b);
    o->Colour = colour;
    o->Pattern = true;
    o->SetStartAndDuration(start, duration);
    o->SetOwnBlending({mode, 4, 0, 1, 0, 1000});
    c.Add(o);
    o->Release();
    return o;
}

void AddChild(CObjectsContainer& c, CBaseObject* parent, double l, double t, double r, double b,
              std::uint32_t colour) {
    auto* o = new CTestSolidDrawable(kObjFilterOnParent);
    o->SetRect(l, t, r, b);
    o->Colour = colour;
    o->Pattern = true;
    o->SetStartAndDuration(0, 100);
    o->SetOwnBlending({100, 0, 0, 1, 0, 1000});
    c.AttachChild(parent, o, -1);
    o->Release();
}

void BuildF2(CObjectsContainer& c) {
    CTestSolidDrawable* group =
        AddSolid(c, 10, 10, 150, 110, 0xFF203040, 0, 100, 100, kObjHoldsChildren);
    AddChild(c, group, 20, 20, 90, 70, 0xFFC08040);
    AddChild(c, group, 60.5, 40.25, 140, 100, 0x90F0F0F0);
    CTestSolidDrawable* source = AddSolid(c, 120.25, 30.5, 220, 120, 0xC04080FF, 0, 100, 14);
    auto* duplicate = new CTestDuplicate();
    duplicate->SetRect(200, 100, 300, 170);
    duplicate->SetStartAndDuration(0, 100);
    duplicate->SetOwnBlending({100, 0, 0, 1, 0, 700});
    duplicate->SourceId = source->GetObjectId();
    c.Add(duplicate);
    duplicate->Release();
    // Outgoing and incoming on one layer: the outgoing one fades out and is drawn on top.
    CTestSolidDrawable* outgoing = AddSolid(c, 180, 5, 310, 90, 0xFFE01010, 0, 40, 100);
    CTestSolidDrawable* incoming = AddSolid(c, 185.5, 8, 315, 95, 0xFF1010E0, 25, 60, 100);
    outgoing->SetMix(std::nullopt, 15);
    incoming->SetMix(15, std::nullopt);
    if (CLayerObject* layer = c.GetLayerOfObject(outgoing))
        layer->GetObjectIds().push_back(incoming->GetObjectId());
    AddSolid(c, 5.125, 90.75, 140, 175, 0xA0FF2080, 0, 100, 0);
    AddSolid(c, 40, 60.5, 260, 150, 0xFF80FF80, 0, 100, 101);
    AddSolid(c, 90.0625, 5.5, 170.5, 60, 0xB0FFFF00, 0, 100, 100);
}

int Render(const Args& args) {
    std::string fixture, out;
    int time = 0, threads = 0;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--fixture")
            fixture = args[i + 1];
        else if (args[i] == "--time")
            time = std::stoi(args[i + 1]);
        else if (args[i] == "--threads")
            threads = std::stoi(args[i + 1]);
        else if (args[i] == "--out")
            out = args[i + 1];
        else {
            std::fprintf(stderr, "qcscene: render: bad argument \"%s\"\n", args[i].c_str());
            return 2;
        }
    }
    if (fixture != "f2" || out.empty() || args.size() % 2) {
        std::fprintf(stderr, "qcscene: render --fixture f2 --time T --threads N --out FILE\n");
        return 2;
    }
    const qctools::ScopedStripeWorkers stripes;
    RegisterTestObjectClasses();
    CObjectFactory::Instance().RegisterAny(1401, [] { return new CTestFadeOut(); });
    CTestScene scene;
    CObjectsContainer container(&scene);
    container.Initialize(nullptr, true);
    BuildF2(container);
    container.SetCurrentTime(time, false);
    CBufferedImage frame;
    if (!frame.Create(kWidth, kHeight, 32, true)) {
        std::fprintf(stderr, "qcscene: render: no memory for the frame\n");
        return 1;
    }
    container.PrepareObjects(&frame, 1.0, threads, true, false, false, true, true);
    std::ofstream file(out, std::ios::binary);
    for (int y = 0; y < kHeight && file; ++y)
        file.write(reinterpret_cast<const char*>(frame.Pixels() + std::int64_t(y) * frame.Stride()),
                   kWidth * 4);
    if (!file) {
        std::fprintf(stderr, "qcscene: render: cannot write \"%s\"\n", out.c_str());
        return 1;
    }
    std::printf("%dx%d BGRA, %d preparing threads available\n", kWidth, kHeight,
                container.GetPreparingThreadCount());
    return 0;
}

} // namespace

QCSCENE_COMMAND("render", "--fixture f2 --time T --threads N --out FILE", Render);
