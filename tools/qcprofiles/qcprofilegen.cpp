// qcprofilegen: writes the factory profile files the program ships.
//
//   qcprofilegen OUT
//
// Writes, below the folder OUT (the program's folder), the factory folder of every product that
// keeps output profiles: Profiles/ (the editor's export), TessalonProfiles/ (the converter),
// OrmbrelProfiles/ (the stabilisation tool), each with one file per device group and output format
// type ("PC_MP4Profile.prop"), and PirrotProfiles/ (the voice recorder's audio profiles). Each file
// is a profile list as the profile managers save it. Exit status: 0 written, 1 a file could not be
// written, 2 bad arguments.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "FactoryProfiles.h"
#include "media/profiles/PirrotProfileManager.h"
#include "media/profiles/ProfileManager.h"
#include "platform/media/classes/Create.h"
#include "platform/media/profiles/ProfileSystem.h"

namespace {

bool WriteList(const std::filesystem::path& path, const std::vector<media::IPropertyBag*>& list) {
    media::Ref<media::IProfileSystem> system;
    if (FAILED(media::create(media::CLSID_ProfileSystem, system)) || !system)
        return false;
    for (media::IPropertyBag* profile : list)
        system->AppendProfile(profile);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (FAILED(system->Save(path))) {
        std::fprintf(stderr, "qcprofilegen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qcprofilegen OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    using namespace qc::profiles;
    const auto profiles = qctools::BuildFactoryProfiles();
    std::map<std::string, std::vector<media::IPropertyBag*>> files;
    for (const auto& p : profiles) {
        if (!GroupOffersFormat(p.group, p.type)) {
            std::fprintf(stderr, "qcprofilegen: group %d does not offer type %d\n", int(p.group),
                         int(p.type));
            return 1;
        }
        files[std::string(DeviceGroupTable[std::size_t(p.group)].filePrefix) +
              OutputFormatTable[std::size_t(p.type)].profileFile]
            .push_back(p.document.Get());
    }
    for (const char* folder : {"Profiles", "TessalonProfiles", "OrmbrelProfiles"})
        for (const auto& [name, list] : files)
            if (!WriteList(out / folder / name, list))
                return 1;
    const auto recorder = qctools::BuildRecorderProfiles();
    std::map<std::string, std::vector<media::IPropertyBag*>> recorderFiles;
    for (const auto& p : recorder)
        recorderFiles[RecorderFormatTable[std::size_t(p.type)].profileFile].push_back(
            p.document.Get());
    for (const auto& [name, list] : recorderFiles)
        if (!WriteList(out / "PirrotProfiles" / name, list))
            return 1;
    return 0;
}
