/*
 * Builds a sequence from an output profile in two steps: MakeProfileItem sets its streams, and
 * ApplyProfile later hands over the profile and container, so it needs an item that was made
 * successfully.
 */
#include "ProfileItem.h"

#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"

namespace qctools {

bool MakeProfileItem(const std::string& profilePath, ProfileItem& out, std::string& error) {
    auto profile = media::CreatePropertyBag();
    if (FAILED(profile->LoadFromFile(profilePath))) {
        error = "cannot read the profile " + profilePath;
        return false;
    }
    return MakeProfileItem(profile, 0, out, error);
}

bool MakeProfileItem(media::Ref<media::IPropertyBag> profile, std::int32_t container,
                     ProfileItem& out, std::string& error) {
    out.profile = std::move(profile);
    out.container = container;
    if (FAILED(media::create(media::CLSID_Sequence, out.item)) ||
        FAILED(out.item->SetStreamInfo(out.profile.Get()))) {
        error = "the profile describes no streams";
        return false;
    }
    return true;
}

void ApplyProfile(ProfileItem& out) {
    out.item->SetProfile(out.profile.Get());
    const std::int32_t own = out.profile->GetInt(media::keys::ContainerType, 0, 0);
    // A positive type in the profile wins: own 5 with container 7 gives 5, own 0 with container 7
    // gives 7. With container 0, own is passed on even if not positive.
    out.item->SetContainer(own > 0 || out.container == 0 ? own : out.container);
}

} // namespace qctools
