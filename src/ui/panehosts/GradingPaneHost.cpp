/*
 * Creates the colour grading pane, held in one static pointer, and connects it both ways: its
 * services reach the scene, timeline, settings and page, while callbacks on the page, its basic
 * corrections page and the editor context reach the pane. The services are filled before the
 * window is created, and the callbacks towards the pane are set only after creation succeeds.
 * Those that need the pane look it up through GetGradingPane at each call, so they do nothing once
 * its window is gone. EndGradingPane takes back the effect and layout hooks and detaches the
 * object.
 */
#include "ui/panehosts/GradingPaneHost.h"

#include <memory>

#include "effects/color/GradingEffects.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/project/ProjectsManager.h"
#include "platform/win/WinTypes.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/colorgrading/ColorGradingPane.h"
#include "ui/colorgrading/LUTAdjustments.h"
#include "ui/colorgrading/RGBYUVCurvesAdjustments.h"
#include "ui/colorpages/EffectsBasicCorrections.h"
#include "ui/controls/GradientSlider.h"
#include "ui/editor/EditorPanes.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/scene/SceneDlg.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

// The pointer is made on first use and keeps its pane until it is reset, replaced or destroyed at
// program end, which can be later than the window's end.
std::unique_ptr<CThemedFrame<CColorGradingPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CColorGradingPane>> pane;
    return pane;
}

} // namespace

// A second call while the window lives returns the same pane without connecting anything again. If
// the object is left but its window is gone, a new pane replaces it and the connections below are
// made anew. Several callbacks hold the page by reference, so the page must outlive their use.
wk::Wnd* AttachGradingPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    pane = std::make_unique<CThemedFrame<CColorGradingPane>>();
    CColorGradingPane::Services& s = pane->GetServices();
    s.previewPlaying = [] {
        CSceneDlg* scene = GetSceneDlg();
        return scene && scene->IsPlayLook();
    };
    s.moveMapMode = [] {
        auto* manager = project::GetProjectsManager();
        return manager && manager->IsMoveMapMode();
    };
    s.selectedObjects = [](CBaseObject* p) {
        std::vector<CBaseObject*> out;
        // The editor's selection comes first; the passed object is used only when nothing is
        // selected, and with neither the list is empty.
        editor::GetEditorContext().GetSelectedObjects(out);
        if (out.empty() && p)
            out.push_back(p);
        return out;
    };
    s.redrawView = [](CBaseObject*) {
        if (CSceneDlg* scene = GetSceneDlg(); scene && scene->GetCanvasView().GetSafeHwnd())
            scene->GetCanvasView().RedrawWindow(
                nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
    };
    s.refreshProperties = [&page](CBaseObject*) { page.UpdatePropertiesWindow(-2); };
    // The basic effects pane reads the levels the pane set (it kept showing the old saturation
    // and temperature).
    s.loadBasicRows = [&page](CBaseObject* object) {
        CEffectsBasicCorrections& basic = page.GetBasicCorrectionsPage();
        // The rows are reloaded only while that page shows this same object, so a change to one
        // object does not load its values over another's.
        if (basic.GetSafeHwnd() && basic.GetObject() == object)
            basic.LoadRows(object, false);
    };
    s.selectInTimeline = [](CBaseObject* effect) {
        if (auto* tl = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager())) {
            // The blocks of the selected objects are handled first and the effect's row last, so
            // the row selection is the final step.
            tl->SelectBlocksOfSelectedObjects(true);
            tl->SelectRowOfObject(effect);
        }
    };
    s.setupCurvesPage = [](CRGBYUVCurvesAdjustments& curves, int mode) {
        settings::CAppSettings* app = settings::GetAppSettingsPointer();
        // A mode other than zero takes the YUV templates and folder, zero the RGB ones. The
        // subfolder is joined without a separator, so the user folder must end with one: "T/" and
        // mode 1 give "T/Curves/YUV".
        curves.SetCurveMode(
            mode, app ? (mode ? &app->m_YUVCurvesTemplates : &app->m_RGBCurvesTemplates) : nullptr);
        if (app && !app->GetUserTemplateFolder().empty())
            curves.SetTemplateFolder(app->GetUserTemplateFolder() +
                                     (mode ? "Curves/YUV" : "Curves/RGB"));
    };
    // The pages' sliders in the program's theme colours.
    if (settings::CAppSettings* app = settings::GetAppSettingsPointer();
        app && app->m_UseThemeColors) {
        GradientSliderTheme theme;
        const COLORREF back = app->m_BackColor;
        // Dark means that the three channels average below 128, a sum below 384: a back colour of
        // 60, 60, 60 sums to 180 and is dark, while 200, 200, 200 sums to 600 and is light.
        theme.dark = (GetRValue(back) + GetGValue(back) + GetBValue(back)) < 3 * 128;
        theme.grayText = app->m_GrayTextColor;
        theme.background = back;
        theme.accent = app->m_AccentColor;
        SetGradientSliderTheme(theme);
    }
    if (!pane->CreatePane(&page)) {
        // Dropping the failed pane lets the next call start afresh; nothing on the page refers to
        // it yet.
        pane.reset();
        return nullptr;
    }
    pane->SetObject(nullptr);
    pane->EnableEditingPages(false, false, false);
    // The properties window's shown object is the pane's.
    PropertiesServices& properties = page.GetPropertiesServices();
    properties.gradingObject = []() -> CBaseObject* {
        CColorGradingPane* p = GetGradingPane();
        return p ? p->GetObject() : nullptr;
    };
    properties.gradingDone = [](CBaseObject* object) {
        if (CColorGradingPane* p = GetGradingPane())
            p->FinishWithObject(object);
    };
    properties.setGradingObject = [](CBaseObject* object) {
        if (CColorGradingPane* p = GetGradingPane())
            p->SetObject(object);
    };
    // "Edit LUT..." of the LUT page: the LUT settings dialog on the object's LUT.
    if (CLUTAdjustments* lutPage = pane->LutPage())
        lutPage->m_EditLut = [](CBaseObject*, const ResourceObjectRef& lut) {
            ShowLUTSettings(lut);
        };
    // The basic corrections page: its changes reach the pane's pages, and its "move to a separate
    // grading effect" button converts through the pane (with the pane's text as its tooltip).
    CEffectsBasicCorrections& basic = page.GetBasicCorrectionsPage();
    basic.m_NotifyGradingPane = [](CBaseObject* object) {
        if (CColorGradingPane* p = GetGradingPane())
            p->RefreshFromObject(object);
    };
    basic.m_MoveToGrading = [](CBaseObject* object) {
        if (CColorGradingPane* p = GetGradingPane())
            p->ConvertToEffect(object);
    };
    basic.SetMoveToGradingTip(pane->GetConvertTip());
    // Its LUT chooser (the LUT page's): the pane follows a LUT chosen there, and "Edit LUT..."
    // opens the LUT settings dialog.
    basic.m_GradingPaneLutChanged = [](CBaseObject* object) {
        if (CColorGradingPane* p = GetGradingPane())
            p->ReloadLut(object);
    };
    basic.SetEditLut([](CBaseObject*, const ResourceObjectRef& lut) { ShowLUTSettings(lut); });
    // Both choosers list the user's imported LUT files.
    auto userLuts = [] {
        // The list is built from the settings at each call, so templates added after the pane was
        // made appear too; without settings it is empty.
        std::vector<std::pair<std::string, std::string>> out;
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer())
            for (const auto& t : app->m_LUTTemplates)
                out.emplace_back(t.path, t.title);
        return out;
    };
    basic.GetChooser().GetHost().userLuts = userLuts;
    // Its keep-coefficients question is asked whatever the new LUT is, against the pane's
    // qualifier.
    CLutChooser::Host& basicLut = basic.GetChooser().GetHost();
    basicLut.askFor1DTarget = true;
    basicLut.currentQualifier = [](colorweb::CColorWebStage& stage) {
        if (CColorGradingPane* p = GetGradingPane())
            p->CopyRangesToWebStage(stage);
    };
    basicLut.qualifierReplaced = [](CBaseObject* object) {
        // The pane pulls the ranges only while it shows the object whose qualifier was replaced,
        // so a change to another object leaves it alone.
        if (CColorGradingPane* p = GetGradingPane(); p && p->GetObject() == object)
            p->PullRangesFromWeb(true);
    };
    if (CLUTAdjustments* lutPage = pane->LutPage())
        lutPage->GetChooser().GetHost().userLuts = userLuts;
    // "Edit settings..." of a grading effect: the canvas brings the pane forward with it.
    CColorGradingEffect::SetEditorPost([](unsigned message, CBaseObject* effect, int flags) {
        IObjectEditor* editor = effect ? effect->GetEditor() : nullptr;
        // The action is posted to the effect's own editor with the object's id, not its pointer; a
        // null effect, one without an editor or another message is ignored.
        if (editor && message == kCanvasObjectActionMessage)
            editor->PostObjectAction(effect->GetObjectId(), flags);
    });
    // The docking pane is shown and the layout recalculated before the effect is set. A null
    // effect only brings the pane forward and leaves its present object.
    editor::GetEditorContext().Ports.layoutColorGrading = [&page](CBaseObject* effect) {
        if (wk::DockingPane* p = page.GetPane(PaneGrading)) {
            page.GetDockingPaneManager().ShowPane(p, true);
            page.RecalcLayout();
        }
        if (CColorGradingPane* p = GetGradingPane(); p && effect)
            p->SetObject(effect);
    };
    return pane.get();
}

// Must run before the page goes away, because the layout hook holds a reference to it. The pane
// object itself stays in the static pointer.
void EndGradingPane() {
    CColorGradingEffect::SetEditorPost(nullptr);
    editor::GetEditorContext().Ports.layoutColorGrading = nullptr;
    if (auto& pane = Pane(); pane && pane->GetSafeHwnd())
        pane->SetObject(nullptr);
}

CColorGradingPane* GetGradingPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

} // namespace qc::ui
