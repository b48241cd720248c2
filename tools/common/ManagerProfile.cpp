/*
 * Turns command line options into a stored output profile. Options are gathered into a
 * ManagerChoice one at a time; the choice then opens a manager for its product, and a profile is
 * fetched from that manager by index. Malformed values throw Usage while parsing, whereas a choice
 * that cannot be met returns null with a message in error.
 */
#include "ManagerProfile.h"

#include <filesystem>

#include "ToolArgs.h"
#include "base/fsutil/ShellFolders.h"
#include "media/profiles/ProfileManager.h"
#include "platform/media/classes/Create.h"

namespace qctools {

bool TakeManagerOption(const std::vector<std::string>& args, std::size_t& i,
                       ManagerChoice& choice) {
    const std::string& a = args[i];
    // The lower bound of 0 keeps a given group or type apart from the -2 that stands for not
    // given.
    if (a == "--group")
        choice.group = WholeArgument(ValueAfter(args, i), 0, 16, "--group");
    else if (a == "--type")
        choice.type = WholeArgument(ValueAfter(args, i), 0, 28, "--type");
    else if (a == "--index")
        choice.index = WholeArgument(ValueAfter(args, i), -1, 1 << 20, "--index");
    else if (a == "--product")
        choice.product = ValueAfter(args, i);
    else if (a == "--install")
        choice.install = ValueAfter(args, i);
    else
        return false;
    return true;
}

namespace {

const char* FactoryFolder(const std::string& product) {
    if (product == "Quillcut")
        return "Profiles";
    if (product == "Tessalon")
        return "TessalonProfiles";
    if (product == "Ormbrel")
        return "OrmbrelProfiles";
    return nullptr;
}

} // namespace

// The folder holding the product's factory profiles: the tool's own folder, else (a tool run from
// the build tree, where the program's folder holds them) the build's program folder.
std::string DefaultInstallFolder(const std::string& factoryFolder) {
    std::string own = qc::fsutil::GetInstallFolder();
#ifdef QC_BUILD_PROGRAM_FOLDER
    // The error_code overloads make an unreadable path count as no folder instead of throwing;
    // when neither place has the folder, the tool's own is returned.
    std::error_code ec;
    if (!std::filesystem::is_directory(own + factoryFolder, ec) &&
        std::filesystem::is_directory(QC_BUILD_PROGRAM_FOLDER + factoryFolder, ec))
        return QC_BUILD_PROGRAM_FOLDER;
#endif
    return own;
}

std::unique_ptr<qc::profiles::CProfileManager> OpenManager(const ManagerChoice& choice,
                                                           std::string& error) {
    using namespace qc::profiles;
    const char* folder = FactoryFolder(choice.product);
    if (!folder) {
        error = "unknown product " + choice.product + " (Quillcut, Tessalon or Ormbrel)";
        return nullptr;
    }
    // Giving just one of the two passes Given(), so the other still holds -2 here and is refused.
    if (choice.group < 0 || choice.type < 0) {
        error = "wants --group and --type";
        return nullptr;
    }
    // Static, so the object outlives this call and a later call reuses it; after a failed creation
    // it stays null and the next call tries again.
    static media::Ref<media::IProfileConfig> config;
    if (!config && SUCCEEDED(media::create(media::CLSID_ProfileConfig, config)))
        SetProfileConfig(config.Get());
    ProfileManagerOptions options;
    options.installFolder = choice.install.empty() ? DefaultInstallFolder(folder) : choice.install;
    options.openFrameDefaults = choice.product == "Quillcut";
    auto manager = std::make_unique<CProfileManager>(
        choice.product, folder, choice.product == "Quillcut" ? kDefaultDecodeColorSpace : 0,
        options);
    manager->m_nGroup = std::int32_t(choice.group);
    manager->SelectFormat(std::int32_t(choice.type));
    // Success is judged by reading the type back: if 5 was asked for and the manager reports 3,
    // the choice is refused.
    if (manager->GetOutputFormatType() != choice.type) {
        error = "group " + std::to_string(choice.group) + " does not offer type " +
                std::to_string(choice.type);
        return nullptr;
    }
    return manager;
}

media::Ref<media::IPropertyBag> ChooseManagerProfile(const ManagerChoice& choice,
                                                     std::int32_t& container, std::string& error) {
    auto manager = OpenManager(choice, error);
    if (!manager)
        return {};
    const std::int32_t index = choice.index < 0 ? 0 : std::int32_t(choice.index);
    media::Ref<media::IPropertyBag> profile = manager->GetProfile(index);
    if (!profile) {
        error = "no profile " + std::to_string(index) + " of " +
                std::to_string(manager->GetProfileCount());
        return {};
    }
    // Written on success alone, so callers must not rely on container after a null result.
    container = manager->GetFormatContainer(manager->GetOutputFormatType());
    return profile;
}

} // namespace qctools
