#pragma once
// The object editor: a resizable dialog whose work area (the cropping pane) shows an object on a
// canvas of its own with a time slider; in crop mode a translucent frame over the uncropped
// picture is moved and sized with the mouse or placed by the size and alignment presets, and the
// frame's rectangle is the crop handed back on OK. The status row shows the frame's size and the
// zoom (toggle "Zoom to screen", the levels menu and the zoom slider).

#include <array>
#include <memory>
#include <string>

#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceAnimation.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/canvas/EditorView.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/CroppingPresets.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {

constexpr UINT IDD_CROPPING_EDITOR = 261;
constexpr UINT IDD_CROPPING_PANE = 252;

class CCroppingEditor;

class CCroppingPane : public wk::Dialog {
public:
    static constexpr UINT kPlaceholder = 2011, kCanvas = 2010, kSlider = 1089, kTime = 1018,
                          kPresets = 2253, kPositionLabel = 2304, kPosition = 2257;
    explicit CCroppingPane(CCroppingEditor& owner);
    ~CCroppingPane() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Copies the frame's rectangle into the owner's crop rectangle and stops the timer.
    void Stop();
    // z >= 1: that zoom; 0 the paper fitted into the canvas; −1 the objects fitted. The zoom
    // read back.
    int ApplyZoom(int z);
    // A preset command (35509 .. 35533) on the crop frame; false when it changes nothing.
    bool RunPreset(unsigned command);
    // The status texts: rewritten only when they differ (counted for the tests).
    void UpdateStatusTexts();
    int GetStatusWrites() const { return m_nStatusWrites; }

    CBaseObject* GetCropFrame() const { return m_pFrame; }
    // Animation mode: the animation object over the edited animation, and its refresh after the
    // frames changed (total length, slider range, redraw).
    CBaseObject* GetAnimationObject() const { return m_pCopy; }
    CObjectsContainer* GetContainer() const { return m_Container.get(); }
    double GetFrameRate() const { return m_dFrameRate; }
    // Object mode: the copy leaves the pane's container to its caller (a reference of its own).
    CBaseObject* DetachCopy();
    void RefreshAnimation();
    void SetCursor(int frame);
    CBaseObject* GetEditedCopy() const { return m_pCopy; }
    CEditorView& GetView() { return m_View; }
    CropPresetContext GetPresetContext() const { return m_Sizes; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPresetsButton();
    void OnHScroll(UINT code, UINT position, wk::Wnd* bar);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);

private:
    void Layout();
    void SetTimeText(int frame);

    CCroppingEditor& m_Owner;
    CEditorView m_View;
    std::unique_ptr<CObjectsContainer> m_Container;
    CBaseObject* m_pCopy = nullptr;  // held by the container
    CBaseObject* m_pFrame = nullptr; // held by the container
    wk::SliderCtrl m_Slider;
    CropPresetContext m_Sizes;
    double m_dFrameRate = 30.0;
    int m_nTotalMs = 0;
    int m_nStatusWrites = 0;
    bool m_bInitialised = false;
};

class CCroppingEditor : public wk::Dialog {
public:
    static constexpr UINT kSizeLabel = 3001, kSize = 3002, kZoomToScreen = ID_ZOOM_TO_SCREEN,
                          kZoomLevels = ID_ZOOM_LEVELS, kZoomSlider = ID_ZOOM_SLIDER,
                          kZoomOut = 3003, kZoomIn = 3004;
    explicit CCroppingEditor(wk::Wnd* parent = nullptr);
    ~CCroppingEditor() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"crop": [left, top, right, bottom]}: the frame's rectangle in source pixels.
    void OnAutomationAnswer(const std::string& json) override;

    // Set by the caller. Mode 0 crop, 1 object (a copy of the object with its effects), 2
    // animation.
    int m_nMode = 0;
    int m_nCursorPosition = 0;
    CBaseObject* m_pSourceObject = nullptr;
    RECT m_CropRect{};
    // The source picture's size the crop lies in (the caller's width and display height).
    SIZE m_SourceSize{};

    // Animation mode: the resource edited (not changed) and the edited copy handed back.
    CResourceAnimation* m_pSourceAnimation = nullptr;
    MyMem::TRefPtr<CResourceAnimation> m_pEditedAnimation;

    static constexpr UINT kFrameList = 111;
    // The frame commands of animation mode (toolbar and the list's menu 270).
    static constexpr UINT kSelectAll = ID_STANDARD_SELECTALL, kUp = ID_LAYOUT_UP,
                          kDown = ID_LAYOUT_DOWN, kTop = ID_LAYOUT_FRONT,
                          kBottom = ID_LAYOUT_BOTTOM, kInsertImages = 35009, kAddImages = 35010,
                          kDeleteImages = ID_GOTO_NEXT_KEY, kDeleteAllImages = 35012;
    // Runs a frame command; false when it is disabled.
    bool OnObjectOperation(UINT command);
    bool IsOperationEnabled(UINT command) const;
    // Animation mode: the frame list's rows (row 0 the animation) and its selection.
    std::vector<std::string> GetFrameRows() const;
    void SelectFrameRows(const std::vector<int>& rows);
    // A click on a frame row: the cursor goes to the frame's start.
    void OnFrameRowClicked(int row);
    // Animation mode: the files "Add images" / "Insert images" take instead of asking (tests,
    // automation).
    std::vector<std::string> m_PendingFiles;

    // Object mode: the explorer's rows (the copy, the add-effect row, its effects), the effect
    // shown by a row and the effect commands (22065 remove, 7153 remove all, 22078 .. 22081 move,
    // the effect menus' commands add).
    static constexpr UINT kRemoveEffect = ID_STANDARD_DELETE, kRemoveAllEffects = 7153,
                          kVideoEffects = 3010, kAudioEffects = 3011;
    std::vector<std::string> GetObjectRows() const;
    CBaseObject* GetRowEffect(int row) const;
    void SelectObjectRow(int row);
    bool OnObjectModeCommand(UINT command);
    bool IsObjectModeCommandEnabled(UINT command) const;
    // The explorer's context menu (right click, or a click on the add-effect row).
    void ShowObjectContextMenu();
    // The edited copy handed back in object mode (owned by the dialog until taken).
    CBaseObject* TakeEditedCopy();

    // The property grid of object and animation modes (control 112): the properties of what the
    // explorer selects (the copy or an effect; the animation object), filled again on a refill.
    static constexpr UINT kPropertyGrid = 112;
    void RefreshPropertyGrid();
    CBaseObject* GetShownObject() const { return m_pShown.Get(); }
    CCustomPropertyGrid& GetPropertyGrid() { return m_Grid; }
    // Animation mode: sets a frame row (by its AnimationFrameGrid item) as the user would.
    bool SetFrameGridValue(int item, long value);

    CCroppingPane& GetPane() { return *m_pPane; }
    int GetZoom() const { return m_nZoom; }
    bool IsZoomToScreen() const { return m_bZoomToScreen; }
    // An explicit zoom (clears the zoom-to-screen flag), then the status row.
    void SetZoom(int z);
    void ToggleZoomToScreen();
    void OnZoomLevel(UINT command);
    void OnZoomSliderNotification(int notification, int position);
    void UpdateZoomStatus();
    // The pane fitted the paper again (zoom to screen is on): the zoom it read back.
    void OnPaneRefitted(int zoom) {
        m_nZoom = zoom;
        UpdateZoomStatus();
    }
    void SetStatusSize(const std::string& text);
    std::string GetStatusSize() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnZoomToScreenButton();
    void OnZoomLevelsButton();
    void OnZoomOutButton();
    void OnZoomInButton();
    void OnHScroll(UINT code, UINT position, wk::Wnd* bar);
    void OnSize(UINT type, int cx, int cy);

    void OnFrameListChanged();
    void OnFrameListClick(wk::NMHDR* nm, LRESULT* result);
    void OnFrameListRightClick(wk::NMHDR* nm, LRESULT* result);
    void OnFrameCommand(UINT id);

private:
    void Close(int result);
    void Layout();
    void InitAnimationMode();
    void InitObjectMode();
    void RefreshObjectList(CBaseObject* select);
    std::vector<CBaseObject*> Effects() const;
    CBaseObject* SelectedEffect() const;
    void OnEffectMenuButton(UINT id);
    LRESULT OnGridNotify(WPARAM code, LPARAM l);
    // Animation mode with frames selected: their placement and duration rows.
    void FillFrameGrid();
    bool OnFrameGridChange(wk::PGItem* item);
    void ReleaseGridItems();
    void RefreshFrameList();
    std::vector<AnimationFrameRef> SelectedFrames() const;
    void AfterFrameCommand(const std::vector<AnimationFrameRef>& selectedBefore, bool rebuild);
    bool AddImages(bool insert);
    wk::ListCtrl m_FrameList;
    std::array<wk::Button, 9> m_FrameButtons;
    std::array<wk::Button, 8> m_EffectButtons;
    std::vector<CBaseObject*> m_RowEffects;
    CCustomPropertyGrid m_Grid;
    ObjectRef m_pShown;
    std::vector<std::pair<wk::PGItem*, int>> m_FrameRows; // row, AnimationFrameGrid::Item
    std::unique_ptr<CCroppingPane> m_pPane;
    wk::SliderCtrl m_ZoomSlider;
    int m_nZoom = 100;
    bool m_bZoomToScreen = true;
    bool m_bClosing = false;
};

} // namespace qc::ui
