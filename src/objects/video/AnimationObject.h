#pragma once
// CAnimationObject (class id 34): a video object over an animation resource of the library. It
// plays, stores, copies and names its video part as a video object does; it opens its source
// from the animation's description and offers an editor for the animation, whose result reaches
// every animation object that uses the same resource.

#include <memory>

#include "objects/video/VideoObject.h"

class CResourceAnimation;

constexpr int kClassAnimation = 34;
// The command of the "Edit animation object" row.
constexpr int kEditAnimationCommand = 1;

// The animation editor (the cropping editor in its animation mode): edits a copy of the resource
// from the initial frame; true (with the edited copy) when the user confirmed it.
class IAnimationEditor {
public:
    virtual ~IAnimationEditor() = default;
    virtual bool Edit(CResourceAnimation& resource, int initialFrame,
                      MyMem::TRefPtr<CResourceAnimation>& edited) = 0;
};
void SetAnimationEditor(std::shared_ptr<IAnimationEditor> editor);
std::shared_ptr<IAnimationEditor> GetAnimationEditor();

class CAnimationObject : public CVideoObject {
public:
    static const ObjectClass kClass;
    CAnimationObject();

    const char* GetRuntimeClassName() const override { return "CAnimationObject"; }
    bool IsKindOf(std::string_view className) const override;
    CAnimationObject* Clone(int flags) override;
    void AssignDefaultName() override;
    // Opens the file descriptor on the animation's description (bit 0: a new descriptor).
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    CResourceAnimation* GetAnimation() const;

    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    void ReleaseGridItems() override;
    IGridItem* GetEditButtonRow() const { return m_EditButton.Get(); }

    // Runs the animation editor; true when the user confirmed it. Every animation object of the
    // project over the edited resource redraws; with answer yes (6) to the duration question,
    // those whose duration follows the source take its new length.
    bool EditAnimation();

private:
    GridItemRef m_EditButton;
};
