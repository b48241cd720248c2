// The face landmarks effect's model file and face templates: the model file's place and import,
// the face template list with its catalogues, the template import, the two template rows and the
// applying of a template scene.

#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/digest/Hashes.h"
#include "base/fsutil/ShellFolders.h"
#include "effects/ai/FaceLandmarksEffect.h"
#include "effects/ai/NNEffect.h"
#include "effects/ai/StyleModels.h"
#include "effects/base/FirstKey.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"

namespace fs = std::filesystem;

namespace qc::effects::ai {

namespace {

// The list used unless another is set: records live in memory, and the user folder is either the
// one given at construction or worked out on each call from the user data folder.
class CFaceTemplateList : public qc::effects::ITemplateList {
public:
    explicit CFaceTemplateList(std::string folder = {}) : m_Folder(std::move(folder)) {}
    std::vector<qc::effects::TemplateRecord>& Records() override { return m_Records; }
    std::string UserFolder() const override {
        if (!m_Folder.empty())
            return m_Folder;
        const std::string data = qc::fsutil::GetUserDataFolder();
        // With no user data folder the result stays empty, so callers never get the bare relative
        // path "Templates/FaceModels/".
        return data.empty() ? std::string() : data + "Templates/FaceModels/";
    }

private:
    std::string m_Folder;
    std::vector<qc::effects::TemplateRecord> m_Records;
};

// Guards the g_List pointer only. GetFaceTemplateList hands out a plain reference that owns
// nothing, so a caller must not keep it across SetFaceTemplateList, which may drop the last owner.
std::mutex g_ListLock;
std::shared_ptr<qc::effects::ITemplateList> g_List;

} // namespace

qc::effects::ITemplateList& GetFaceTemplateList() {
    std::lock_guard lock(g_ListLock);
    // Built on first use, and again after SetFaceTemplateList(nullptr), so the caller gets a list
    // even if InitFaceTemplates has not run. Such a list starts without records.
    if (!g_List)
        g_List = std::make_shared<CFaceTemplateList>();
    return *g_List;
}

void SetFaceTemplateList(std::shared_ptr<qc::effects::ITemplateList> list) {
    std::lock_guard lock(g_ListLock);
    g_List = std::move(list);
}

// Fills a new list completely before installing it, so no caller sees it half read. The shipped
// folder is read before the user folder, into the same records. An empty userFolder is not read,
// and UserFolder() then falls back to the user data folder.
void InitFaceTemplates(const std::string& shippedFolder, const std::string& userFolder) {
    auto list = std::make_shared<CFaceTemplateList>(userFolder);
    if (!shippedFolder.empty() && fs::is_directory(shippedFolder))
        qc::effects::ReadTemplateFolder(shippedFolder, list->Records());
    if (!userFolder.empty())
        qc::effects::ReadTemplateFolder(userFolder, list->Records());
    SetFaceTemplateList(std::move(list));
}

} // namespace qc::effects::ai

using qc::effects::ai::GetFaceTemplateList;

namespace {

using qc::effects::FirstKey;

} // namespace

// ---- model file ---------------------------------------------------------------------------------

void CFaceLandmarksEffect::GetFaceModelPath(std::string* folder, std::string* file) {
    const std::string models = qc::effects::ai::ModelsFolder();
    // No separator is added here, so ModelsFolder() has to end with a slash. Without a models
    // folder both results are empty strings, which callers test for; either output pointer may be
    // null.
    const std::string f = models.empty() ? std::string() : models + "FaceModels/";
    if (folder)
        *folder = f;
    if (file)
        *file = f.empty() ? std::string() : f + "facelndm.dat";
}

bool CFaceLandmarksEffect::FaceModelExists() {
    std::string file;
    GetFaceModelPath(nullptr, &file);
    return !file.empty() && ::access(file.c_str(), F_OK) == 0;
}

bool CFaceLandmarksEffect::ImportFaceModel() {
    // OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST.
    const auto chosen = qc::effects::ai::ChooseAiFiles("Models (*.dat)|*.dat||", 0x800 | 0x1000);
    // No answer and an empty selection both count as a cancelled dialog.
    if (!chosen || chosen->empty())
        return false;
    std::string folder, file;
    GetFaceModelPath(&folder, &file);
    if (folder.empty())
        return false;
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, the copy below fails and
    // sets ec itself.
    fs::create_directories(folder, ec);
    // Copied beside the model file first, so a failed copy leaves the old model whole.
    const std::string temporary = file + ".part";
    // Overwriting is allowed so that a ".part" file left by an interrupted import does not block
    // the next one.
    fs::copy_file(chosen->front(), temporary, fs::copy_options::overwrite_existing, ec);
    // The temporary file sits in the same folder, so rename swaps it in as one step and the model
    // path holds either the old file or the complete new one.
    if (ec || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// ---- templates ----------------------------------------------------------------------------------

bool CFaceLandmarksEffect::ImportFaceTemplates(std::string* md5Out) {
    // Changes the shared list only. An effect's own rows catch up when its UpdateTemplateItems
    // runs.
    return qc::effects::ImportTemplateFilesInto(GetFaceTemplateList(), md5Out);
}

void CFaceLandmarksEffect::FillTemplateFileEnum() {
    if (!m_TemplateFile)
        return;
    qc::effects::FillTemplateFileItems(*m_TemplateFile, GetFaceTemplateList().Records());
}

void CFaceLandmarksEffect::UpdateTemplateItems() {
    if (!m_TemplateFile)
        return;
    // "Download Now" (1222) is not offered: there is no page of ours to open.
    if (m_TemplateFile->GetGridItem())
        AddParamInplaceButton(m_TemplateFile, kTemplateBrowse, 20110, 114);
    const auto& records = GetFaceTemplateList().Records();
    // Item count against record count tells whether the items are stale. With equal counts neither
    // the items nor the loaded project are touched.
    if (int(records.size()) != m_TemplateFile->GetItemCount()) {
        FillTemplateFileEnum();
        // Read after the refill, so the value is an index into the new items; -1 stands for no
        // key.
        const std::int32_t value = FirstKey(m_TemplateFile, -1);
        if (!records.empty() && value >= 0)
            (void)LoadTemplateProject(value);
    }
}

bool CFaceLandmarksEffect::LoadTemplateProject(int index) {
    const auto& records = GetFaceTemplateList().Records();
    if (index < 0 || index >= int(records.size()))
        return false;
    // A failed open replaces the earlier project with null, after which ApplyTemplateScene returns
    // false. An index out of range returns above and keeps the earlier project.
    m_pTemplateProject = qc::effects::OpenTemplateProject(records, index);
    return m_pTemplateProject != nullptr;
}

void CFaceLandmarksEffect::FillTemplateSceneEnum() {
    if (m_Template && m_pTemplateProject)
        qc::effects::FillTemplateSceneItems(*m_Template, *m_pTemplateProject);
}

// Copies the slots of the face effects found on the scene's first object into this effect. Modes
// up to 1 take the pictures only, higher ones the other slot settings too. A missing project,
// scene or first object returns false before anything is changed.
bool CFaceLandmarksEffect::ApplyTemplateScene(int sceneIndex, int mode) {
    if (!m_pTemplateProject)
        return false;
    const auto& scenes = m_pTemplateProject->GetScenes();
    if (sceneIndex < 0 || sceneIndex >= int(scenes.size()))
        return false;
    auto* scene = dynamic_cast<qc::project::CSceneSettings*>(scenes[std::size_t(sceneIndex)].Get());
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    CBaseObject* first = container ? container->GetObjectAt(0) : nullptr;
    if (!first)
        return false;
    double b = 1;
    {
        // The tracker's values are read under the effect's lock, in a scope that ends before the
        // slots are written.
        std::lock_guard lock(m_Lock);
        const IProject* project = GetProject();
        const double zoom = GetZoom() > 0 ? GetZoom() : 1;
        // Without landmarks, a project or a usable radius the factor stays 1. Otherwise Rx = 572
        // at zoom 1 in a 1920 px wide project gives 2, and Rx = 286 in a 960 px wide one also
        // gives 2.
        if (m_HasLandmarks && m_Tracker.Rx() > 1 && m_Tracker.Ry() > 1 && project &&
            project->GetWidth() > 0)
            b = (m_Tracker.Rx() / 286.0) / zoom * (1920.0 / project->GetWidth());
    }
    auto templateLibrary = m_pTemplateProject->GetResourceLibrary();
    CResourceLibrary* from = templateLibrary ? templateLibrary->GetResourceStore() : nullptr;
    const auto ownLibrary = GetResourceLibrary();
    CResourceLibrary* to = ownLibrary ? ownLibrary->GetResourceStore() : nullptr;
    bool found = false;
    for (const auto& child : first->GetChildren().GetObjects()) {
        auto* other = dynamic_cast<CFaceLandmarksEffect*>(child);
        // The cast would also accept a derived class; comparing the class id narrows it to this
        // one.
        if (!other || other->GetClassId() != CFaceLandmarksEffect::kClass.id)
            continue;
        found = true;
        for (int k = 0; k < kSlots; ++k) {
            // Stays -1 when the template slot has no picture or a library is missing. The slot is
            // then emptied below, not left with its former picture.
            std::int32_t pictureId = -1;
            const ResourceRef picture = other->GetResource(k);
            ResourceRef set;
            if (picture && picture->GetObjectID() >= 1 && from && to) {
                ResourceObjectRef source =
                    from->FindResourceByID(picture->GetObjectID(), IResource::kImage);
                if (source) {
                    // A copy goes into this project's own library, so the slot does not refer to
                    // the template's resource. The id is taken from the added resource because the
                    // template's id belongs to the other library.
                    ResourceObjectRef added = to->AddResource(source->CreateCopy(), true);
                    if (added) {
                        set = ResourceRef(added.Get());
                        pictureId = added->GetObjectID();
                    }
                }
            }
            SetResource(k, set);
            TFaceImageSlot& mine = m_Slots[std::size_t(k)];
            mine.image->SetKeyValue(0, pictureId);
            SetParamItemEnumValue(mine.image, pictureId);
            if (mode <= 1)
                continue;
            const TFaceImageSlot& theirs = other->m_Slots[std::size_t(k)];
            // CopyFrom is called on the source and writes into its argument, the reverse of what
            // the name suggests. The parameter named from hides the library pointer outside.
            auto copy = [](CBaseParameter* into, const CBaseParameter* from) {
                if (into && from)
                    from->CopyFrom(into, 0);
            };
            copy(mine.rotate, theirs.rotate);
            copy(mine.hPosAngle, theirs.hPosAngle);
            copy(mine.width, theirs.width);
            copy(mine.height, theirs.height);
            if (mine.width) {
                // Each key point is scaled, so an animated width keeps its shape: 1000 with a
                // factor of 2 becomes 2000. This must follow the copy, which overwrites the keys,
                // and the curves are recalculated from the new values.
                for (int i = 0; i < mine.width->GetKeyPointCount(); ++i) {
                    std::int32_t v = 0;
                    mine.width->GetKeyValue(i, &v);
                    mine.width->SetKeyValue(i, std::int32_t(std::lround(v * b)));
                }
                mine.width->RecalcCurves();
            }
            copy(mine.smooth, theirs.smooth);
            copy(mine.qSize, theirs.qSize);
            copy(mine.smoothValue, theirs.smoothValue);
            copy(mine.compensate, theirs.compensate);
            copy(mine.flip, theirs.flip);
            copy(mine.distanceScale, theirs.distanceScale);
            copy(mine.transparency, theirs.transparency);
        }
    }
    // True once a face effect was found, even if none of its slots held a picture. With several,
    // the later one overwrites the slots set by the earlier.
    return found;
}

// ---- registration -------------------------------------------------------------------------------

void RegisterStyleAndFaceEffectClasses(CObjectFactory& factory) {
    factory.Register<CNNEffect>();
    factory.Register<CFaceLandmarksEffect>();
}
