#pragma once
// The scopes pane: one of four scopes (RGB histogram, RGB parade, waveform, vectorscope) of the
// current frame of the selected object or of the whole scene. The pane never reads frames itself:
// it registers a request with the histogram service, the renderer hands the service the watched
// object's picture (or the composed scene under id -1), the service's thread computes the scope
// data and delivers it through its result signal, and a 100 ms timer on the pane turns the newest
// data into a picture (ScopeBuilders.h). The editor hosts it with no host model (the source button
// chooses the selected object or the scene, pinned or following the selection); the LUT editor
// hosts it with its model and shows its preview.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <boost/signals2/connection.hpp>

#include "pixel/image/BufferedImage.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/SplitButton.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/scopes/ScopeBuilders.h"

class CObjectsContainer;
class CBaseObject;
namespace qc {
class CHistogramService;
class CScopeImage;
struct histogramInfo;
} // namespace qc

namespace qc::ui {

class CJsonWriter;

constexpr UINT kScopesPaneTemplate = 562;
constexpr UINT kScopesPinMenu = 569;     // popup 0 "Pin to" (items 1, 2), popup 1 "Properties"
constexpr UINT kVectorscopeMenu = 582;   // "Classic view" 1, "Hue vectors" 2, "Hide ..." 3
constexpr UINT kScopesSmoothingItem = 1; // "Histogram smoothing" in the "Properties" popup
constexpr UINT kScopesKindCombo = 2487, kScopesImage = 2486, kScopesSource = 2489;
// The toggle buttons by toggle index 0 … 3.
constexpr UINT kScopesToggleIds[4] = {2488, 2491, 2492, 2493};
constexpr UINT kScopesTimer = 115, kScopesTimerMs = 100;
// The host model's event that asks for a frame.
constexpr int kScopesFrameRequest = 10002;

// Data states.
enum ScopesDataState : int {
    kScopesWaiting = 0,   // waiting for data
    kScopesDrawn = 1,     // a picture drawn from data is shown
    kScopesEmptyData = 2, // the last result was empty
    kScopesEmptyShown = 3 // an empty scope is shown after an empty result
};

// The LUT editor's model as the pane sees it.
class IScopesHostModel {
public:
    virtual ~IScopesHostModel() = default;
    virtual void OnScopesEvent(int code) = 0;
};

class CColorHistogramPane;

// The image window: the scope picture, copied 1:1 at its top-left corner.
class CImageWnd : public wk::Wnd {
public:
    CColorHistogramPane* m_pPane = nullptr;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd();
    void OnSize(UINT type, int cx, int cy);
    void OnRButtonUp(UINT flags, POINT pt);
};

class CColorHistogramPane : public wk::Dialog {
public:
    // What the pane reaches of the editor (the scene window's container and canvas); unset members
    // answer "none".
    struct Services {
        std::function<CObjectsContainer*()> container;
        std::function<void()> redrawCanvas;
        // The scene window's preview playback (or the main window's playing look).
        std::function<bool()> previewPlaying;
        std::function<bool()> moveMapMode;
        // The scene window shows a scene now.
        std::function<bool()> sceneShown;
    };

    CColorHistogramPane();
    ~CColorHistogramPane() override;

    // Before the window is created: null model for the editor (smoothing allowed is then false).
    void AttachHost(IScopesHostModel* model, bool smoothingAllowed);
    void SetService(CHistogramService* service) { m_pService = service; }
    // The pane's requests and result slot leave the service, which the pane no longer uses (the
    // program ends: the service goes before the pane's object).
    void LeaveService();
    CHistogramService* GetService() const { return m_pService; }
    Services& GetServices() { return m_Services; }
    BOOL CreatePane(wk::Wnd* parent);

    void SetWatchedObject(int objectId, bool notify);
    int GetWatchedObjectID() const { return m_nWatchedObject; }
    void RegisterScopeRequest();
    // Starts the data timer once (id 115, 100 ms) when it was never started.
    void StartTimer();
    void EnableControls(BOOL enable);
    void OnSceneChanged();
    // The scene window's scene goes: the same as a scene change.
    void DetachScene() { OnSceneChanged(); }

    void UpdateLayout();
    void ResizeCanvas(int width, int height);
    void UpdateToolButtons();
    void OnToggleButton(int index);
    void OnScopeKindChange();
    void OnSourceButtonClick();
    void OnSourceMenu();
    void OnContextMenu(POINT screen);
    void RequestRefresh();
    void ResetPinning(bool force);
    void SwitchWatchedObject(CBaseObject* object);
    void UpdateSourceButtonText(CBaseObject* object);
    // The data timer's step.
    void OnDataTimer();

    // The slot of the service's result signal (the service's thread).
    void OnHistogram(histogramInfo* info);

    // "scopes_pane" for the automation: window, image (window and rect), kind, state, source mode,
    // pinned, watched, toggles, style, source caption.
    void Describe(CJsonWriter& w) const;

    // ---- state, for the host and tests
    int GetDataState() const;
    int GetScopeKind() const { return m_nKind; }
    bool IsEditor() const { return m_bEditor; }
    bool IsPinned() const { return m_bPinned; }
    int GetSourceMode() const { return m_nSourceMode; }
    int GetSavedObjectID() const { return m_nSavedObject; }
    bool GetToggle(int kind, int index) const;
    int GetGraticuleStyle() const { return m_Draw.graticuleStyle; }
    const scopes::ScopeDrawState& GetDrawState() const { return m_Draw; }
    pixel::CBufferedImage& GetCanvas() { return m_Canvas; }
    bool HasResult() const;
    UINT_PTR GetTimerId() const { return m_nTimer; }
    const std::string& GetSourceCaption(int mode) const { return m_SourceCaptions[mode == 2]; }
    CImageWnd& GetImageWnd() { return m_ImageWnd; }
    wk::SplitButton& GetSourceButton() { return m_btnSource; }
    CXTPButtonEx& GetToggleButton(int index) { return m_btnToggle[index & 3]; }
    wk::ComboBox& GetKindCombo() { return m_cmbKind; }
    // The scope's request record as the pane registers it.
    histogramInfo MakeRequest() const;
    // The font height of the scales (DPI-scaled 10).
    int GetFontHeight() const;

    // Drawing: from the held result (the vectorscope's tone map again when asked) or the empty
    // scope; with invalidation the data state becomes 1 and the image window is repainted.
    void DrawFromResult(bool invalidate, bool toneMap);
    void DrawEmpty(bool invalidate);
    // The scope follows a watched object or the whole scene.
    bool IsLive() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(wk::DDX* dx) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    friend class CImageWnd;
    // What the service's thread touches: kept alive by the slot while it runs.
    struct Shared {
        std::recursive_mutex lock;
        std::shared_ptr<CScopeImage> result;
        int state = kScopesWaiting;
        int kind = 0;
    };
    static void Deliver(Shared& shared, const histogramInfo& info);
    CObjectsContainer* Container() const;
    void RedrawCanvas() const;
    void AskForFrame();
    void RestartTimer();
    void OnShow(bool shown);
    void ConnectResult();
    void DropResult(bool waiting);
    void SetState(int state);
    int ToggleKind() const { return m_nKind < 0 ? 0 : (m_nKind > 3 ? 3 : m_nKind); }
    std::string IconName(const char* base) const;
    void SetToggleIcon(int index, const std::string& name);
    void PaintImage(gfx::Canvas& dc, const RECT& client);
    void MakeOpaque();
    void DrawScope(bool useData, bool invalidate, bool toneMap);

    bool m_bEditor = true;
    bool m_bSmoothingAllowed = false;
    std::string m_SourceCaptions[2] = {"Selected object", "Whole scene"};
    bool m_bPinned = false;
    int m_nSourceMode = 1;
    UINT_PTR m_nTimer = UINT_PTR(-1);
    int m_nCanvasWidth = 0, m_nCanvasHeight = 0;
    pixel::CBufferedImage m_Canvas;
    int m_nWatchedObject = -1;
    int m_nSavedObject = -1;
    int m_nLayoutKind = -1;
    int m_nKind = 0;
    scopes::ScopeDrawState m_Draw;
    scopes::VectorscopeDensity m_Density;
    IScopesHostModel* m_pHostModel = nullptr;
    boost::signals2::connection m_ResultConnection;
    std::shared_ptr<Shared> m_pShared = std::make_shared<Shared>();
    CHistogramService* m_pService = nullptr;
    Services m_Services;

    wk::ComboBox m_cmbKind;
    CXTPButtonEx m_btnToggle[4];
    wk::SplitButton m_btnSource;
    CImageWnd m_ImageWnd;
};

} // namespace qc::ui
