// qctext convert: a stored form (or fixture) converted along its glyph outlines inside an
// in-memory scene, every object made printed with its points.

#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "TextCommands.h"
#include "effects/movement/MovePointEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "objects/shapes/RectangleObject.h"
#include "platform/win/Text.h"

namespace qctext {

namespace {

// The points and keys under an object, each level two spaces further in.
void PrintPoints(const CBaseObject& o, std::ostream& out, int depth = 1) {
    char line[256];
    // The formats below already begin with two spaces, so two are taken off the indent when it is
    // printed. Depth 1 gets 0 + 2 spaces, depth 2 gets 2 + 2.
    const std::string indent(size_t(2 * depth), ' ');
    for (const CBaseObject* c : o.GetChildren().GetObjects()) {
        out << indent.substr(2);
        // Service points print their coordinates, flags and handles; any other child is printed as
        // a key with its class id and times.
        if (const auto* p = dynamic_cast<const CServicePoint*>(c)) {
            std::snprintf(line, sizeof line,
                          "  point %.4f %.4f parity %d start %d/%d closed %d handles %.4f %.4f "
                          "%.4f %.4f\n",
                          p->GetLeft(), p->GetTop(), p->m_CWStartPoint, p->m_TrackStartPoint,
                          p->m_NewShapeStartPoint, p->IsClosedPolygon() ? 1 : 0, p->m_CP.v[0],
                          p->m_CP.v[1], p->m_CP.v[2], p->m_CP.v[3]);
        } else {
            std::snprintf(line, sizeof line, "  key %d %.4f %.4f start %d duration %d\n",
                          c->GetClassId(), c->GetLeft(), c->GetTop(), c->GetStartTime(),
                          c->GetDuration());
        }
        out << line;
        // Children at depth 8 are still printed, but nothing below them, which bounds the
        // recursion.
        if (depth < 8)
            PrintPoints(*c, out, depth + 1);
    }
}

} // namespace

// Parses the options, puts the form into a scene of its own, runs the layout with a conversion job
// attached and prints what appeared in the scene. Returns 2 for bad arguments or a form that does
// not load, and 1 when the form cannot be read, does not enter the scene or yields no object.
int ConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string form;
    // -1 marks an option that was not given. The mode must be given, while a fade left at -1 is
    // switched off.
    int mode = -1, granularity = 1, startKind = 0, endKind = 0, fadeIn = -1, fadeOut = -1;
    int bindClass = -1;
    // Wider than int, so -1 can mean "no seed" beside every value the option accepts.
    long long seed = -1;
    bool dump = false;
    int width = 600, height = 200, duration = 250;
    // Accepts a whole decimal number and nothing after it: "12x" and an empty string fail. The
    // bounds keep the cast to int exact and also reject the limit value strtol returns on
    // overflow. On failure the target keeps its old value.
    auto number = [](const std::string& text, int& value) {
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != 0 || v < -1000000000 || v > 1000000000)
            return false;
        value = int(v);
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches no branch and ends up as a bad
        // argument. Since a still refers to the option after i moves on, the message names the
        // option and not its value.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == "--form" && hasValue)
            form = args[++i];
        else if (a == "--mode" && hasValue)
            ok = number(args[++i], mode) && mode >= 0 && mode <= 3;
        else if (a == "--granularity" && hasValue)
            ok = number(args[++i], granularity) && granularity >= 1 && granularity <= 3;
        else if (a == "--orders" && hasValue)
            ok = std::sscanf(args[++i].c_str(), "%d,%d", &startKind, &endKind) == 2 &&
                 startKind >= 0 && startKind <= 2 && endKind >= 0 && endKind <= 2;
        else if (a == "--fade-in" && hasValue)
            ok = number(args[++i], fadeIn);
        else if (a == "--fade-out" && hasValue)
            ok = number(args[++i], fadeOut);
        else if (a == "--bind-class" && hasValue)
            ok = number(args[++i], bindClass);
        else if (a == "--seed" && hasValue) {
            int s = 0;
            ok = number(args[++i], s) && s >= 0;
            seed = s;
        } else if (a == "--size" && hasValue)
            ok = std::sscanf(args[++i].c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
                 height > 0 && width <= 16384 && height <= 16384;
        else if (a == "--duration" && hasValue)
            ok = number(args[++i], duration) && duration > 0;
        else if (a == "--dump")
            dump = true;
        else
            ok = false;
        if (!ok) {
            err << "qctext: convert: bad argument \"" << a << "\"\n";
            return 2;
        }
    }
    if (form.empty() || mode < 0 || !dump) {
        err << "qctext: convert takes --form FORM --mode 0|1|2|3 --dump\n";
        return 2;
    }
    // The classes are registered before the form is loaded and converted, so the factory knows
    // them when objects are made.
    CObjectFactory& factory = CObjectFactory::Instance();
    RegisterModelObjectClasses(factory);
    RegisterPointObjectClasses(factory);
    RegisterShapeObjectClasses(factory);
    RegisterPolylineObjectClass(factory);
    qc::effects::RegisterMovementEffectClasses(factory);

    // A scene's own container: the objects enter it as in the program, under the active one.
    CObjectsContainer scene;
    auto* engine = new richtext::CEditContainer();
    std::string error;
    if (!LoadFormInto(form, *engine, error)) {
        engine->Release();
        err << "qctext: " << error << "\n";
        // The exit code depends on the wording of the loader's message: one that begins with
        // "cannot read" gives 1, any other gives 2.
        return error.rfind("cannot read", 0) == 0 ? 1 : 2;
    }
    engine->SetRect(0, 0, width, height);
    engine->m_rcEdit = RECT{0, 0, width, height};
    engine->m_designWidth = width;
    engine->m_designHeight = height;
    engine->SetStartAndDurationQuiet(0, duration);
    // From here on the scene's reference keeps the text alive, so engine may be used below only
    // because a failed Add returns first.
    const bool added = scene.Add(engine);
    engine->Release(); // the container holds its own reference
    if (!added) {
        err << "qctext: convert: the text does not enter the scene\n";
        return 1;
    }

    richtext::TextConversionJob job;
    job.settings = std::make_shared<richtext::TextConversionSettings>();
    auto& s = *job.settings;
    s.granularity = granularity;
    s.startOrderKind = startKind;
    s.endOrderKind = endKind;
    s.bindClassId = bindClass;
    // A length of 0 still switches the fade on; only a negative one leaves it off, and the unused
    // length is then negative too.
    s.fadeIn = fadeIn >= 0;
    s.fadeInLength = fadeIn;
    s.fadeOut = fadeOut >= 0;
    s.fadeOutLength = fadeOut;
    job.mode = mode;
    // Spread starts over half the text's time; tracking points always spread theirs.
    job.startSpread = startKind || mode == richtext::kConvertTrackingPoints ? duration / 2.0 : 0;
    // This is an integer division, unlike the one for the starts: a duration of 251 gives 125 here
    // and 125.5 there.
    job.endSpread = endKind ? duration / 2 : 0;
    if (seed >= 0)
        job.seed = std::uint32_t(seed);
    richtext::CGlyphOutlineConverter converter;
    // The order matters: the job is begun before the layout that carries it and finished after it.
    // The request holds only a pointer to the job, so the job must outlive the layout call.
    richtext::BeginConversionJob(job, converter);
    richtext::LayoutRequest request;
    request.convert = 1;
    request.conversion = &job;
    engine->RecalcLayout(request);
    converter.FinishConversion(*engine, job);

    char line[256];
    std::snprintf(line, sizeof line, "units %d\n", int(job.unitCount));
    out << line;
    // The top-level objects made, each with what it holds.
    const std::vector<CBaseObject*> top = scene.GetLayersCollection()->GetObjects();
    int made = 0;
    for (const CBaseObject* o : top) {
        // The source text is itself a top-level object of the scene, so it is left out of both the
        // listing and the count.
        if (o == engine)
            continue;
        ++made;
        const CRectD r = o->GetRectF();
        std::snprintf(line, sizeof line,
                      "object %d \"%s\" rect %.4f %.4f %.4f %.4f start %d duration %d\n",
                      o->GetClassId(), o->GetTitle().c_str(), r.left, r.top, r.right, r.bottom,
                      o->GetStartTime(), o->GetDuration());
        out << line;
        PrintPoints(*o, out);
    }
    // A conversion that made no object counts as a failure, although its "units" line has been
    // printed.
    return made > 0 ? 0 : 1;
}

} // namespace qctext
