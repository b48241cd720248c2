// The animation object: a video object whose source is the description of an animation resource,
// with the editor of that animation and the spreading of its result.
#include "objects/video/AnimationObject.h"

#include <algorithm>
#include <cmath>

#include "base/messages/Message.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceAnimation.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"

namespace {

// The three bits 64, 128 and 256, which are taken off the kind flags a plain video object has.
constexpr std::uint64_t kClearedKindBits = 448;
constexpr int kCategoryText = 27260, kEditText = 27261;
constexpr std::uint32_t kDurationChangedText = 24016;
constexpr DWORD kQuestionFlags = 1286;
constexpr INT_PTR kAnswerYes = 6;

// Made on the first call, so an editor can be set during static initialisation too, whichever
// source file is initialised first.
std::shared_ptr<IAnimationEditor>& Editor() {
    static std::shared_ptr<IAnimationEditor> editor;
    return editor;
}

} // namespace

void SetAnimationEditor(std::shared_ptr<IAnimationEditor> editor) {
    Editor() = std::move(editor);
}

std::shared_ptr<IAnimationEditor> GetAnimationEditor() {
    return Editor();
}

const ObjectClass CAnimationObject::kClass{.id = kClassAnimation,
                                           .setFlags = 0,
                                           .clearFlags = kClearedKindBits,
                                           .name = "CAnimationObject",
                                           .kind = {.flags = 0x1,
                                                    .nameString = 27269,
                                                    .name = "Animation",
                                                    .icon = 22,
                                                    .color1 = 0xE2A7A2,
                                                    .order = 19}};

CAnimationObject::CAnimationObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

bool CAnimationObject::IsKindOf(std::string_view className) const {
    return className == "CAnimationObject" || CVideoObject::IsKindOf(className);
}

CAnimationObject* CAnimationObject::Clone(int flags) {
    auto* clone = new CAnimationObject();
    clone->Copy(this, flags);
    return clone;
}

void CAnimationObject::AssignDefaultName() {
    AssignMediaObjectName(*this, GetAnimation(), "CAnimationObject");
}

// Null when slot 0 is empty or holds a resource of another kind.
CResourceAnimation* CAnimationObject::GetAnimation() const {
    return dynamic_cast<CResourceAnimation*>(GetResource(0).Get());
}

// With bit 0 set, a new descriptor replaces the object's own only after it has opened, so a
// failure leaves the old one in place. Without the bit the present descriptor is opened again and
// must exist. The result is null on success too, so a new descriptor has to be looked up with
// GetFileDesc().
IAudioReader* CAnimationObject::ReOpenSourceFile(std::uint8_t flags) {
    CResourceAnimation* animation = GetAnimation();
    const bool fresh = (flags & 1) != 0;
    if (!animation || (!fresh && !GetFileDesc()))
        return nullptr;
    FileDescRef descriptor;
    if (fresh) {
        CFileDesc* made = nullptr;
        CreateFileDesc(&made, nullptr);
        descriptor = FileDescRef::Adopt(made);
    } else {
        descriptor = FileDescRef(GetFileDesc());
    }
    if (!descriptor)
        return nullptr;
    const media::Ref<media::IPropertyBag> description = animation->GetFileDescription();
    if (!description)
        return nullptr;
    const LONG opened = descriptor->OpenFile(description.Get(), std::string(), std::string(), 0);
    if (SUCCEEDED(opened) && descriptor->m_bOpened && fresh)
        SetFileDesc(descriptor.Get());
    return nullptr;
}

// ---- property grid and the editor
// --------------------------------------------------------------

void CAnimationObject::ReleaseGridItems() {
    CVideoObject::ReleaseGridItems();
    m_EditButton.Reset();
}

void CAnimationObject::FillPropertyGrid(const GridRefreshContext& context) {
    m_EditButton.Reset();
    CVideoObject::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    // The edit row needs an object that sits in a container and is not edited as part of a group,
    // since the editor works on the animation of one object.
    if (context.refresh || !context.grid || !factory || !GetContainer() || !GetEditGroup().empty())
        return;
    IGridItem* category =
        context.grid->AddGridCategory(GridCaptionText(kCategoryText, "Animation object settings"));
    if (!category)
        return;
    SetGridItemTextsById(category, kCategoryText);
    AddKeptGridRow(category,
                   factory->CreateButtonItem(GridCaptionText(kEditText, "Edit animation object"), 1,
                                             kEditAnimationCommand),
                   kEditText, m_EditButton);
    category->Expand();
}

int CAnimationObject::OnPropertyChanged(PropertyChange& change) {
    int result = CVideoObject::OnPropertyChanged(change);
    // The row is missing for grouped objects, so it is tested before it is read. A confirmed edit
    // adds bit 0 to what the video object reported.
    if (GetContainer() && m_EditButton && ReadChangedButtonItem(m_EditButton.Get(), &change.notice))
        result |= EditAnimation() ? 1 : 0;
    return result;
}

// Runs in a fixed order: the editor returns a changed copy, the copy takes the old resource's
// place everywhere, the user is asked about a changed length, and then the scenes are updated.
// Until the editor confirms, nothing is changed, so a cancelled edit can simply return false.
bool CAnimationObject::EditAnimation() {
    CResourceAnimation* animation = GetAnimation();
    IProject* project = GetProject();
    const std::shared_ptr<IAnimationEditor> editor = GetAnimationEditor();
    if (!animation || !project || !editor)
        return false;
    int initial = 0;
    if (IObjectsContainer* container = GetContainer()) {
        const std::int64_t local =
            std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
        // Turns the scene time into a frame of this object. For an object at 100 lasting 50
        // frames, time 130 gives 30, time 90 gives 0 and time 400 gives 50. The inner max keeps
        // the upper limit from falling below the lower one, which clamp requires.
        initial = int(std::clamp<std::int64_t>(local, 0, std::max(0, GetDuration())));
    }
    const double before = animation->GetDuration();
    MyMem::TRefPtr<CResourceAnimation> edited;
    if (!editor->Edit(*animation, initial, edited) || !edited)
        return false;
    edited->AssignStream(true, false);
    edited->SetOwnerWeak(animation->GetLibrary());
    // Keeps the old resource alive while its users are moved to the copy; the steps after this use
    // only the copy.
    const ResourceObjectRef old(animation);
    edited->ReplaceEverywhere(old);
    INT_PTR answer = 0;
    // Durations are floating point milliseconds, so tiny differences do not count as a change.
    // When nothing is asked, the answer stays 0 and the objects keep their lengths.
    if (std::fabs(edited->GetDuration() - before) > 0.000001)
        msg::ShowMessageSimple(answer, msg::CMessage(kDurationChangedText, kQuestionFlags, 0));
    const double rate = project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    // Each scene's open object is closed while its objects change and opened again after,
    // without moving the time or redrawing.
    auto* own = dynamic_cast<qc::project::CProject*>(project);
    for (const auto& ref : own ? own->GetScenes() : std::vector<qc::project::SceneRef>{}) {
        auto* scene = dynamic_cast<qc::project::CScene*>(ref.Get());
        CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
        if (!container)
            continue;
        CBaseObject* active = container->GetActiveObject();
        // The id is kept for reopening the object; -1 stands for no open object and then leaves
        // none open.
        const int activeId = active ? active->GetObjectId() : -1;
        container->SetActiveObjectByID(-1);
        bool durations = false;
        for (int i = 0; i < container->GetSize(); ++i) {
            auto* object = dynamic_cast<CAnimationObject*>(container->GetAt(i));
            // The resource was replaced above, so the objects concerned are found by the edited
            // copy, not by the old one.
            if (!object || object->FindResourceUses(edited.Get()).empty())
                continue;
            if (answer == kAnswerYes && object->HasKindFlag(kObjVideo)) {
                const double speed =
                    object->GetPlaybackSpeed() > 0 ? object->GetPlaybackSpeed() : 1.0;
                // Rounded up so that a started frame is still shown: 4000 ms at speed 2 and 25
                // frames per second give 50 frames, and 4010 ms at speed 1 give 100.25, thus 101.
                // An empty animation still gets one frame.
                const double frames = std::ceil(edited->GetDuration() / 1000.0 / speed * rate);
                object->SetDurationSimple(int(std::max(1.0, frames)), true);
                if (CLayerObject* layer = container->GetLayerOfObject(object))
                    container->ArrangeLayerObjects(layer);
                durations = true;
            }
            object->InvalidateCache();
        }
        // Done once for each scene, after all its objects have their new length.
        if (durations)
            if (IEditorFrame* frame = GetEditorFrame())
                frame->RefreshSceneDuration();
        container->SetActiveObjectByIDEx(activeId, false, false);
    }
    return true;
}
