#pragma once
// qcmedia join through the program's destination descriptor (see DescriptorJoin.cpp).

#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"

namespace qcmedia {

// What join hands to the descriptor: applied zones (ms of the joined time line), trims on the time
// line that remains after them, and a lead-in filler.
struct DescriptorJoinOptions {
    std::vector<std::pair<double, double>> appliedZones;
    double trimStart = 0;
    double trimEnd = 4294967296.0;
    double leadIn = 0;
    bool used = false;
};

// Parses --applied-zone START:LENGTH, --trim-start MS, --trim-end MS and --lead-in MS at args[i]
// (i moves onto the value); false when args[i] is none of them.
bool ParseDescriptorOption(const std::vector<std::string>& args, std::size_t& i,
                           DescriptorJoinOptions& options);

// Opens the files as source descriptors, joins them in the first one's destination descriptor with
// the outputs of `streamInfo` and gives the joined source; `keep` holds the descriptors.
media::Ref<media::IMediaSource> JoinThroughDescriptor(const std::vector<std::string>& files,
                                                      const DescriptorJoinOptions& options,
                                                      media::IPropertyBag* streamInfo,
                                                      std::shared_ptr<void>& keep);

} // namespace qcmedia
