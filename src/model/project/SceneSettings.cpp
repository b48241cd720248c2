#include "model/project/SceneSettings.h"

#include <cmath>
#include <strings.h>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/ProjectSettings.h"
#include "platform/win/Log.h"

namespace qc::project {

int DefaultSceneFrames(double frameRate) {
    // A frame rate that is not positive (read from a file) gives no frames.
    if (!(frameRate > 0.0))
        return 0;
    const std::int64_t frames =
        FramesFromMilliseconds(base::GetAppParameterInt("DefSceneDuration", 10000), frameRate);
    return int(std::clamp<std::int64_t>(frames, 0, 0x7FFFFFFF));
}

CSceneSettings::CSceneSettings(CProjectSettings* project, CDiagramClipboardHandler* source,
                               bool prepare)
    : m_Project(project), m_Container(std::make_unique<CObjectsContainer>(this)) {
    if (prepare)
        m_Container->Initialize(source, false);
    const std::string uid = GuidToString(NewGuid());
    m_SceneUID = uid.substr(1, uid.size() - 2);
}

CSceneSettings::~CSceneSettings() = default;

IProject* CSceneSettings::GetProject() const {
    return m_Project;
}

void CSceneSettings::SetDuration(int frames, bool, const std::vector<CBaseObject*>*) {
    m_Container->SetDuration(frames);
    SetModified(1);
}

double CSceneSettings::GetEffectiveFrameRate() const {
    if (m_Project && m_Project->GetFrameRate() > 0.0)
        return m_Project->GetFrameRate();
    return m_FrameRate > 0.0 ? m_FrameRate : 30.0;
}

void CSceneSettings::CopyTo(CSceneSettings& other) const {
    other.m_Title = m_Title;
    other.m_Description = m_Description;
    other.m_TitleTranslation = m_TitleTranslation;
    other.m_Link = m_Link;
    other.m_TemplateType = m_TemplateType;
    other.m_TemplateGroup = m_TemplateGroup;
    other.m_GroupTranslation = m_GroupTranslation;
    other.m_Enabled = m_Enabled;
    other.m_Automatic = m_Automatic;
    other.SetDuration(GetDuration(), false, nullptr);
    other.m_UseParentColor = m_UseParentColor;
    other.m_BackgroundColor = m_BackgroundColor;
    other.m_TransparentLevel = m_TransparentLevel;
    other.m_AudioVolume = m_AudioVolume;
    other.m_SceneVersion = m_SceneVersion;
}

std::string CSceneSettings::GetDisplayName() const {
    return m_TemplateType != 0 ? "Template: " + m_Title : m_Title;
}

int CSceneSettings::UpdateAutoDuration(bool shiftLayers, const std::vector<CBaseObject*>* changed) {
    if (m_Automatic) {
        int length;
        if (m_Container->GetSize() > 0)
            length = ComputeObjectsDuration(changed);
        else
            length = m_Project ? std::max(DefaultSceneFrames(m_Project->GetFrameRate()), 1) : 300;
        SetDuration(length, shiftLayers, changed);
    }
    return GetDuration();
}

bool CSceneSettings::OpenScene(CStorageReader& storage, ProjectLoadContext* context) {
    m_Modified = 0;
    m_TemplateObjects.clear();
    CPropertiesReader r = storage.OpenProperties(kSceneSettingsFmtid);
    std::int32_t signature = 0;
    if (r.IsPropertiesFailed() || !r.ReadInt("signature", &signature) ||
        signature != kSceneSignature) {
        QC_LOG_WARNING("Open scene settings: fail");
        return false;
    }
    r.ReadString("SceneUID", &m_SceneUID);
    if (context && context->sceneUid &&
        ::strcasecmp(context->sceneUid->c_str(), m_SceneUID.c_str()) != 0)
        return false;

    r.ReadInt("TemplateType", &m_TemplateType);
    r.ReadInt("TemplateThumbnail", &m_TemplateThumbnail);
    r.ReadInt("TemplatePreview", &m_TemplatePreview);
    if (m_Project && m_Project->GetLibrary()) {
        IProjectLibrary& library = *m_Project->GetLibrary();
        for (std::int32_t* image : {&m_TemplateThumbnail, &m_TemplatePreview})
            if (*image != -1)
                if (ResourceRef found = library.FindResourceByStoredID(IResource::kImage, *image,
                                                                       m_Container->IsLoading()))
                    *image = found->GetObjectID();
    }

    // Only the pairs the section holds are read, whatever count it names.
    std::int32_t count = 0;
    r.ReadIntDef("TemplateObjectsCount", &count, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        TemplateObject object;
        const bool id = r.ReadInt("TemplateObjectID_" + index, &object.id);
        const bool max = r.ReadInt("TemplateObjectMax_" + index, &object.max);
        if (!id && !max)
            break;
        m_TemplateObjects.push_back(object);
    }

    r.ReadString("Title", &m_Title);
    r.ReadString("Description", &m_Description);
    r.ReadString("TitleTranslation", &m_TitleTranslation);
    r.ReadString("TemplateGroup", &m_TemplateGroup);
    r.ReadString("TemplateGroupTranslation", &m_GroupTranslation);
    r.ReadString("Link", &m_Link);
    r.ReadIntDef("Enabled", &m_Enabled, 1);
    r.ReadIntDef("Automaticaly", &m_Automatic, 1);
    std::int32_t duration = 0;
    if (r.ReadInt("Duration", &duration))
        m_Container->SetDuration(std::max(duration, 1));
    r.ReadIntDef("UseParentColor", &m_UseParentColor, 1);
    std::int32_t color = 0;
    r.ReadIntDef("BackgroundColor", &color, 0);
    m_BackgroundColor = std::uint32_t(color);
    r.ReadIntDef("TransparentLevel", &m_TransparentLevel, 100);
    r.ReadDoubleDef("AudioVolume", &m_AudioVolume, 0.0);
    r.ReadDoubleDef("FrameRate", &m_FrameRate, 0.0);
    // A rate that is not a positive number counts as none (the project's or 30 then applies).
    if (!(m_FrameRate > 0.0) || !std::isfinite(m_FrameRate))
        m_FrameRate = 0.0;
    r.ReadIntDef("ResolutionX", &m_ResolutionX, 0);
    r.ReadIntDef("ResolutionY", &m_ResolutionY, 0);
    r.ReadIntDef("SceneVersion", &m_SceneVersion, 0);
    for (std::size_t i = 0; i < m_MarkerColors.size(); ++i) {
        std::int32_t value = std::int32_t(kDefaultMarkerColors[i]);
        r.ReadIntDef("MarkerColor" + std::to_string(i), &value, value);
        m_MarkerColors[i] = std::uint32_t(value);
    }

    QC_LOG_INFO("Open scene settings: done");
    QC_LOG_INFO("\tEnabled=%i, SceneUID=%s", m_Enabled, m_SceneUID.c_str());
    QC_LOG_INFO("\tTitle=%s", m_Title.c_str());
    QC_LOG_INFO("\tDescription=%s", m_Description.c_str());
    QC_LOG_INFO("\tTitleTranslation=%s", m_TitleTranslation.c_str());
    QC_LOG_INFO("\tTemplateGroup=%s", m_TemplateGroup.c_str());
    QC_LOG_INFO("\tTemplateGroupTranslation=%s", m_GroupTranslation.c_str());
    QC_LOG_INFO("\tSceneDuration=%i", GetDuration());
    QC_LOG_INFO("\tUseParentColor=%i, BackgroundColor=%u, TransparentLevel=%i", m_UseParentColor,
                m_BackgroundColor, m_TransparentLevel);
    QC_LOG_INFO("\tAudioVolume=%f", m_AudioVolume);
    QC_LOG_INFO("\tTemplateType=%i, TemplateObjectsCount=%i", m_TemplateType,
                int(m_TemplateObjects.size()));
    for (std::size_t i = 0; i < m_TemplateObjects.size(); ++i)
        QC_LOG_INFO("\t\tTemplateObjectID_%i=%i, TemplateObjectMax_%i=%i", int(i),
                    m_TemplateObjects[i].id, int(i), m_TemplateObjects[i].max);
    return true;
}

bool CSceneSettings::SaveScene(CStorageWriter& storage, ProjectSaveContext* context) {
    CPropertiesWriter w = storage.CreateProperties(kSceneSettingsFmtid);
    if (w.IsPropertiesFailed()) {
        QC_LOG_ERROR("Scene saving fail");
        return false;
    }
    w.UpdateResult(w.WriteInt("signature", kSceneSignature));
    w.UpdateResult(w.WriteString("SceneUID", m_SceneUID));
    w.UpdateResult(w.WriteInt("TemplateType", m_TemplateType));
    w.UpdateResult(w.WriteInt("TemplateThumbnail", m_TemplateThumbnail));
    w.UpdateResult(w.WriteInt("TemplatePreview", m_TemplatePreview));
    w.UpdateResult(w.WriteInt("TemplateObjectsCount", std::int32_t(m_TemplateObjects.size())));
    for (std::size_t i = 0; i < m_TemplateObjects.size(); ++i) {
        const std::string index = std::to_string(i);
        w.UpdateResult(w.WriteInt("TemplateObjectID_" + index, m_TemplateObjects[i].id));
        w.UpdateResult(w.WriteInt("TemplateObjectMax_" + index, m_TemplateObjects[i].max));
    }
    w.UpdateResult(w.WriteString("Title", m_Title));
    w.UpdateResult(w.WriteStringNonEmpty("Description", m_Description));
    w.UpdateResult(w.WriteStringNonEmpty("TitleTranslation", m_TitleTranslation));
    w.UpdateResult(w.WriteStringNonEmpty("TemplateGroup", m_TemplateGroup));
    w.UpdateResult(w.WriteStringNonEmpty("TemplateGroupTranslation", m_GroupTranslation));
    w.UpdateResult(w.WriteStringNonEmpty("Link", m_Link));
    w.UpdateResult(w.WriteInt("Enabled", m_Enabled));
    w.UpdateResult(w.WriteInt("Automaticaly", m_Automatic));
    w.UpdateResult(w.WriteInt("Duration", GetDuration()));
    w.UpdateResult(w.WriteInt("UseParentColor", m_UseParentColor));
    w.UpdateResult(w.WriteUInt("BackgroundColor", m_BackgroundColor));
    w.UpdateResult(w.WriteInt("TransparentLevel", m_TransparentLevel));
    w.UpdateResult(w.WriteDouble("AudioVolume", m_AudioVolume));
    double rate =
        context && context->withProjectData && m_Project ? m_Project->GetFrameRate() : m_FrameRate;
    if (rate == 0.0)
        rate = 30.0;
    w.UpdateResult(w.WriteDouble("FrameRate", rate));
    w.UpdateResult(w.WriteIntDef("ResolutionX", m_ResolutionX, 0));
    w.UpdateResult(w.WriteIntDef("ResolutionY", m_ResolutionY, 0));
    w.UpdateResult(w.WriteIntDef("SceneVersion", m_SceneVersion, 0));
    for (std::size_t i = 0; i < m_MarkerColors.size(); ++i)
        w.UpdateResult(w.WriteUIntDef("MarkerColor" + std::to_string(i), m_MarkerColors[i],
                                      kDefaultMarkerColors[i]));
    const bool result = w.GetResult();
    w.CloseProperties();
    if (result && !(context && context->keepModified))
        m_Modified = 0;
    return result;
}

} // namespace qc::project
