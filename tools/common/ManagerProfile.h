#pragma once
// The stored output profile a tool takes through the profile manager of a product: the device
// group, the output format type and the profile index (-1: the first), with the factory profile
// folders below an install folder. The manager restores the lists as the program does; nothing is
// written to the user's profile folder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/PropertyBag.h"

namespace qc::profiles {
class CProfileManager;
}

namespace qctools {

struct ManagerChoice {
    std::string product = "Tessalon";
    std::string install; // empty: the program's folder
    long long group = -2;
    long long type = -2;
    long long index = -1;
    bool Given() const { return group != -2 || type != -2; }
};

// Takes --group, --type, --index, --product and --install at args[i] (advancing i past the
// value); false for another argument. Bad values throw Usage.
bool TakeManagerOption(const std::vector<std::string>& args, std::size_t& i, ManagerChoice& choice);

// The folder below which the factory profile folder factoryFolder lies: the tool's own folder,
// else (a tool run from the build tree) the build's program folder.
std::string DefaultInstallFolder(const std::string& factoryFolder);

// The manager of the choice with its group and format selected; null with the message in error
// (unknown product, a group that does not offer the type).
std::unique_ptr<qc::profiles::CProfileManager> OpenManager(const ManagerChoice& choice,
                                                           std::string& error);

// The chosen profile and the container of its format type; null with the message in error.
media::Ref<media::IPropertyBag> ChooseManagerProfile(const ManagerChoice& choice,
                                                     std::int32_t& container, std::string& error);

} // namespace qctools
