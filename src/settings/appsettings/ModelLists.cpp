// The model and folder preset lists (AI and segmentation models, face-landmark and particle
// template projects) and the VirtualDub filter presets: the settings object keeps the lists, the
// effects' catalogues read and write their files, and the effects work on these lists once they
// are installed.

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/fsutil/CatalogueFiles.h"
#include "effects/ai/FaceLandmarksEffect.h"
#include "effects/nature/ParticleTemplates.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {

namespace fs = std::filesystem;

namespace {

// A plug-in list naming more presets than this is taken as damaged past that point.
constexpr int kMaxVDPresets = 4096;

// Lends the settings object's own vector to the effects, so what they change is changed in the
// settings too. It holds a reference and must not be used after the settings object is gone.
// Returning m_list this way compiles only because structModelTemplate and StyleModelRecord name
// the same type.
class CSettingsStyleModels : public effects::ai::IStyleModelCatalogue {
public:
    explicit CSettingsStyleModels(std::vector<structModelTemplate>& list) : m_list(list) {}
    std::vector<effects::ai::StyleModelRecord>& Records() override { return m_list; }

private:
    std::vector<structModelTemplate>& m_list;
};

// Lends the list by reference but keeps its own copy of the folder, so a later change of the user
// folder shows only after InstallEffectLists has run again.
class CSettingsSegmentationModels : public effects::ai::ISegmentationCatalogue {
public:
    CSettingsSegmentationModels(std::vector<structSegmentationTemplate>& list, std::string folder)
        : m_list(list), m_folder(std::move(folder)) {}
    std::vector<effects::ai::SegmentationModel>& Models() override { return m_list; }
    std::string Folder() const override { return m_folder; }

private:
    std::vector<structSegmentationTemplate>& m_list;
    std::string m_folder;
};

// Serves both the face-landmark and the particle lists; each gets its own object with its own
// vector and folder.
class CSettingsFolderList : public effects::ITemplateList {
public:
    CSettingsFolderList(std::vector<structFolderTemplate>& list, std::string userFolder)
        : m_list(list), m_userFolder(std::move(userFolder)) {}
    std::vector<effects::TemplateRecord>& Records() override { return m_list; }
    std::string UserFolder() const override { return m_userFolder; }

private:
    std::vector<structFolderTemplate>& m_list;
    std::string m_userFolder;
};

// Keeps the trailing slash, so "a/b.xml" gives "a/" and the result can be compared with a folder
// or put before a name. Without a slash the result is empty.
std::string ParentText(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// Kind 0 stands for the style models and any other value for segmentation. An empty result means
// there is no user folder, and the loader then leaves its list empty.
std::string CAppSettings::ModelFolder(int kind) const {
    if (m_userTemplateFolder.empty())
        return {};
    return m_userTemplateFolder + (kind == 0 ? "Models/" : "Segmentation/");
}

std::string CAppSettings::UserVirtualDubFolder() const {
    return m_userTemplateFolder.empty() ? std::string()
                                        : m_userTemplateFolder + "Plugins/VirtualDub/";
}

bool CAppSettings::FindModelTemplates(int kind) {
    const std::string folder = ModelFolder(kind);
    if (kind == 0) {
        // Clearing and loading happen under one lock, which SaveModelList takes too, so a save
        // cannot write a list that is half loaded.
        std::lock_guard lock(effects::ai::StyleModelsLock());
        m_AIModels.clear();
        if (!folder.empty())
            m_AIModels = effects::ai::LoadModelCatalogue(folder);
    } else {
        m_SegmentationModels.clear();
        if (!folder.empty())
            m_SegmentationModels = effects::ai::ReadSegmentationFolder(folder);
    }
    return true;
}

// For kind 0 the path is the list file itself. For segmentation only its folder is passed on, and
// the file name in it is ignored.
void CAppSettings::SaveModelList(const std::string& path, int kind) {
    if (kind == 0) {
        std::lock_guard lock(effects::ai::StyleModelsLock());
        (void)effects::ai::SaveModelCatalogue(m_AIModels, path);
    } else {
        (void)effects::ai::SaveSegmentationCatalogue(m_SegmentationModels, ParentText(path));
    }
}

// Clears the list even when there is no folder to read, so a caller that joins two folders must
// read the second into a list of its own.
bool CAppSettings::FindFolderTemplates(std::vector<structFolderTemplate>& list,
                                       const std::string& folder) {
    list.clear();
    if (!folder.empty())
        effects::ReadTemplateFolder(folder, list);
    return true;
}

void CAppSettings::SaveFolderTemplateList(std::vector<structFolderTemplate>& list,
                                          const std::string& path) {
    (void)effects::SaveTemplateCatalogue(list, path);
}

// Both folders add to the same list, the user's presets first. Nothing is cleared here, so the
// caller empties m_VDTemplates beforehand, as LoadPresetLists does.
bool CAppSettings::LoadVDTemplates() {
    if (!m_userTemplateFolder.empty())
        FindVDTemplates(UserVirtualDubFolder());
    FindVDTemplates(m_programFolder + "Plugins/VirtualDub/");
    return true;
}

// Adds the presets of one folder's "plugins.vds" to m_VDTemplates. Only the list file is read:
// modules it does not name are not looked for, and without a list the folder adds nothing.
bool CAppSettings::FindVDTemplates(const std::string& folder) {
    auto document = media::CreatePropertyBag();
    if (!document) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
        return true;
    }
    if (FAILED(document->LoadFromFileEx(folder + "plugins.vds")))
        return true;
    int count = document->GetCount("VD");
    // The limit is applied before reserve, so a damaged count cannot ask for a huge block of
    // memory.
    if (count > kMaxVDPresets) {
        QC_LOG_WARNING("plugins.vds: %d presets, the first %d kept", count, kMaxVDPresets);
        count = kMaxVDPresets;
    }
    m_VDTemplates.reserve(m_VDTemplates.size() + std::size_t(count));
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> element;
        if (FAILED(document->GetChild("VD", i, media::kChildElementList, element)) || !element)
            continue;
        std::string title, name, md5;
        std::int32_t index = 0;
        bool x64 = false, hasConfig = false;
        (void)element->ReadString("Title", 0, title);
        (void)element->ReadString("Path", 0, name);
        (void)element->ReadString("MD5", 0, md5);
        (void)element->ReadInt("Index", 0, index);
        (void)element->ReadBool("X64Version", 0, x64);
        (void)element->ReadBool("ConfigExist", 0, hasConfig);
        // A module is only ever loaded from the list's own folder.
        if (!fsutil::IsPlainFileName(name)) {
            QC_LOG_WARNING("plugins.vds: \"%s\" is not a file of %s; dropped", name.c_str(),
                           folder.c_str());
            continue;
        }
        const std::string path = folder + name;
        // With an error code the check answers false for a path it cannot read instead of
        // throwing, so one bad entry does not end the loop.
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            continue;
        structVDTemplate preset;
        preset.path = path;
        preset.name = title;
        preset.key = md5;
        preset.index = index;
        preset.x64Module = x64 ? 1 : 0;
        preset.hasConfig = hasConfig ? 1 : 0;
        // At most kConfigTextBytes are copied, as the preset's buffer is of fixed size: a longer
        // value is cut, and a shorter one fills only the front. When the value cannot be read the
        // flag goes back to 0, so that the preset does not claim a configuration it lacks.
        if (hasConfig) {
            media::Bytes config;
            if (SUCCEEDED(element->ReadBytes("Config", 0, config)))
                std::memcpy(preset.config.data(), config.data(),
                            std::min<std::size_t>(config.size(), vdPluginsLib::kConfigTextBytes));
            else
                preset.hasConfig = 0;
        }
        m_VDTemplates.push_back(std::move(preset));
    }
    return true;
}

// Writes the presets of the user's VirtualDub folder to its "plugins.vds". It also serves as the
// save callback that InstallEffectLists hands to the filter presets.
bool CAppSettings::SaveCustomVDs() {
    // Without a user folder the path below would be a bare "plugins.vds" in the working directory,
    // so nothing is written then.
    if (m_VDTemplates.empty() || m_userTemplateFolder.empty())
        return true;
    auto root = media::CreatePropertyBag();
    if (!root) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
        return true;
    }
    const std::string folder = UserVirtualDubFolder();
    for (const structVDTemplate& preset : m_VDTemplates) {
        // Leaves out the program's presets, which share the list. The match also guarantees that
        // the path begins with the folder, so cutting it at folder.size() leaves the bare file
        // name that the reader asks for.
        if (!text::EqualsNoCase(ParentText(preset.path), folder))
            continue;
        media::Ref<media::IPropertyBag> element;
        if (FAILED(root->AddChild("VD", -1, media::kChildElementList, element)) || !element) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_FAIL));
            continue;
        }
        (void)element->PutString("Title", -1, preset.name);
        (void)element->PutString("Path", -1, preset.path.substr(folder.size()));
        (void)element->PutString("MD5", -1, preset.key);
        (void)element->PutInt("Index", -1, preset.index);
        (void)element->PutBool("X64Version", -1, preset.x64Module != 0);
        (void)element->PutBool("ConfigExist", -1, preset.hasConfig != 0);
        // The whole buffer is stored, whatever part of it is in use, so reading it back restores
        // it in full.
        if (preset.hasConfig) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(preset.config.data());
            (void)element->PutBytes("Config", -1,
                                    media::Bytes(bytes, bytes + vdPluginsLib::kConfigTextBytes));
        }
    }
    // Written beside the list and renamed over it: a failed write never leaves half a list.
    const std::string path = folder + "plugins.vds";
    // The new file is in the same folder as the list, so the rename stays within one file system
    // and replaces the list in one step.
    const std::string fresh = path + ".new";
    std::error_code ec;
    if (SUCCEEDED(root->SaveToFileEx(fresh))) {
        // The error code form does not throw. If the rename fails the old list is still in place,
        // and only the ".new" file is removed.
        fs::rename(fresh, path, ec);
        if (ec)
            fs::remove(fresh, ec);
        else
            fsutil::SyncFolderOf(path);
    }
    return true;
}

// Loads all lists in turn and then hands them to the effects, calling text before each step with
// what is being loaded. The calls to text are outside the guard, so it must hold a function and
// whatever it throws reaches the caller.
void CAppSettings::LoadPresetLists(const std::function<void(const char*)>& text) {
    const std::string& user = m_userTemplateFolder;
    const std::string programTemplates = m_programFolder + "Templates/";
    // Runs one step and logs what it throws, so a damaged model folder does not keep the lists
    // after it from loading.
    auto guarded = [](const char* what, const std::function<void()>& load) {
        try {
            load();
        } catch (const std::exception& e) {
            QC_LOG_ERROR("Exception in %s: %s", what, e.what());
        } catch (...) {
            QC_LOG_ERROR("Exception in %s", what);
        }
    };
    text("Loading DNN presets");
    // A loader set in m_modelLoader replaces the built-in scan; it is called with kind 0 here and
    // with kind 1 for segmentation below.
    guarded("FindModelTemplates",
            [&] { m_modelLoader ? m_modelLoader(0) : FindModelTemplates(0); });
    text("Loading segmentation presets");
    guarded("FindModelTemplates",
            [&] { m_modelLoader ? m_modelLoader(1) : FindModelTemplates(1); });
    text("Loading face landmark presets");
    guarded("FindFolderTemplates", [&] {
        FindFolderTemplates(m_FaceModels, programTemplates + "FaceModels/");
        // The user's templates go through a second list because FindFolderTemplates clears the one
        // it is given; reading them into m_FaceModels would lose the program's. They end up behind
        // the program's templates.
        std::vector<structFolderTemplate> own;
        if (!user.empty())
            FindFolderTemplates(own, user + "FaceModels/");
        m_FaceModels.insert(m_FaceModels.end(), own.begin(), own.end());
    });
    text("Loading particles presets");
    guarded("FindFolderTemplates", [&] {
        FindFolderTemplates(m_ParticleTemplates, programTemplates + "Particles/");
        // Joined in the same way as the face models, with the program's templates first.
        std::vector<structFolderTemplate> own;
        if (!user.empty())
            FindFolderTemplates(own, user + "Particles/");
        m_ParticleTemplates.insert(m_ParticleTemplates.end(), own.begin(), own.end());
    });
    text("Loading VirtualDub presets");
    // On a second load the filter presets still point at m_VDTemplates. They are detached before
    // the list is emptied and refilled, and InstallEffectLists attaches them again at the end.
    vdPluginsLib::GetVDFilterPresets().Attach(nullptr, {});
    m_VDTemplates.clear();
    LoadVDTemplates();
    InstallEffectLists();
}

// Gives the effects access to the member lists by reference or pointer, not as copies. This object
// therefore has to stay at its address and call ReleaseEffectLists before it is destroyed.
void CAppSettings::InstallEffectLists() {
    const std::string& user = m_userTemplateFolder;
    effects::ai::SetModelsFolder(ModelFolder(0));
    effects::ai::SetStyleModels(std::make_shared<CSettingsStyleModels>(m_AIModels));
    effects::ai::SetSegmentationCatalogue(
        std::make_shared<CSettingsSegmentationModels>(m_SegmentationModels, ModelFolder(1)));
    // Without a user folder the list is still installed, so the program's templates stay
    // available, but its folder text is empty instead of a bare "FaceModels/".
    effects::ai::SetFaceTemplateList(std::make_shared<CSettingsFolderList>(
        m_FaceModels, user.empty() ? std::string() : user + "FaceModels/"));
    effects::nature::SetParticleTemplateList(std::make_shared<CSettingsFolderList>(
        m_ParticleTemplates, user.empty() ? std::string() : user + "Particles/"));
    vdPluginsLib::SetVirtualDubFolders(UserVirtualDubFolder(),
                                       m_programFolder + "Plugins/VirtualDub/");
    // The callback captures this, so it is bound to the life of the settings object just like the
    // list pointer beside it.
    vdPluginsLib::GetVDFilterPresets().Attach(&m_VDTemplates, [this] { SaveCustomVDs(); });
    m_effectListsInstalled = true;
}

// Takes back everything InstallEffectLists handed out; the member lists themselves are not
// touched.
void CAppSettings::ReleaseEffectLists() {
    // The setters below act on state shared by the whole program. An object that never installed
    // its lists must not clear those of another, and a second call does nothing.
    if (!m_effectListsInstalled)
        return;
    m_effectListsInstalled = false;
    // Drops the list pointer and the callback that captured this together, so a later change to
    // the presets cannot call SaveCustomVDs on an object that is gone.
    vdPluginsLib::GetVDFilterPresets().Attach(nullptr, {});
    vdPluginsLib::SetVirtualDubFolders({}, {});
    effects::ai::SetStyleModels(nullptr);
    effects::ai::SetModelsFolder({});
    effects::ai::SetSegmentationCatalogue(nullptr);
    effects::ai::SetFaceTemplateList(nullptr);
    effects::nature::SetParticleTemplateList(nullptr);
}

} // namespace qc::settings
