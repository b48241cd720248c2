#pragma once
// CFaceLandmarksEffect (1612): puts up to eleven pictures (ears, glasses, a hat, ...) on every
// face the landmark detector finds in the parent's frame. The detector (the media layer's face
// landmarker, created on the first frame once the model file "Models/FaceModels/facelndm.dat"
// exists) gives 68 points per face; the anchor tracker turns them into one smoothed anchor per
// slot; each slot picture (an image resource in resource slots 0 to 10) is scaled, turned,
// optionally mirrored and warped onto the frame there. Face templates (project files whose
// scenes hold a set-up effect) give ready-made looks.
//
// A render on a preparing thread and the edits on the UI thread (slot pictures, queue lengths,
// templates) are kept apart by the effect's lock.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "effects/ai/FaceAnchorTracker.h"
#include "effects/base/TemplateCatalogue.h"
#include "effects/filters/FilterEffect.h"
#include "model/objectbase/EffectMember.h"
#include "model/project/Project.h"
#include "platform/media/analysis/FaceLandmarker.h"

class CObjectFactory;
class CParameterEnum;

using qc::effects::ai::CFaceAnchorTracker;

// A slot's picture, and the parameters its declared rows built (null: a row the slot lacks).
struct TFaceImageSlot {
    CParameterEnum* image = nullptr;
    CBaseParameter *rotate = nullptr, *compensate = nullptr, *flip = nullptr;
    CBaseParameter *distanceScale = nullptr, *width = nullptr, *height = nullptr;
    CBaseParameter *smooth = nullptr, *smoothValue = nullptr, *qSize = nullptr;
    CBaseParameter *hPosAngle = nullptr, *transparency = nullptr;
    ResourceRef picture;
    std::int32_t pictureWidth = 1, pictureHeight = 1;
};

class CFaceLandmarksEffect : public CEffectMember<CFaceLandmarksEffect, CFilterEffect> {
public:
    static constexpr const char* kClassName = "CFaceLandmarks";
    static const ObjectClass kClass;
    static constexpr int kSlots = CFaceAnchorTracker::kSlots;
    static constexpr int kBrowseFirst = 1002;
    static constexpr int kTemplateBrowse = 1203;
    static constexpr int kTemplateDownload = 1222;

    CFaceLandmarksEffect();
    ~CFaceLandmarksEffect() override;

    // The effect's rows at a time, as stored (dividers not applied).
    struct Values {
        double widthScale = 1000, heightScale = 1000, skip = 0;
    };
    // A slot's rows at a time, as stored (dividers not applied); a slot without position rows
    // keeps the angle 0 and the distance scale 10000.
    struct SlotValues {
        double rotate = 0, positionAngle = 0, distanceScale = 10000;
        double width = 0, height = 0, transparency = 0;
        bool flip = false, compensate = false;
        std::int32_t smooth = 0;
        double threshold = 0, queue = 0;
    };
    Values ValuesAt(int time) const;
    SlotValues SlotAt(int slot, int time) const;

    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    int GetResourceCount() const override { return 12; }
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    bool IsAnimatedAt(int time) const override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // The own image is released under the effect's lock: an edit on another thread never frees
    // it while a frame is drawn into it.
    void InvalidateCache(bool withChildren = false) override;

    // ---- model file and templates
    // folder = models folder + "FaceModels/", file = folder + "facelndm.dat".
    static void GetFaceModelPath(std::string* folder, std::string* file);
    static bool FaceModelExists();
    // Lets the user pick a model file and copies it to the model file's place.
    static bool ImportFaceModel();
    static bool ImportFaceTemplates(std::string* md5Out);
    bool LoadTemplateProject(int index);
    void FillTemplateFileEnum();
    void FillTemplateSceneEnum();
    void UpdateTemplateItems();
    bool ApplyTemplateScene(int sceneIndex, int mode);
    qc::project::CProject* TemplateProject() const { return m_pTemplateProject.Get(); }

    // ---- state (tests and tools)
    CFaceAnchorTracker& Tracker() { return m_Tracker; }
    const std::vector<std::int32_t>& Landmarks() const { return m_Landmarks; }
    bool HasLandmarks() const { return m_HasLandmarks; }
    bool HasDetector() const { return bool(m_pDetector); }
    int SkipCount() const { return m_nSkipCount; }
    const TFaceImageSlot& Slot(int k) const { return m_Slots[std::size_t(k)]; }
    void UpdateSmoothingItems();
    void UpdateSettingsVisibility(bool hide);
    // The rows the grid hides (key: hidden) with or without the model file: without it only
    // "Import data model" shows; "Download data model" always stays hidden.
    std::map<std::string, bool> RowsHidden(bool modelPresent) const;
    // The opacity a slot picture is blended with: transparency (percent) x the effect's 8-bit
    // opacity / 100.
    static int SlotOpacity(int transparency, int opacity8) { return transparency * opacity8 / 100; }
    // Straight-alpha source-over of the picture at (x, y) with an 8-bit opacity (255: plain).
    static void BlendPicture(CBufferedImage& target, const CBufferedImage& picture, int x, int y,
                             int opacity);

private:
    // The rows the grid hides with or without the model file, and whether.
    std::vector<std::pair<CBaseParameter*, bool>> HiddenRows(bool modelPresent) const;
    // Steps 4 to 11 of a frame into the own image (allocated, the source bound).
    void DrawFaces(CBufferedImage& source, const std::uint8_t* const slotPixels[kSlots],
                   const int slotStrides[kSlots]);
    void DrawSlot(int k, const SlotValues& values, const std::uint8_t* pixels, int stride,
                  CBufferedImage& output, const float thresholds[kSlots]);
    void DrawOutline(CBufferedImage& output);
    void ApplyQueueLengths();
    bool HandleSlotChange(int k, int pressed);

    std::array<TFaceImageSlot, kSlots> m_Slots;
    CBaseParameter *m_ShowEllipse = nullptr, *m_WidthScale = nullptr, *m_HeightScale = nullptr;
    CBaseParameter *m_Import = nullptr, *m_Download = nullptr, *m_MorePoints = nullptr;
    CBaseParameter* m_SkipEvery = nullptr;
    CParameterEnum *m_TemplateFile = nullptr, *m_Template = nullptr;
    CFaceAnchorTracker m_Tracker;
    media::Ref<media::IFaceLandmarker> m_pDetector;
    std::int32_t m_nLastFrame = -99999;
    std::int32_t m_nSkipCount = 0;
    std::vector<std::int32_t> m_Landmarks;
    bool m_HasLandmarks = false;
    MyMem::TRefPtr<qc::project::CProject> m_pTemplateProject;
    int m_PressedButton = 0;
    mutable std::recursive_mutex m_Lock;
};

namespace qc::effects::ai {
// The face template list (the shipped folder's records, then the user's), installed at start-up.
qc::effects::ITemplateList& GetFaceTemplateList();
void SetFaceTemplateList(std::shared_ptr<qc::effects::ITemplateList> list);
// Reads both folders (each ending in "/"); imports go to the user folder.
void InitFaceTemplates(const std::string& shippedFolder, const std::string& userFolder);
} // namespace qc::effects::ai
