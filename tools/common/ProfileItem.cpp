#include "ProfileItem.h"

#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"

namespace qctools {

bool MakeProfileItem(const std::string& profilePath, ProfileItem& out, std::string& error) {
    out.profile = media::CreatePropertyBag();
    if (FAILED(out.profile->LoadFromFile(profilePath))) {
        error = "cannot read the profile " + profilePath;
        return false;
    }
    if (FAILED(media::create(media::CLSID_Sequence, out.item)) ||
        FAILED(out.item->SetStreamInfo(out.profile.Get()))) {
        error = "the profile describes no streams";
        return false;
    }
    return true;
}

void ApplyProfile(ProfileItem& out) {
    out.item->SetProfile(out.profile.Get());
    out.item->SetContainer(out.profile->GetInt(media::keys::ContainerType, 0, 0));
}

} // namespace qctools
