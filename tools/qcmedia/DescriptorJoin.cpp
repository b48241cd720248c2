/*
 * Turns command-line options into join settings and joins media files into one source through the
 * first file's destination descriptor. ParseDescriptorOption takes one option per call and gathers
 * the values in a DescriptorJoinOptions. JoinThroughDescriptor opens the files, adds the later
 * ones to the first one's destination, sets zones, trims and lead-in, and only then applies the
 * output settings and fetches the joiner's source. Bad values and failed opens are reported by
 * exceptions.
 */
#include "DescriptorJoin.h"

#include <stdexcept>

#include "ToolArgs.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace qcmedia {

namespace {

// Times in ms: a lead-in makes output, so it stays within 24 hours; zones and trims only cut.
constexpr double kMaxLeadInMs = 24.0 * 3600 * 1000;
constexpr double kMaxCutMs = 1e13;

double Number(const std::string& s, double max = kMaxCutMs) {
    auto v = qctools::ParseFinite(s, 0, max);
    if (!v)
        throw std::invalid_argument("not a time of 0 to " + std::to_string(std::int64_t(max)) +
                                    " ms: " + s);
    return *v;
}

// Owns one reference to each descriptor in the list and gives it back when the last shared_ptr to
// the struct goes.
struct Descriptors {
    std::vector<CFileDesc*> files;
    ~Descriptors() {
        for (auto* f : files)
            f->Release();
    }
};

} // namespace

bool ParseDescriptorOption(const std::vector<std::string>& args, std::size_t& i,
                           DescriptorJoinOptions& options) {
    const std::string& a = args[i];
    if (a != "--applied-zone" && a != "--trim-start" && a != "--trim-end" && a != "--lead-in")
        return false;
    if (i + 1 >= args.size())
        throw std::invalid_argument(a + " needs a value");
    const std::string& value = args[++i];
    options.used = true;
    if (a == "--applied-zone") {
        // The last colon splits the value: "1000:500" becomes start 1000 and length 500, and each
        // part must pass Number's range check.
        auto at = value.rfind(':');
        if (at == std::string::npos)
            throw std::invalid_argument("expected START:LENGTH: " + value);
        // A repeated --applied-zone adds another zone, whereas a repeated trim or lead-in replaces
        // the earlier value.
        options.appliedZones.emplace_back(Number(value.substr(0, at)),
                                          Number(value.substr(at + 1)));
    } else if (a == "--trim-start") {
        options.trimStart = Number(value);
    } else if (a == "--trim-end") {
        options.trimEnd = Number(value);
    } else {
        options.leadIn = Number(value, kMaxLeadInMs);
    }
    return true;
}

media::Ref<media::IMediaSource> JoinThroughDescriptor(const std::vector<std::string>& files,
                                                      const DescriptorJoinOptions& options,
                                                      media::IPropertyBag* streamInfo,
                                                      std::shared_ptr<void>& keep) {
    auto held = std::make_shared<Descriptors>();
    keep = held;
    for (const auto& name : files) {
        CFileDesc* desc = nullptr;
        CreateFileDesc(&desc, nullptr);
        // Listed before OpenFile, so a descriptor that fails to open is still released.
        held->files.push_back(desc);
        if (desc->OpenFile(nullptr, name, "", 0) < 0)
            throw std::runtime_error("cannot open " + name);
    }
    CDstFileDesc* dst = held->files[0]->m_pDstFileDesc.get();
    if (!dst)
        throw std::runtime_error("no destination descriptor");
    // Starts at 1 because the destination already belongs to file 0; a single file adds nothing
    // here.
    for (std::size_t i = 1; i < held->files.size(); ++i)
        dst->AddSource(held->files[i]);
    // A profile without a frame size takes the first file's, so that fillers match it.
    const auto& first = held->files[0]->m_MediaInfo.VideoStreams;
    if (auto format = media::Query<media::IVideoFormat>(
            media::StreamInfoFormat(*streamInfo, "VideoStreamInfo", 0));
        format && !first.empty()) {
        media::VideoFormatInfo info = format->GetInfo();
        // Both must be zero: a profile of 640x0 is left as it is. The size is changed in a local
        // value, so SetInfo has to hand it back.
        if (info.width == 0 && info.height == 0) {
            info.width = first[0].Width;
            info.height = first[0].Height;
            format->SetInfo(info);
        }
    }
    std::vector<TDeleteZone> zones;
    for (auto [start, length] : options.appliedZones)
        zones.push_back({start, length, 0});
    dst->SetZones(std::move(zones), {});
    dst->SetTrims(options.trimStart, options.trimEnd);
    dst->SetLeads(options.leadIn, 0);
    dst->ApplyOutputSettings(1, false, true, true, streamInfo, -1);
    if (!dst->GetJoinerSource())
        throw std::runtime_error("no joiner");
    return media::Ref<media::IMediaSource>(dst->GetJoinerSource());
}

} // namespace qcmedia
