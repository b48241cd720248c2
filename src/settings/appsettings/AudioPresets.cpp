// The audio visualisation presets' library: "presets.xml" of the program's preset folder.

#include <filesystem>

#include "base/digest/Hashes.h"
#include "platform/media/analysis/AudioAbstraction.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "settings/appsettings/AppSettings.h"

namespace qc::settings {

namespace {

// A preset path that stays inside the folder: relative, without "..".
bool IsInsideFolder(const std::filesystem::path& relative) {
    // An empty path would name the folder itself, and joining a rooted path with "/" replaces the
    // folder instead of extending it, so both are refused before any file is looked up.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name() ||
        relative.has_root_directory())
        return false;
    // Whole components are compared: "a..b/c" passes, while "g/../x" is refused even though it
    // leads back inside.
    for (const auto& part : relative)
        if (part == "..")
            return false;
    return true;
}

} // namespace

// Drops presets without a file, then groups without presets, and returns true when at least one
// group remains. The early returns leave m_AudioPresets empty; when filtering removes everything,
// it holds the emptied document while the flag is false.
bool CAppSettings::LoadAudioPresets(const std::string& folder) {
    m_HasAudioPresets = false;
    m_AudioPresets.Reset();
    {
        // The renderer only proves that the visualisation library is there.
        media::Ref<media::Object> renderer;
        const media::Result made = media::create(media::CLSID_AudioAbstraction5, renderer);
        if (FAILED(made) || !renderer) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X",
                         unsigned(FAILED(made) ? made : E_NOINTERFACE));
            QC_LOG_WARNING("IAudioAbstraction5 did not created");
            return false;
        }
    }
    media::Ref<media::IPropertyBag> document;
    const media::Result hr = media::create(media::CLSID_PropertyDocument, document);
    if (FAILED(hr) || !document) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
        return false;
    }
    const std::filesystem::path base(folder);
    // A library that cannot be loaded logs the same two lines as a loaded one, with zero groups.
    if (FAILED(document->LoadFromFile(base / "presets.xml"))) {
        QC_LOG_INFO("IAudioAbstraction5 presets loaded: %i groups", 0);
        QC_LOG_INFO("IAudioAbstraction5 presets filtered: %i groups", 0);
        return false;
    }
    int groups = document->GetCount("PresetsGroup");
    QC_LOG_INFO("IAudioAbstraction5 presets loaded: %i groups", groups);
    for (int i = 0; i < groups; ++i) {
        media::Ref<media::IPropertyBag> group;
        if (FAILED(document->GetChild("PresetsGroup", i, media::kChildElement, group)) || !group)
            continue;
        int presets = group->GetCount("PresetProperties");
        for (int j = 0; j < presets; ++j) {
            media::Ref<media::IPropertyBag> preset;
            if (FAILED(group->GetChild("PresetProperties", j, media::kChildElement, preset)) ||
                !preset)
                continue;
            const std::filesystem::path relative(preset->GetString("Path", 0, ""));
            std::error_code ec;
            const std::filesystem::path file = base / relative;
            // The path test stands first, so the disk is not asked about a path outside the
            // folder. The overload with an error code turns a failed lookup into false instead of
            // an exception.
            if (IsInsideFolder(relative) && std::filesystem::is_regular_file(file, ec)) {
                std::string hash;
                bool opened = false;
                // The preset stays in the library even when its fingerprint fails; it then gets no
                // new "Hash".
                if (ComputeFileFingerprint(file.string(), kFingerprintSamples, hash, &opened) &&
                    opened)
                    preset->PutString("Hash", 0, hash);
                continue;
            }
            // The entries behind a removed one move down, so bound and index both step back: with
            // 3 presets and j = 1 removed, presets becomes 2 and the next pass sees j = 1 again,
            // the former third entry.
            group->Remove("PresetProperties", j);
            --presets;
            --j;
        }
        // A group that listed no presets from the start is removed here too.
        if (group->GetCount("PresetProperties") == 0) {
            document->Remove("PresetsGroup", i);
            --groups;
            --i;
        }
    }
    groups = document->GetCount("PresetsGroup");
    m_HasAudioPresets = groups > 0;
    m_AudioPresets = document;
    QC_LOG_INFO("IAudioAbstraction5 presets filtered: %i groups", groups);
    return m_HasAudioPresets;
}

} // namespace qc::settings
