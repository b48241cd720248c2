/*
 * Turns projects into lists of de-logo presets and the built-in list back into a project. On first
 * use the installed project's bytes go through a temporary file into a loaded project, whose
 * scenes are then read as presets; the result is kept for the life of the process, with the
 * built-in list in its place when nothing was read. Reader and maker share one layout, so a change
 * to one needs the same change in the other.
 */
#include "app/kinds/DeLogoPresets.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/resources/ResourceStore.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"

namespace qc::app {

std::vector<DeLogoPreset> DeLogoPresetsOfProject(project::CProject& project) {
    std::vector<DeLogoPreset> presets;
    for (int i = 0; i < int(project.GetScenes().size()); ++i) {
        auto* scene = dynamic_cast<project::CScene*>(project.GetScene(i).Get());
        CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
        CLayersCollection* top = container ? container->GetLayersCollection() : nullptr;
        if (!top || top->GetObjects().empty())
            continue;
        CBaseObject* carrier = top->GetObjects().front();
        DeLogoPreset preset;
        preset.caption = scene->GetTitle();
        const CRectD r = carrier->GetRectF();
        // A carrier without a positive width counts as 1 wide, so the reference width is always
        // above zero.
        preset.referenceWidth = r.right - r.left > 0 ? r.right - r.left : 1;
        for (CBaseObject* child : carrier->GetChildren().GetObjects()) {
            if (!child->HasKindFlag(kObjEffect))
                continue;
            ObjectRef copy;
            // The preset gets a copy of its own, because the effect belongs to a project that
            // DeLogoPresetsFromFile lets go when it returns.
            child->CloneInto(&copy, 0);
            if (copy.Get())
                preset.effects.push_back(std::move(copy));
        }
        if (!preset.effects.empty())
            presets.push_back(std::move(preset));
    }
    return presets;
}

std::vector<DeLogoPreset> DeLogoPresetsFromFile(const std::string& path) {
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context))
        return {};
    return DeLogoPresetsOfProject(*project);
}

std::vector<DeLogoPreset> DeLogoPresetsFromBytes(std::string_view bytes) {
    // The project opens from a file: the bytes go to a new file of this process's own in the
    // temporary folder, made under a name nobody else has (never one that is there already, a
    // link or a FIFO another user put in a shared folder), and only that file is removed.
    std::error_code ec;
    std::string name =
        (std::filesystem::temp_directory_path(ec) / "quillcut-delogo-presets-XXXXXX.vproj")
            .string();
    if (ec)
        name = "/tmp/quillcut-delogo-presets-XXXXXX.vproj";
    // mkostemps replaces the X's inside name itself, so name is the real path from here on. The 6
    // is the length of the ".vproj" suffix after them and must change with it.
    const int fd = ::mkostemps(name.data(), 6, O_CLOEXEC);
    if (fd < 0) {
        QC_LOG_ERROR("De-logo presets: no temporary file in %s: %s", name.c_str(),
                     std::strerror(errno));
        return {};
    }
    bool written = true;
    // write may take only part of the data: if 4096 of 10000 bytes go out, the next turn starts at
    // byte 4096. An interrupted call is repeated; any other error, or a call that writes nothing,
    // gives up.
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += std::size_t(n);
    }
    // close stands first so that the descriptor is closed even after a failed write. Its own
    // failure also counts, and an incomplete file is never opened as a project.
    written = ::close(fd) == 0 && written;
    std::vector<DeLogoPreset> presets;
    if (written)
        presets = DeLogoPresetsFromFile(name);
    ::unlink(name.c_str());
    return presets;
}

project::ProjectRef MakeDeLogoPresetsProject() {
    project::ProjectRef project = project::CProject::CreateNew(nullptr, false);
    project->SetResolution(400, 300);
    project->SetFrameRate(25);
    project->GetMetaTagsBlock().title = "De-logo presets";
    for (const DeLogoPreset& preset : BuiltInDeLogoPresets()) {
        project::CScene& scene = AddSolidScene(*project, preset.caption.c_str(), 25, 0, true);
        CBaseObject* carrier = CObjectFactory::Instance().Create(kVideoObjectClass);
        if (!carrier)
            return {};
        // The width carries the preset's reference width, which DeLogoPresetsOfProject reads back
        // from the carrier.
        carrier->SetRect(0, 0, preset.referenceWidth, 300);
        carrier->SetStartAndDuration(0, scene.GetDuration(), false);
        scene.GetContainer()->Add(carrier);
        // Gives up the reference from Create; the container holds the carrier from here on, and it
        // is still used below.
        carrier->Release();
        for (const ObjectRef& effect : preset.effects) {
            // Copies are attached, so the effects of the built-in presets never become part of
            // this project.
            ObjectRef copy;
            effect.Get()->CloneInto(&copy, 0);
            CBaseObject* e = copy.Get();
            if (!e)
                continue;
            e->SetStartAndDuration(0, scene.GetDuration(), false);
            if (!scene.GetContainer()->AttachEffect(carrier, e, -1))
                QC_LOG_ERROR("De-logo presets: %s takes no effect", carrier->GetRuntimeClassName());
        }
    }
    return project;
}

namespace {

// call_once makes concurrent first callers wait for a single load. An installed project that
// yields no presets is logged, while a missing one leads to the built-in presets silently.
std::vector<DeLogoPreset> InstalledPresets() {
    static std::once_flag once;
    static std::vector<DeLogoPreset> presets;
    std::call_once(once, [] {
        const auto bytes = resources::ResourceStore::Program().Load("PROJECT", "DeLogoPresets");
        if (bytes) {
            presets = DeLogoPresetsFromBytes(std::string_view(bytes->data(), bytes->size()));
            if (presets.empty())
                QC_LOG_ERROR("De-logo presets: the installed preset project holds no presets");
        }
        if (presets.empty())
            presets = BuiltInDeLogoPresets();
    });
    return presets;
}

} // namespace

// Only registers the function; nothing is loaded until presets are first asked for.
void InstallDeLogoPresetSource() {
    SetDeLogoPresetSource([] { return InstalledPresets(); });
}

} // namespace qc::app
