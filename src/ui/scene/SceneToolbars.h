#pragma once
// The scene window's five toolbars: their ids, captions, sides and buttons, and the drawn strip
// that shows one of them beside the canvas (a click on a button sends its command to the scene
// window; the zoom label and slider are drawn in place).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/Wnd.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

// The notification a toolbar slider sends its site when it scrolls: code 4103 with the scroll
// code (0-7; 5 the thumb).
constexpr UINT kSliderScrollNotify = 4103;
struct NMBARSCROLL {
    wk::NMHDR hdr;
    int nSBCode;
};

struct SceneToolbarSpec {
    UINT id;
    const char* caption; // the built-in caption
    wk::BarDock dock;
    std::vector<UINT> buttons; // 0: a separator before the next button
};

constexpr UINT kObjectsToolbar = ID_VIEW_VIEWOBJECTSTOOL;
constexpr UINT kEditingToolbar = ID_VIEW_VIEWEDITING;
constexpr UINT kPaperToolbar = ID_VIEW_VIEWPAPER;
constexpr UINT kLayoutToolbar = ID_VIEW_VIEWLAYOUT;
constexpr UINT kZoomToolbar = ID_VIEW_VIEWZOOM;
constexpr UINT kZoomLabel = 170;
constexpr UINT kZoomSlider = ID_ZOOM_SLIDER;
constexpr UINT kZoomToScreen = ID_ZOOM_TO_SCREEN;

// The five toolbars in the order they are added.
const std::vector<SceneToolbarSpec>& SceneToolbarSpecs();

// The toolbar's caption: the main menu's "View" item of its id when there is one, else the
// built-in caption.
std::string SceneToolbarCaption(const SceneToolbarSpec& spec,
                                const std::optional<std::string>& viewMenuItem);

// The scene window's create-control hook: split buttons become drop-down buttons, the zoom
// label a 50-pixel pop-up of the zoom menu, the zoom slider a 130-pixel 0-1000 slider at 500, the
// shape galleries galleries. False (left as asked) for any other control.
// The shape galleries (22257 curve lines, 22258 free shapes) take the item set that itemSet gives
// for their id (none: they stay empty until RefreshShapeGalleries).
bool ShapeSceneToolbarControl(wk::CreateControlRequest& request,
                              const std::function<wk::GalleryItems*(UINT)>& itemSet = nullptr);
// Every shape gallery of the bar (and of its pop-ups) that has no items yet takes its set.
void RefreshShapeGalleries(wk::CommandBar& bar,
                           const std::function<wk::GalleryItems*(UINT)>& itemSet);
// Menu 170: one pop-up "100%" with the zoom items.
std::unique_ptr<wk::Menu> LoadZoomMenu();

// Fills one toolbar with its initial controls (the reset of the customise dialog uses it too).
void FillSceneToolbar(wk::CommandBar& bar, const SceneToolbarSpec& spec);
const SceneToolbarSpec* FindSceneToolbarSpec(UINT id);

// Fills the bars with the toolbars (the zoom toolbar hidden). Split buttons become drop-down
// buttons, the zoom label a pop-up of the zoom menu, the slider a 0-1000 slider at 500.
void BuildSceneToolbars(wk::CommandBars& bars,
                        const std::function<std::optional<std::string>(UINT)>& viewMenuItem);

// One toolbar drawn as a strip of buttons.
class CSceneToolBarWnd : public wk::Wnd {
public:
    CSceneToolBarWnd(wk::CommandBar* bar) : m_Bar(bar) {}
    BOOL Create(wk::Wnd* parent);
    wk::CommandBar* GetBar() const { return m_Bar; }
    // The size the strip needs (width of a top bar, height of a left bar).
    int GetLength() const;
    static int Thickness();
    // The control's rectangle in the strip (empty for hidden controls).
    RECT GetControlRect(int index) const;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    int ControlLength(const wk::BarControl& c) const;
    void Paint();
    void OnClick(POINT p);
    gfx::Image ButtonPicture(UINT id) const;

    wk::CommandBar* m_Bar;
};

} // namespace qc::ui
