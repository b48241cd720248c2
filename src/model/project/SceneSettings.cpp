/*
 * Implements the part of a scene that is not its objects: its defaults, its duration rules,
 * copying, and loading and saving its settings section. The length lives in the objects container,
 * so duration changes, automatic or explicit, end there. Loading and saving share the same two
 * field lists, head and tail, with the template object pairs between them, which keeps both
 * directions on the same keys and order. Values that need checking or conversion pass through a
 * temporary StoredValues rather than straight into members. The modified flag ties the paths
 * together: changes set it, opening and a successful save clear it.
 */
#include "model/project/SceneSettings.h"

#include <cmath>
#include <strings.h>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/LayersCollection.h"
#include "model/project/ProjectSettings.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"

namespace qc::project {

// Converts the configured default length into frames: 10000 ms at 25 fps is 10 s, so 250 frames.
// The negated comparison also turns a NaN rate away, which a plain "<= 0" test would let through.
int DefaultSceneFrames(double frameRate) {
    // A frame rate that is not positive (read from a file) gives no frames.
    if (!(frameRate > 0.0))
        return 0;
    const std::int64_t frames =
        FramesFromMilliseconds(base::GetAppParameterInt("DefSceneDuration", 10000), frameRate);
    // Clamped while still 64 bits wide, since narrowing first could wrap a huge count into a
    // negative length.
    return int(std::clamp<std::int64_t>(frames, 0, 0x7FFFFFFF));
}

// With prepare false the container is created but not initialized, and source and threads have no
// effect.
CSceneSettings::CSceneSettings(CProjectSettings* project, CDiagramClipboardHandler* source,
                               bool prepare, bool threads)
    : m_Project(project), m_Container(std::make_unique<CObjectsContainer>(this)) {
    if (prepare)
        m_Container->Initialize(source, threads);
    const std::string uid = GuidToString(NewGuid());
    // Drops the first and last characters of the GUID text, so the scene keeps the identifier
    // without its enclosing pair.
    m_SceneUID = uid.substr(1, uid.size() - 2);
}

CSceneSettings::~CSceneSettings() = default;

IProject* CSceneSettings::GetProject() const {
    return m_Project;
}

// This base version ignores the shift flag and the changed objects. The method is virtual, so
// callers still pass both for an override to use.
void CSceneSettings::SetDuration(int frames, bool, const std::vector<CBaseObject*>*) {
    m_Container->SetDuration(frames);
    SetModified(1);
}

double CSceneSettings::GetEffectiveFrameRate() const {
    if (m_Project && m_Project->GetFrameRate() > 0.0)
        return m_Project->GetFrameRate();
    return m_FrameRate > 0.0 ? m_FrameRate : 30.0;
}

// Leaves out the scene UID, the thumbnail and preview ids, the template objects, the scene's own
// frame rate and resolution, the marker colours and the objects themselves. A new setting is
// copied only if it is added here.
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
    // Goes through the virtual setter, which stores the length in the other scene's container and
    // marks that scene modified; the plain assignments around it do neither.
    other.SetDuration(GetDuration(), false, nullptr);
    other.m_UseParentColor = m_UseParentColor;
    other.m_BackgroundColor = m_BackgroundColor;
    other.m_TransparentLevel = m_TransparentLevel;
    other.m_AudioVolume = m_AudioVolume;
    other.m_SceneVersion = m_SceneVersion;
}

std::string CSceneSettings::GetDisplayName() const {
    // A non-zero template type prefixes the title, so "Sunrise" becomes "Template: Sunrise".
    // GetSceneName returns this text too, so it is more than a label.
    return m_TemplateType != 0 ? "Template: " + m_Title : m_Title;
}

// Recomputes the length only in automatic mode; otherwise the current one is returned untouched.
int CSceneSettings::UpdateAutoDuration(bool shiftLayers, const std::vector<CBaseObject*>* changed) {
    if (m_Automatic) {
        int length;
        // An empty scene has no objects to measure, so it takes the default length. A project rate
        // of 0 gives 0 frames, raised to 1; with no project at all the length is 300.
        if (m_Container->GetSize() > 0)
            length = ComputeObjectsDuration(changed);
        else
            length = m_Project ? std::max(DefaultSceneFrames(m_Project->GetFrameRate()), 1) : 300;
        SetDuration(length, shiftLayers, changed);
    }
    return GetDuration();
}

namespace {

// The keys of the template object at index i.
std::vector<keyed::Field> TemplateObjectFields(CSceneSettings::TemplateObject& object,
                                               std::size_t i) {
    // Index 2 gives "TemplateObjectID_2" and "TemplateObjectMax_2". The fields point into the
    // object, so it must outlive them.
    const std::string index = std::to_string(i);
    return {keyed::Field("TemplateObjectID_" + index, &object.id),
            keyed::Field("TemplateObjectMax_" + index, &object.max)};
}

} // namespace

// "SceneUID" must stay first: OpenScene loads that single entry on its own to decide whether to go
// on.
std::vector<keyed::Field> CSceneSettings::StoredHeadFields(StoredValues& v) {
    using keyed::Field;
    return {
        Field("SceneUID", &m_SceneUID),
        Field("TemplateType", &m_TemplateType),
        Field("TemplateThumbnail", &m_TemplateThumbnail),
        Field("TemplatePreview", &m_TemplatePreview),
        Field("TemplateObjectsCount", &v.templateCount, 0).Always(),
    };
}

// The fields point at members and at v, so v must outlive the list. The key strings are the stored
// format, spelling included; altering one here would cut it off from sections already written.
std::vector<keyed::Field> CSceneSettings::StoredTailFields(StoredValues& v) {
    using keyed::Field;
    std::vector<Field> fields{
        Field("Title", &m_Title),
        Field("Description", &m_Description, "").Keep(),
        Field("TitleTranslation", &m_TitleTranslation, "").Keep(),
        Field("TemplateGroup", &m_TemplateGroup, "").Keep(),
        Field("TemplateGroupTranslation", &m_GroupTranslation, "").Keep(),
        Field("Link", &m_Link, "").Keep(),
        Field("Enabled", &m_Enabled, 1).Always(),
        Field("Automaticaly", &m_Automatic, 1).Always(),
        Field("Duration", &v.duration).Found(&v.hasDuration).Range(0, kMaxSceneDuration),
        Field("UseParentColor", &m_UseParentColor, 1).Always(),
        Field("BackgroundColor", &m_BackgroundColor, 0).Always(),
        Field("TransparentLevel", &m_TransparentLevel, 100).Always().Range(0, kMaxStoredLevel),
        Field("AudioVolume", &m_AudioVolume, 0.0).Always(),
        Field("FrameRate", &v.frameRate, 0.0).Always().Range(0, kMaxStoredFrameRate),
        Field("ResolutionX", &m_ResolutionX, 0).Range(0, kMaxStoredFrameSize),
        Field("ResolutionY", &m_ResolutionY, 0).Range(0, kMaxStoredFrameSize),
        Field("SceneVersion", &m_SceneVersion, 0),
    };
    // Keys run from "MarkerColor0" to "MarkerColor7", each with its own default colour.
    for (std::size_t i = 0; i < m_MarkerColors.size(); ++i)
        fields.push_back(
            Field("MarkerColor" + std::to_string(i), &m_MarkerColors[i], kDefaultMarkerColors[i]));
    return fields;
}

bool CSceneSettings::OpenScene(CStorageReader& storage, ProjectLoadContext* context) {
    // Reset before any check, so even a failed open leaves the scene unmodified and without
    // template objects.
    m_Modified = 0;
    m_TemplateObjects.clear();
    CPropertiesReader r = storage.OpenProperties(kSceneSettingsFmtid);
    std::int32_t signature = 0;
    if (r.IsPropertiesFailed() || !r.ReadInt("signature", &signature) ||
        signature != kSceneSignature) {
        QC_LOG_WARNING("Open scene settings: fail");
        return false;
    }
    StoredValues values;
    const std::vector<keyed::Field> head = StoredHeadFields(values);
    // The scene's identity first: a context that wants another scene reads no further.
    keyed::LoadFields(r, std::span(head).first(1));
    // Case is ignored in the comparison, and a missing context or wanted UID accepts any scene. On
    // a mismatch m_SceneUID already holds the UID just read.
    if (context && context->sceneUid &&
        ::strcasecmp(context->sceneUid->c_str(), m_SceneUID.c_str()) != 0)
        return false;

    keyed::LoadFields(r, std::span(head).subspan(1));
    // Stored image ids are exchanged for the ids of the matching library resources. -1 means no
    // image, and an id that is not found stays as read.
    if (m_Project && m_Project->GetLibrary()) {
        IProjectLibrary& library = *m_Project->GetLibrary();
        for (std::int32_t* image : {&m_TemplateThumbnail, &m_TemplatePreview})
            if (*image != -1)
                if (ResourceRef found = library.FindResourceByStoredID(IResource::kImage, *image,
                                                                       m_Container->IsLoading()))
                    *image = found->GetObjectID();
    }

    // Only the pairs the section holds are read, whatever count it names.
    for (std::int32_t i = 0; i < values.templateCount; ++i) {
        TemplateObject object;
        // Stops at the first index with no keys: a count of 1000 with pairs 0 to 2 present ends at
        // i = 3 with three objects.
        if (keyed::LoadFields(r, TemplateObjectFields(object, std::size_t(i))) == 0)
            break;
        m_TemplateObjects.push_back(object);
    }

    keyed::LoadFields(r, StoredTailFields(values));
    // Calls the container directly, because SetDuration would mark the freshly loaded scene
    // modified. A stored 0 becomes 1 frame, and a missing key leaves the container's length alone.
    if (values.hasDuration)
        m_Container->SetDuration(std::max(values.duration, 1));
    // A rate that is not a positive number counts as none (the project's or 30 then applies).
    m_FrameRate = values.frameRate;
    // The first test catches zero, negatives and NaN, the second infinity.
    if (!(m_FrameRate > 0.0) || !std::isfinite(m_FrameRate))
        m_FrameRate = 0.0;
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
    StoredValues values;
    values.templateCount = std::int32_t(m_TemplateObjects.size());
    values.duration = GetDuration();
    // The project's rate replaces the scene's own when the context asks for project data. A rate
    // of 0 is written as 30, so such a scene has its own rate of 30 once reopened.
    values.frameRate =
        context && context->withProjectData && m_Project ? m_Project->GetFrameRate() : m_FrameRate;
    if (values.frameRate == 0.0)
        values.frameRate = 30.0;
    w.UpdateResult(w.WriteInt("signature", kSceneSignature));
    keyed::SaveFields(w, StoredHeadFields(values));
    for (std::size_t i = 0; i < m_TemplateObjects.size(); ++i)
        keyed::SaveFields(w, TemplateObjectFields(m_TemplateObjects[i], i));
    keyed::SaveFields(w, StoredTailFields(values));
    const bool result = w.GetResult();
    w.CloseProperties();
    // A failed save keeps the scene modified, and so does a context with keepModified set.
    if (result && !(context && context->keepModified))
        m_Modified = 0;
    return result;
}

} // namespace qc::project
