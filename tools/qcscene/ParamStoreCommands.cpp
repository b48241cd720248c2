// qcscene's stored-parameter commands:
//   param-roundtrip --kind long|double|color|bool --keys N [--mode M] --file F [--record-streams]
//     builds a parameter with N keys, saves it into F (sub-storage "Param0" with its section),
//     loads it back into a fresh parameter and compares the two; prints the key count and "equal".
//   dump FILE
//     lists the storages and streams of a compound file and the named values of its property sets.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Commands.h"
#include "model/params/ParamFrame.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "platform/win/Text.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWalk.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Two commands that share no state are implemented here. The round trip parses its options, builds
// one parameter with a fixed key pattern, writes it to a file, and reads the file back into a
// second, unfilled parameter of the same kind for comparison. The dump walks a storage tree
// through callbacks and prints as it goes, so one unreadable element does not end the listing.
// Both return 2 for bad arguments, 1 for a failure or a difference and 0 otherwise, and the tests
// depend on that split.
struct Options {
    std::string kind = "long";
    long keys = 2;
    int mode = 0;
    std::string file;
    bool recordStreams = false;
};

// An option that takes a value consumes the next argument through ++i. When such an option comes
// last it has no value, matches no branch and ends in the unknown-option message. A repeated
// option overwrites the earlier value. The kind is not checked here; Make does that.
bool ParseOptions(const std::vector<std::string>& args, Options* o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        try {
            if (a == "--kind" && hasValue)
                o->kind = args[++i];
            else if (a == "--keys" && hasValue)
                o->keys = std::stol(args[++i]);
            else if (a == "--mode" && hasValue)
                o->mode = std::stoi(args[++i]);
            else if (a == "--file" && hasValue)
                o->file = args[++i];
            else if (a == "--record-streams")
                o->recordStreams = true;
            else {
                std::fprintf(stderr, "qcscene: unknown option \"%s\"\n", a.c_str());
                return false;
            }
        } catch (const std::exception&) {
            // The reference a was bound before ++i, so the message names the option and not the
            // value that std::stol or std::stoi threw on.
            std::fprintf(stderr, "qcscene: bad value for %s\n", a.c_str());
            return false;
        }
    }
    // Fewer than two keys must be refused because Position divides by n - 1.
    if (o->file.empty() || o->keys < 2 || o->keys > 10000000 || o->mode < 0 || o->mode > 4) {
        std::fprintf(stderr, "qcscene: --file, --keys 2.. and --mode 0..4 are needed\n");
        return false;
    }
    return true;
}

// Key i of n: positions spread evenly over the duration, values in a saw pattern, and run settings
// and handles that change from key to key. The same pattern is decoded by the oracle script.
double Position(long i, long n) {
    // With n = 3 the keys lie at 0, 0.5 and 1, so the first and last key always sit on the ends of
    // the range.
    return double(i) / double(n - 1);
}
template <class V> V Value(long i) {
    // The saw climbs by 7 from -300 at key 0 to 400 at key 100 and starts again at key 101.
    // Doubles get a quarter of that, for example -73.25 for key 1; quarters are exact in binary,
    // so the division adds no rounding.
    const double v = double(i % 101 * 7 - 300);
    return static_cast<V>(std::is_same_v<V, double> ? v / 4 : v);
}

// Serves the long and the double parameter, which both offer Value and AppendKeyPoint. Existing
// points are deleted first, so that the parameter holds just the n keys appended here.
template <class P> void FillNumber(P& p, long n, int mode) {
    p.DeleteAllPoints();
    for (long i = 0; i < n; ++i) {
        // The last two arguments are the two low hex digits of i, so the pair repeats after 256
        // keys. Key 35 gets false, 3, 3 and 2.
        auto* k = p.AppendKeyPoint(Position(i, n), Value<typename P::Value>(i), i % 4 == 0,
                                   i % 3 == 0 ? 2 : 3, int(i % 16), int(i / 16 % 16));
        if (mode == 4) {
            k->SetCurveFlags(kCurveHandle1Set | kCurveHandle2Set);
            // The horizontal part is a quarter of 1/n, which stays below a quarter of the key
            // spacing 1/(n-1); for n = 3 that is about 0.083 against a spacing of 0.5. The
            // vertical parts cycle with periods 5 and 7, so the two handles of a key seldom match.
            k->SetHandle1(-0.25 / double(n), double(i % 5));
            k->SetHandle2(0.25 / double(n), -double(i % 7));
        }
    }
    // The mode is set and the curves are recalculated only after the last key and handle are in
    // place, so the calculation sees the complete set.
    p.SetChangingMode(mode, false);
    p.RecalcCurves();
}

void FillColor(CParameterComplexColor& p, long n, int mode) {
    p.DeleteAllPoints();
    for (long i = 0; i < n; ++i) {
        // Key 1 is 0x010203 and key 2 is 0x020406. The mask keeps the value within 24 bits once
        // the product outgrows them, as at key 256, which becomes 0x020300.
        auto* k = p.AddKeyPoint(Position(i, n), std::uint32_t(i * 0x010203) & 0xFFFFFF);
        if (mode == 4) {
            k->SetCurveFlags(kCurveHandle1Set | kCurveHandle2Set);
            k->SetHandle1(-0.25 / double(n), 0);
            k->SetHandle2(0.25 / double(n), 0);
        }
    }
    p.SetChangingMode(mode, false);
    p.RecalcCurves();
}

// The values run true, true, false and repeat. Mode 4 is only set as the mode here: boolean keys
// get no handles and no curves are recalculated.
void FillBool(CParameterComplexBool& p, long n, int mode) {
    p.DeleteAllPoints();
    for (long i = 0; i < n; ++i)
        p.AddKeyPoint(Position(i, n), i % 3 != 2);
    p.SetChangingMode(mode, false);
}

// A parameter of the kind with its keys, or null for an unknown kind.
std::unique_ptr<CBaseParameter> Make(const Options& o, bool filled) {
    if (o.kind == "long") {
        auto p = std::make_unique<CParameterComplexLong>(nullptr, 0, "Value");
        if (filled)
            FillNumber(*p, o.keys, o.mode);
        return p;
    }
    if (o.kind == "double") {
        auto p = std::make_unique<CParameterComplexDouble>(nullptr, 0.0, "Value");
        // The divider is set whether or not the keys are filled in, so the saved and the loaded
        // parameter start from the same setup.
        p->SetDivider(100);
        if (filled)
            FillNumber(*p, o.keys, o.mode);
        return p;
    }
    if (o.kind == "color") {
        auto p = std::make_unique<CParameterComplexColor>(nullptr, 0, "Value");
        if (filled)
            FillColor(*p, o.keys, o.mode);
        return p;
    }
    if (o.kind == "bool") {
        auto p = std::make_unique<CParameterComplexBool>(nullptr, false, "Value");
        if (filled)
            FillBool(*p, o.keys, o.mode);
        return p;
    }
    return nullptr;
}

// The owner's section (an object's), which names the parameter's sub-storage.
const FMTID kOwnerSection = {
    0xA1304A19, 0xA3F5, 0x4FE3, {0x98, 0x81, 0x79, 0x15, 0x4D, 0x3C, 0xA2, 0x33}};

int ParamRoundTrip(const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions(args, &o))
        return 2;
    // An unknown kind is found here, before the file is created, so a refused call leaves an
    // existing file alone.
    auto saved = Make(o, true);
    if (!saved) {
        std::fprintf(stderr, "qcscene: unknown kind \"%s\" (long, double, color, bool)\n",
                     o.kind.c_str());
        return 2;
    }
    {
        // The inner block ends the lifetime of both writers before the same path is opened for
        // reading below.
        CStorageWriter root = CStorageWriter::CreateFileStorage(o.file, false, o.recordStreams);
        if (root.IsFailed()) {
            std::fprintf(stderr, "qcscene: cannot create %s: %s\n", o.file.c_str(),
                         DescribeHResult(root.GetResult()).c_str());
            return 1;
        }
        CPropertiesWriter owner = root.CreateProperties(kOwnerSection);
        // The save is attempted only if the owner's section could be created.
        bool ok = !owner.IsPropertiesFailed() && SaveParameterFrame(root, owner, *saved, 0);
        owner.CloseProperties();
        // Commit stands on the left of && so that it runs even when saving failed; ok still keeps
        // the earlier failure.
        ok = root.Commit() && ok;
        if (!ok) {
            std::fprintf(stderr, "qcscene: saving the parameter failed\n");
            return 1;
        }
    }
    // This one is made without the key pattern, so a match with the saved parameter has to come
    // from the file.
    auto loaded = Make(o, false);
    CStorageReader root = CStorageReader::OpenFileStorage(o.file, false);
    CPropertiesReader owner = root.OpenProperties(kOwnerSection);
    if (root.IsFailed() || owner.IsPropertiesFailed() ||
        !LoadParameterFrame(root, owner, *loaded)) {
        std::fprintf(stderr, "qcscene: loading the parameter failed\n");
        return 1;
    }
    const bool equal = saved->IsEqual(*loaded);
    // The count printed is that of the loaded parameter, which shows lost keys even before the
    // comparison is read.
    std::printf("%d keys %s\n", loaded->GetKeyPointCount(), equal ? "equal" : "DIFFERENT");
    return equal ? 0 : 1;
}

// Scalars are taken from the raw bits according to the type tag. A vector type carries a flag on
// top of its element type, so it matches none of the scalar cases and reaches the default, which
// prints only the element count. Other types give "?".
std::string ValueText(const cfb::PROPVARIANT& v) {
    using namespace cfb;
    char buf[64];
    switch (v.vt) {
    case VT_I4:
        std::snprintf(buf, sizeof buf, "%d", std::int32_t(v.bits));
        return buf;
    case VT_UI4:
        std::snprintf(buf, sizeof buf, "%u", std::uint32_t(v.bits));
        return buf;
    case VT_UI1:
        std::snprintf(buf, sizeof buf, "%u", unsigned(v.bits & 0xFF));
        return buf;
    case VT_R8: {
        double d;
        std::memcpy(&d, &v.bits, sizeof d);
        // Seventeen significant digits identify a double uniquely, at the price of output such as
        // 0.10000000000000001 for 0.1.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        return buf;
    }
    case VT_LPWSTR:
        return "\"" + qc::text::Utf16ToUtf8(v.text) + "\"";
    default:
        if (v.vt & (VT_VECTOR | 0x2000)) {
            std::snprintf(buf, sizeof buf, "[%u elements]", unsigned(v.count));
            return buf;
        }
        return "?";
    }
}

int Dump(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "qcscene: dump FILE\n");
        return 2;
    }
    if (qc::fsutil::FileResult file = qc::fsutil::CheckRegularFile(args[0], cfb::kCompoundFileCap);
        !file) {
        std::fprintf(stderr, "qcscene: %s\n", file.message.c_str());
        return 1;
    }
    CStorageReader root = CStorageReader::OpenFileStorage(args[0], false);
    if (root.IsFailed()) {
        std::fprintf(stderr, "qcscene: cannot open %s: %s\n", args[0].c_str(),
                     DescribeHResult(root.GetResult()).c_str());
        return 1;
    }
    int status = 0;
    StorageWalker walker;
    // Captures status by reference: a stream that cannot be opened sets it to 1 while the walk
    // goes on.
    walker.element = [&](const StorageWalkItem& item) {
        const STATSTG& e = item.element;
        // Cutting the element's own name off the path leaves the parent's part, which then starts
        // both the stream's line and the lines of its values.
        const std::string prefix = item.path.substr(0, item.path.size() - e.name.size());
        if (e.type == STGTY_STORAGE) {
            std::printf("%s/\n", item.path.c_str());
            return true;
        }
        const bool set = !e.name.empty() && e.name[0] == '\005';
        // A leading byte 5 marks a property set stream. It is printed as the four characters \005
        // to keep a control character out of the listing.
        std::printf("%s%s\t%" PRIu64 "\n", prefix.c_str(),
                    set ? ("\\005" + e.name.substr(1)).c_str() : e.name.c_str(),
                    std::uint64_t(e.cbSize));
        if (!set)
            return false;
        CStorageStream stream = item.parent.OpenStream(e.name);
        if (stream.IsFailed()) {
            std::printf("%s  <error 0x%.8X>\n", prefix.c_str(), unsigned(stream.GetResult()));
            status = 1;
            return false;
        }
        const std::vector<FMTID> sections = cfb::PropertySetSections(stream.GetStream());
        // The stream is closed once its section ids are read, because the property set storage
        // opens the same stream again by section id below.
        stream.Close();
        cfb::IPropertySetStoragePtr sets;
        cfb::GetPropertySetStorage(item.parent.GetStorage(), &sets);
        for (const FMTID& fmtid : sections) {
            cfb::IPropertyStoragePtr ps;
            std::vector<cfb::IPropertyStorage::Entry> entries;
            // A section is read only if its id maps back to this stream's name. The test of sets
            // comes before the call through it, since the result of GetPropertySetStorage is not
            // looked at above.
            if (cfb::PropertySetStreamName(fmtid) != e.name || !sets ||
                sets->Open(fmtid, 0x10, &ps) != S_OK || ps->Enum(&entries) != S_OK)
                continue;
            for (const auto& entry : entries)
                if (!entry.name.empty())
                    std::printf("%s  %s = %s\n", prefix.c_str(), entry.name.c_str(),
                                ValueText(entry.value).c_str());
        }
        return false;
    };
    // Only prints the failure at its place in the listing; the exit status comes from the result
    // of the walk below.
    walker.failed = [&](const StorageWalkItem& item, HRESULT hr) {
        std::printf("%s/\t<error 0x%.8X>\n", item.path.c_str(), unsigned(hr));
    };
    if (HRESULT hr = WalkStorageTree(root, walker); FAILED(hr)) {
        std::fprintf(stderr, "qcscene: %s: not every storage could be read: 0x%.8X\n",
                     args[0].c_str(), unsigned(hr));
        status = 1;
    }
    return status;
}

} // namespace

QCSCENE_COMMAND("param-roundtrip",
                "--kind long|double|color|bool --keys N [--mode 0..4] --file F [--record-streams]",
                ParamRoundTrip);
QCSCENE_COMMAND("dump", "FILE", Dump);
