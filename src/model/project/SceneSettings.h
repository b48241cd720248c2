#pragma once
// What describes one scene apart from its objects: identity, title and description, template
// metadata, whether it takes part in exports, its duration mode, background, opacity, audio gain,
// frame rate and resolution of its own and the eight marker colours. It owns the scene's objects
// container (whose duration is the scene's duration) and reads and writes the scene's settings
// section in every scene storage.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/params/GridItem.h"
#include "model/project/ProjectServices.h"
#include "platform/media/core/PropertyBag.h"

namespace qc::keyed {
class Field;
}

namespace qc::project {

constexpr FMTID kSceneSettingsFmtid{
    0x6558119A, 0x8911, 0x44F0, {0xA4, 0x3F, 0xAA, 0xDE, 0x0A, 0xED, 0xDE, 0x8E}};
constexpr std::int32_t kSceneSignature = std::int32_t(0xF458D147u);
constexpr std::array<std::uint32_t, 8> kDefaultMarkerColors{0x368570, 0x362CD2, 0xB08BAE, 0x236FE8,
                                                            0x2BA1D0, 0xFFFFFF, 0xFA8D41, 0xD6F419};

// The frames of a new scene: `DefSceneDuration` (10000 ms by default) at the frame rate.
int DefaultSceneFrames(double frameRate);

class CSceneSettings : public IProjectScene, public IScene {
public:
    struct TemplateObject {
        std::int32_t id = -1;
        std::int32_t max = 0;
    };

    // prepare: the container takes its undo limit, canvas and clipboard handler, and with threads
    // its preparing threads.
    CSceneSettings(CProjectSettings* project, CDiagramClipboardHandler* source, bool prepare,
                   bool threads = true);
    ~CSceneSettings() override;
    CSceneSettings(const CSceneSettings&) = delete;
    CSceneSettings& operator=(const CSceneSettings&) = delete;

    bool IsModified() const override { return m_Modified != 0; }
    virtual void SetModified(int modified) { m_Modified = modified; }
    // Stores the length in the container and marks the scene modified.
    virtual void SetDuration(int frames, bool shiftLayers,
                             const std::vector<CBaseObject*>* changed);
    virtual int ComputeObjectsDuration(const std::vector<CBaseObject*>* changed) = 0;
    // Reads the section; false when it is missing, signed otherwise or (silently) when the
    // context wants another scene.
    virtual bool OpenScene(CStorageReader& storage, ProjectLoadContext* context);
    virtual bool SaveScene(CStorageWriter& storage, ProjectSaveContext* context);

    void CopyTo(CSceneSettings& other) const;
    std::string GetDisplayName() const;
    std::string GetSceneName() const override { return GetDisplayName(); }
    int GetDuration() const override { return m_Container->GetDuration(); }
    IProject* GetProject() const override;
    CProjectSettings* GetProjectSettings() const { return m_Project; }
    int UpdateAutoDuration(bool shiftLayers, const std::vector<CBaseObject*>* changed);
    // The frame rate the scene plays at: the project's, else its own, else 30.
    double GetEffectiveFrameRate() const;

    CObjectsContainer* GetContainer() const { return m_Container.get(); }
    std::string GetTitle() const override { return m_Title; }
    std::string GetSceneUID() const override { return m_SceneUID; }
    void SetSceneUID(std::string uid) { m_SceneUID = std::move(uid); }
    const std::string& GetDescription() const { return m_Description; }
    bool IsEnabled() const { return m_Enabled != 0; }
    bool IsAutomatic() const { return m_Automatic != 0; }
    bool GetUseParentColor() const { return m_UseParentColor != 0; }
    std::uint32_t GetBackgroundColor() const { return m_BackgroundColor; }
    int GetTransparentLevel() const { return m_TransparentLevel; }
    double GetAudioVolume() const { return m_AudioVolume; }
    int GetTemplateType() const { return m_TemplateType; }
    int GetSceneVersion() const { return m_SceneVersion; }
    void SetSceneVersion(int v) { Store(m_SceneVersion, v); }
    const std::string& GetTemplateGroup() const { return m_TemplateGroup; }
    const std::string& GetTitleTranslation() const { return m_TitleTranslation; }
    const std::string& GetLink() const { return m_Link; }
    int GetTemplateThumbnail() const { return m_TemplateThumbnail; }
    int GetTemplatePreview() const { return m_TemplatePreview; }
    void SetTemplateImages(int thumbnail, int preview) {
        m_TemplateThumbnail = thumbnail;
        m_TemplatePreview = preview;
    }
    std::vector<TemplateObject>& TemplateObjects() { return m_TemplateObjects; }
    double GetOwnFrameRate() const { return m_FrameRate; }
    void SetOwnFrameRate(double rate) { m_FrameRate = rate; }
    void SetOwnResolution(std::int32_t x, std::int32_t y) {
        m_ResolutionX = x;
        m_ResolutionY = y;
    }
    std::int32_t GetResolutionX() const { return m_ResolutionX; }
    std::int32_t GetResolutionY() const { return m_ResolutionY; }
    std::uint32_t GetMarkerColor(int index) const { return m_MarkerColors[std::size_t(index)]; }
    void SetMarkerColor(int index, std::uint32_t color) {
        m_MarkerColors[std::size_t(index)] = color;
    }

    void SetTitle(std::string text) override { Store(m_Title, std::move(text)); }
    void SetDescription(std::string text) { Store(m_Description, std::move(text)); }
    void SetTitleTranslation(std::string text) { Store(m_TitleTranslation, std::move(text)); }
    void SetTemplateGroup(std::string text) { Store(m_TemplateGroup, std::move(text)); }
    void SetTemplateGroupTranslation(std::string text) {
        Store(m_GroupTranslation, std::move(text));
    }
    void SetLink(std::string text) { Store(m_Link, std::move(text)); }
    void SetTemplateType(int v) { Store(m_TemplateType, v); }
    void SetEnabled(int v) { Store(m_Enabled, v); }
    void SetAutomatic(int v) { Store(m_Automatic, v); }
    void SetUseParentColor(int v) { Store(m_UseParentColor, v); }
    void SetTransparentLevel(int v) { Store(m_TransparentLevel, v); }
    void SetBackgroundColor(std::uint32_t v) { Store(m_BackgroundColor, v); }
    void SetAudioVolume(double v) { Store(m_AudioVolume, v); }

    const std::deque<std::string>& GetExportStrings() const { return m_ExportStrings; }
    void SetExportStrings(const std::deque<std::string>& strings) {
        if (&strings != &m_ExportStrings)
            m_ExportStrings = strings;
    }
    // The edit lists the export window keeps with the scene; never written to the file.
    const TEditLists& GetEditLists() const { return m_EditLists; }
    void SetEditLists(TEditLists lists) { m_EditLists = std::move(lists); }

    // The project's metadata, spherical-video and stereoscopic documents, copied in play mode.
    const media::Ref<media::IPropertyBag>& GetPlaybackDocument(int index) const {
        return m_Documents[std::size_t(index)];
    }

    // ---- The scene's page of the properties window (SceneGrid.cpp)
    struct GridItems {
        GridItemRef category, title, description, enabled;
        GridItemRef templateType, titleTranslation, templateGroup, groupTranslation,
            templateThumbnail, templatePreview, templateLink;
        GridItemRef duration, automatic, durationMs, durationFrames;
        GridItemRef useParentColor, backgroundColor, opacity, audioVolume;
    };
    void BuildPropertyGrid(IGrid* grid);
    void OnGridItemChanged(PropertyChangeNotice& notice);
    void ForgetGridItems() { m_GridItems = GridItems{}; }
    const GridItems& GetGridItems() const { return m_GridItems; }

    // ---- IProjectScene
    std::uint32_t GetObjectCount() const override { return std::uint32_t(m_Container->GetSize()); }
    void SetNotifyChanges(bool notify) override { m_Container->SetNotify(notify); }

protected:
    template <class T, class V> void Store(T& member, V&& value) {
        member = std::forward<V>(value);
        SetModified(1);
    }

    CProjectSettings* m_Project;
    std::unique_ptr<CObjectsContainer> m_Container;
    std::array<media::Ref<media::IPropertyBag>, 3> m_Documents;

private:
    // What the section holds beside the members: the template objects' count, the duration and
    // the frame rate as written.
    struct StoredValues {
        std::int32_t templateCount = 0;
        std::int32_t duration = 0;
        bool hasDuration = false;
        double frameRate = 0.0;
    };
    // The section's plain keys, in the order they are written: from "SceneUID" to
    // "TemplateObjectsCount" (the template objects follow), then from "Title" on.
    std::vector<qc::keyed::Field> StoredHeadFields(StoredValues& values);
    std::vector<qc::keyed::Field> StoredTailFields(StoredValues& values);

    int m_Modified = 0;
    std::string m_SceneUID;
    std::string m_Title, m_Description, m_TitleTranslation, m_TemplateGroup, m_GroupTranslation,
        m_Link;
    std::int32_t m_Enabled = 1;
    std::int32_t m_Automatic = 1;
    std::int32_t m_UseParentColor = 1;
    std::uint32_t m_BackgroundColor = 0;
    std::int32_t m_TransparentLevel = 100;
    double m_AudioVolume = 0.0;
    std::array<std::uint32_t, 8> m_MarkerColors = kDefaultMarkerColors;
    std::int32_t m_TemplateType = 0;
    std::int32_t m_TemplateThumbnail = -1;
    std::int32_t m_TemplatePreview = -1;
    std::vector<TemplateObject> m_TemplateObjects;
    double m_FrameRate = 0.0;
    std::int32_t m_ResolutionX = 0, m_ResolutionY = 0;
    std::int32_t m_SceneVersion = 0;
    std::deque<std::string> m_ExportStrings;
    TEditLists m_EditLists;
    GridItems m_GridItems;
    void RefreshDurationItems();
    bool ChooseTemplateImage(GridItemRef& item, std::int32_t& stored, PropertyChangeNotice& notice);
};

} // namespace qc::project
