// qcconvert: converts media files through the conversion driver, one job item per input.
//
//   qcconvert [--split-ms N] [--size-kib N] [--marker T:split|chapter:NAME]... [--stabilise]
//             (--profile P.xml | --group G --type T [--index I] [--product P] [--install DIR])
//             IN... OUT
//
// P.xml is an output profile (a property document with "VideoStreamInfo" / "AudioStreamInfo"
// entries and an optional "ContainerType"); --group and --type take the stored profile of that
// device group and output format type through the product's profile manager. Every input becomes
// one job item written to OUT; further files of the run (splits, further inputs) are named OUT's
// title + "_1", "_2", ..., or +
// "_NAME" for a named split marker. Prints every file written; errors go to stderr. Exit status: 0
// converted, 1 a conversion error was reported, 2 bad arguments.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "ManagerProfile.h"
#include "ProfileItem.h"
#include "ToolArgs.h"
#include "ToolFiles.h"
#include "base/fsutil/Paths.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/export/OutputNames.h"
#include "media/export/ProjectExport.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/writer/JobList.h"

namespace {

using qctools::Usage;

using media::Ref;

// The allowed ranges and defaults described here are enforced elsewhere, many of them in Parse, so
// the two have to be changed together.
const char kUsage[] =
    "usage: qcconvert [--split-ms N] [--size-kib N] [--marker T:split|chapter:NAME]...\n"
    "                 [--stabilise] (--profile P.xml | --group G --type T [--index I]\n"
    "                 [--product P] [--install DIR]) IN... OUT\n"
    "  Converts each IN (one job item each) into OUT with the output profile P.xml, or with\n"
    "  profile I (default 0) of device group G and output format type T of product P's profile\n"
    "  manager (Quillcut, Tessalon (default) or Ormbrel; factory profiles below DIR).\n"
    "  --split-ms starts a new file before one grows past N ms, --size-kib past N KiB;\n"
    "  --marker puts a split or chapter marker at T ms (NAME may be empty for splits);\n"
    "  --stabilise stabilises the video first. Further files are named OUT's title + _NAME at a\n"
    "  named split marker, else + _1, _2... (a name already on disk is passed over).\n"
    "Exit status: 0 converted, 1 a conversion error was reported, 2 bad arguments.\n";

// A marker at time ms from the start; split false means a chapter marker. Parse lets through only
// times of zero or more.
struct MarkerArg {
    double time = 0;
    bool split = false;
    std::string name;
};

// The parsed command line. After Parse returns, exactly one of profile and stored is in use,
// inputs holds at least one name, and a splitMs of 0 means that no duration limit is set.
struct Options {
    double splitMs = 0;
    long long sizeKiB = 0;
    std::vector<MarkerArg> markers;
    bool stabilise = false;
    std::string profile;
    qctools::ManagerChoice stored;
    std::vector<std::string> inputs;
    std::string output;
};

// Names the files as the export does: the first OUT (replaced when it exists), the next "_1", "_2",
// ..., or "_NAME" at a named split marker.
class CConsoleEvents final : public qc::CConverterEvents {
public:
    // The object lives for the whole run and carries state from one callback to the next:
    // OnPrepareOutput stores the current name and OnAfterOpenOutput the pass, and
    // OnBeforeCloseOutput combines them to record what was written.
    explicit CConsoleEvents(std::string output) : m_output(std::move(output)) {}

    HRESULT GetSplitOutputFileName(const std::string& marker, std::optional<std::string>& name,
                                   qc::StopFlag& stop) override {
        qc::exporting::OutputNameRequest request;
        request.outputName = m_output;
        request.markerName = marker;
        request.split = true;
        // The list belongs to the object and is passed by address, so every naming request of the
        // run works with the same one.
        request.usedNames = &m_used;
        // There is no prompt in this tool, so the overwrite question is answered with yes.
        request.askOverwrite = [](const std::string&) {
            return qc::exporting::OverwriteAnswer::Yes;
        };
        const qc::exporting::OutputNameChoice choice = qc::exporting::ChooseOutputFileName(request);
        // A refused name counts as a failure and also raises the stop flag. The return value stays
        // 0, so the flag is what carries the request to end.
        if (choice.stop) {
            std::fprintf(stderr, "qcconvert: %s cannot be written\n", choice.path.c_str());
            failed = true;
            stop = qc::kStop;
        }
        name = choice.path;
        return 0;
    }
    HRESULT OnOutputClosed(qc::StopFlag&) override { return 0; }
    // Set by ToolMain once both objects exist, since each points to the other. It is not owned,
    // and OnError allows for it still being null.
    qc::CFormatsConverterEx* driver = nullptr;
    // Prints one line per error and remembers that the run failed. It neither sets the stop flag
    // nor returns an error, so going on or ending is left to the driver.
    HRESULT OnError(std::int32_t code, HRESULT result, qc::StopFlag&) override {
        // An output the writer cannot make as asked is named with the reason.
        std::string reason;
        media::Ref<media::Object> item;
        // Only setup and open errors look for a reason in the current job item. Other codes, or an
        // item without a reason, fall back to the general text, which names the output in
        // m_current.
        if ((code == qc::kErrorSetup || code == qc::kErrorOpen) && driver &&
            SUCCEEDED(driver->GetCurrentItem(item)))
            reason = qc::UnwritableOutputReason(item.Get());
        if (!reason.empty())
            std::fprintf(stderr, "qcconvert: %s\n", reason.c_str());
        else
            std::fprintf(stderr, "qcconvert: %s\n",
                         qc::ConversionFailureText(code, result, m_current).c_str());
        // A low-space warning is no failure.
        if (code != qc::kErrorLowSpace)
            failed = true;
        return 0;
    }
    HRESULT OnAfterOpenOutput(std::int32_t pass, std::int32_t, qc::StopFlag&) override {
        m_pass = pass;
        return 0;
    }
    HRESULT OnPrepareOutput(media::Object*, media::IPropertyBag*, media::Object*, std::string& name,
                            std::vector<qc::CMarkerRecord>&) override {
        // The later callbacks are not given the file name, so it is kept here for the error text
        // and for the list of written files.
        m_current = name;
        return 0;
    }
    HRESULT OnBeforeCloseOutput(qc::StopFlag&) override {
        // Only closing an output in pass 0 adds its name; closes in other passes add nothing,
        // which keeps them out of the printed list.
        if (m_pass == 0)
            written.push_back(m_current);
        return 0;
    }

    // ToolMain reads this after the conversion to choose the exit status; once true it is never
    // reset.
    bool failed = false;
    // Names in the order their outputs were closed, which is the order ToolMain prints them in.
    std::vector<std::string> written;

private:
    std::string m_output, m_current;
    std::vector<std::string> m_used;
    std::int32_t m_pass = 0;
};

// Sorts the arguments into options and positional names, then checks the combinations that no
// single argument can show. Every problem is thrown as Usage and turned into an exit status by
// ToolMain.
Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    const std::vector<std::string> args(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The shared parser for the profile manager's options works on a vector and its own index.
        // When it takes an option, i is set from that index, so the loop resumes after whatever
        // was consumed.
        std::size_t at = std::size_t(i);
        if (qctools::TakeManagerOption(args, at, o.stored)) {
            i = int(at);
        } else if (a == "--split-ms") {
            auto v = qctools::ParseFinite(qctools::ValueAfter(argc, argv, i));
            if (!v || *v <= 0)
                throw Usage{"--split-ms wants a positive number of ms"};
            o.splitMs = *v;
        } else if (a == "--size-kib") {
            // The upper bound is 2^40 KiB, which is 2^50 bytes, so the limit still fits in 64 bits
            // when counted in bytes.
            auto v = qctools::ParseInteger(qctools::ValueAfter(argc, argv, i), 1, 1LL << 40);
            if (!v)
                throw Usage{"--size-kib wants a positive whole number"};
            o.sizeKiB = *v;
        } else if (a == "--marker") {
            std::string m = qctools::ValueAfter(argc, argv, i);
            // For "5000:split:intro" the colons are at 4 and 10, giving the time "5000", the kind
            // "split" and the name "intro". Only the first two colons divide the text, so a name
            // may contain colons itself.
            auto first = m.find(':');
            auto second = first == std::string::npos ? first : m.find(':', first + 1);
            MarkerArg marker;
            auto time = qctools::ParseFinite(m.substr(0, first));
            // Without a second colon, as in "5000:chapter", second is npos and the count is huge;
            // substr cuts it at the end of the text, giving "chapter". With no colon at all the
            // kind is empty and is refused below.
            std::string kind =
                first == std::string::npos ? "" : m.substr(first + 1, second - first - 1);
            if (!time || *time < 0 || (kind != "split" && kind != "chapter"))
                throw Usage{"--marker wants T:split|chapter[:NAME]: \"" + m + "\""};
            marker.time = *time;
            marker.split = kind == "split";
            marker.name = second == std::string::npos ? "" : m.substr(second + 1);
            o.markers.push_back(marker);
        } else if (a == "--stabilise") {
            o.stabilise = true;
        } else if (a == "--profile") {
            o.profile = qctools::ValueAfter(argc, argv, i);
        } else if (a.size() > 1 && a[0] == '-') {
            throw Usage{"unknown option " + a};
        } else {
            positional.push_back(a);
        }
    }
    // The two sides are equal when both sources are given or when neither is, so this one test
    // refuses both cases. With --profile alone the left side is false and the right side true, and
    // parsing goes on.
    if (o.profile.empty() == !o.stored.Given())
        throw Usage{"wants either --profile or --group and --type"};
    // A negative group or type counts as not given, so naming just one of the pair ends here.
    if (o.stored.Given() && (o.stored.group < 0 || o.stored.type < 0))
        throw Usage{"--group and --type go together"};
    if (positional.size() < 2)
        throw Usage{"wants at least one input and the output"};
    // The last positional name is the output and those before it are the inputs, in the order
    // given. The size check above guarantees that at least one input remains after the pop.
    o.output = positional.back();
    positional.pop_back();
    o.inputs = positional;
    return o;
}

// One job item: the input's streams joined into the profile's outputs.
Ref<media::Object> MakeItem(const Options& o, const std::string& input, std::string& error) {
    // Opens the input, obtains and completes the profile, and builds a job item with the streams,
    // limits and markers. On failure it returns an empty Ref with the reason in error, which
    // ToolMain prints.
    Ref<media::IMediaFile> file;
    auto request = media::CreatePropertyBag();
    request->PutInt(media::kKeyOperation, 0, 1);
    request->PutInt(media::kKeyOperationMode, 0, 1);
    request->PutString(media::kKeyFileName, 0, input);
    if (FAILED(media::create(media::CLSID_MediaFile, file)) ||
        FAILED(file->Command(media::kFileCommandOpen, request.Get(), nullptr))) {
        error = "cannot open " + input;
        return {};
    }
    qctools::ProfileItem made;
    media::Ref<media::IPropertyBag> chosen;
    std::int32_t container = 0;
    // A stored profile also brings its container type. A profile read from a file leaves container
    // at 0, and MakeProfileItem receives that value together with the profile.
    if (o.stored.Given()) {
        if (!(chosen = qctools::ChooseManagerProfile(o.stored, container, error)))
            return {};
    } else {
        chosen = media::CreatePropertyBag();
        if (FAILED(chosen->LoadFromFile(o.profile))) {
            error = "cannot read the profile " + o.profile;
            return {};
        }
    }
    // A profile that holds no frame size, rate or sound format ("original size and rate") takes
    // the input's, as the converter does.
    {
        // The results are ignored on purpose: an input may have only video or only audio, and a
        // missing format must not stop the run. This has to happen before MakeProfileItem, which
        // takes the completed profile.
        Ref<media::Object> sourceVideo, sourceAudio;
        (void)file->GetVideoFormat(-1, sourceVideo);
        (void)file->GetAudioFormat(-1, sourceAudio);
        qc::exporting::CompleteOutputProfile(*chosen, sourceVideo.Get(), sourceAudio.Get());
    }
    if (!qctools::MakeProfileItem(chosen, container, made, error))
        return {};
    const auto& profile = made.profile;
    const auto& item = made.item;
    std::int32_t videos = 0, audios = 0;
    file->GetVideoStreamCount(&videos);
    file->GetAudioStreamCount(&audios);
    double ms = 0;
    // A video stream is joined only if the input has one, its duration can be read and is above
    // zero, and the profile has a video entry. A film converted with a sound-only profile thus
    // contributes just its audio.
    if (videos > 0 && SUCCEEDED(file->GetVideoDuration(-1, &ms)) && ms > 0 &&
        profile->GetCount(media::keys::VideoStreamInfo) > 0)
        item->AddVideoInput(0, file.Get(), ms, nullptr);
    // ms is reused from the video test, so SUCCEEDED has to come before ms > 0; otherwise a failed
    // call could pass with the video's duration.
    if (audios > 0 && SUCCEEDED(file->GetAudioDuration(-1, &ms)) && ms > 0 &&
        profile->GetCount(media::keys::AudioStreamInfo) > 0)
        item->AddAudioInput(0, file.Get(), ms, nullptr);
    qctools::ApplyProfile(made);
    // The flags are collected while the limit and the markers are set, and handed to the item once
    // at the end.
    std::uint32_t options = 0;
    if (o.splitMs > 0) {
        options |= media::kDestinationDurationLimit;
        item->SetDurationLimit(o.splitMs);
    }
    if (!o.markers.empty()) {
        auto markers = media::CreateRangeList();
        markers->Initialize(-1);
        for (const auto& m : o.markers) {
            auto bag = media::CreatePropertyBag();
            // A split marker gets kSplitMarker as its type and a false chapter flag; a chapter
            // marker gets type 0 and a true flag. The two values must stay opposite for each
            // marker.
            bag->PutInt("MarkerType", 0, m.split ? qc::kSplitMarker : 0);
            bag->PutBool("MarkerChapterType", 0, !m.split);
            bag->PutString("MarkerName", 0, m.name);
            // Add reports through index where the marker was placed, and SetEnabled needs that
            // value to switch on the same marker.
            std::int32_t index = 0;
            markers->Add(m.time, 0, bag.Get(), 0, &index);
            markers->SetEnabled(index, true);
            // One split marker is enough to turn on splitting for the item. With chapter markers
            // alone the bit stays clear and the file is not split at them.
            options |= m.split ? media::kDestinationSplitAtMarkers : 0;
        }
        item->SetMarkers(markers.Get());
    }
    item->SetDestinationOptions(options);
    return Ref<media::Object>(item.Get());
}

} // namespace

// Parses the arguments, builds the complete job, wires the driver to the console events and runs
// it. Names of written files go to stdout and errors to stderr, so the list can be piped on its
// own.
static int ToolMain(int argc, char** argv) {
    if (argc > 1 && qctools::IsHelp(argv[1]))
        return qctools::PrintHelp(kUsage);
    Options o;
    try {
        o = Parse(argc, argv);
    } catch (const Usage& u) {
        return qctools::Refuse("qcconvert", u.text);
    }
    // A device, FIFO or folder is refused before the work, naming the path.
    if (std::string error; !qctools::CanWriteOutputFile(o.output, error)) {
        std::fprintf(stderr, "qcconvert: %s\n", error.c_str());
        return 1;
    }
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    // All items are made before the conversion starts, so one unreadable input ends the run before
    // anything is converted.
    for (const auto& input : o.inputs) {
        std::string error;
        auto item = MakeItem(o, input, error);
        if (!item) {
            std::fprintf(stderr, "qcconvert: %s\n", error.c_str());
            return 1;
        }
        job->AddItem(item.Get(), nullptr);
    }
    // events is declared before driver and so is destroyed after it, which keeps m_pOwner valid
    // for the driver's whole life. Swapping the two declarations would break that.
    CConsoleEvents events(o.output);
    qc::CFormatsConverterEx driver;
    driver.m_pOwner = &events;
    events.driver = &driver;
    driver.m_bStabilize = o.stabilise ? 1 : 0;
    // The size limit is a setting of the whole run, while the duration limit was set on each item
    // in MakeItem.
    driver.SetRunSettings({o.sizeKiB, {}});
    Ref<media::IEncoderOptions> options;
    // If the object cannot be created, the conversion simply runs without these encoder options.
    if (SUCCEEDED(media::create(media::CLSID_MediaFile, options)))
        driver.SetEncoderOptions(options);
    // The outcome is taken from events: the callbacks made during this call fill in failed and
    // written, which are read below.
    driver.Convert(job.Get());
    // Finished files are listed even when the run also reported an error, so an exit status of 1
    // can come with names on stdout.
    for (const auto& name : events.written)
        std::printf("%s\n", name.c_str());
    return events.failed ? 1 : 0;
}

int main(int argc, char** argv) {
    return qctools::RunGuarded("qcconvert", ToolMain, argc, argv);
}
