/*
 * Supplies the dialogs that objects and effects ask for through their ports: gradients, equalizer,
 * cropping, animation, colour twist, progress and popups. InstallObjectSettingsDialogs hands the
 * ports their adapters and lambdas, and UninstallObjectSettingsDialogs clears the same ports.
 * Apart from progress, an adapter builds its dialog on the stack, fills the public fields, runs it
 * modally and reports success only for OK. The gradient adapters point the dialog at the caller's
 * stop lists, while the equalizer and cropping adapters copy values in and hand them back after
 * OK. The progress window is modeless and lives until Close or the end of its adapter.
 */
#include "ui/dialogs/ObjectSettingsPorts.h"

#include <memory>

#include "audio/effects/EqualizerEffect.h"
#include "base/langstrings/LanguageManager.h"
#include "effects/color/GradingEffects.h"
#include "effects/color/ToneEffects.h"
#include "model/library/ResourceImage.h"
#include "objects/image/ImageObject.h"
#include "objects/mediaedits/CroppingEditor.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/shapes/BaseShapeObject.h"
#include "objects/video/AnimationObject.h"
#include "objects/visualization/AudioBandsObject.h"
#include "platform/window/core/App.h"
#include "ui/canvas/Editor.h"
#include "ui/controls/PopupHandler.h"
#include "ui/dialogs/AudioEqualizerSettingsDlg.h"
#include "ui/dialogs/CroppingEditorDlg.h"
#include "ui/dialogs/GradientSettings.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/dialogs/TwistSettings.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::ui {

namespace {

// Read at each call, so the ports can be installed before the main window exists and a dialog
// still gets the current one.
wk::Wnd* Owner() {
    return GetMainWindow();
}

// Edits the shape in place: colours, opacities and both stop lists are reached through pointers
// into the shape, so nothing is copied back after OK and the shape must outlive the modal run.
class ShapeGradientDialog : public IGradientSettingsDialog {
public:
    bool Run(CBaseShapeObject& shape) override {
        CGradientSettings d(Owner());
        ShapeSettings& s = shape.GetShapeSettings();
        d.m_pObject = &shape;
        d.m_bFullSettings = true;
        d.m_pColorStops = &shape.GetColorStops();
        d.m_pAlphaStops = &shape.GetAlphaStops();
        // The slots are colour and opacity pairs in the order start, middle, end, which is why
        // BackgroundColor3 comes before BackgroundColor2. The casts let colours and opacities
        // share one array of 32-bit integer pointers.
        d.m_Sources = {reinterpret_cast<std::int32_t*>(&s.BackgroundColor),  &s.BackgroundAlfa,
                       reinterpret_cast<std::int32_t*>(&s.BackgroundColor3), &s.BackgroundAlfa3,
                       reinterpret_cast<std::int32_t*>(&s.BackgroundColor2), &s.BackgroundAlfa2};
        return d.DoModal() == wk::IDOK;
    }
};

// Source values held for the dialog by the callers that hand them over by value.
struct SourceCopies {
    std::int32_t values[6] = {};
    // The pointers lead into this very object, so it has to stay in place and alive until DoModal
    // returns. Anything written through them is dropped with it.
    std::array<std::int32_t*, 6> Pointers() {
        return {&values[0], &values[1], &values[2], &values[3], &values[4], &values[5]};
    }
};

// The stops and the invert flag are reached through the caller's references; the six source values
// go in as copies and do not come back. The answer is 1 for OK and 0 otherwise.
class PolylineGradientEditor : public IPolylineGradientEditor {
public:
    int Run(std::vector<qc::pixel::agg_ext::GradientStop>& colourStops,
            std::vector<qc::pixel::agg_ext::GradientStop>& alphaStops, std::int32_t& invertFlag,
            const Values& values) override {
        CGradientSettings d(Owner());
        SourceCopies sources;
        // start, end, middle -> colour 1, colour 2, colour 3
        sources.values[0] = std::int32_t(values.colours[0]);
        sources.values[1] = std::int32_t(values.opacities[0]);
        // Index 1 is the end colour and takes the last pair of slots, 4 and 5; index 2 is the
        // middle one and takes slots 2 and 3. Copying in index order would swap middle and end.
        sources.values[4] = std::int32_t(values.colours[1]);
        sources.values[5] = std::int32_t(values.opacities[1]);
        sources.values[2] = std::int32_t(values.colours[2]);
        sources.values[3] = std::int32_t(values.opacities[2]);
        d.m_Sources = sources.Pointers();
        d.m_bFullSettings = false;
        d.m_pInvertFlag = &invertFlag;
        d.m_pColorStops = &colourStops;
        d.m_pAlphaStops = &alphaStops;
        return d.DoModal() == wk::IDOK ? 1 : 0;
    }
};

class SpectrumGradientDialog : public qc::visualization::ISpectrumGradientDialog {
public:
    bool Run(const qc::visualization::SpectrumGradientRequest& request) override {
        // Both lists are needed, since the dialog edits them through these pointers; a request
        // lacking either is answered like a cancelled one.
        if (!request.colours || !request.alphas)
            return false;
        CGradientSettings d(Owner());
        // The request already runs start, middle, end, so index n fills slots 2n and 2n + 1
        // without reordering.
        SourceCopies sources;
        // start, middle, end
        sources.values[0] = std::int32_t(request.colour[0]);
        sources.values[1] = request.opacity[0];
        sources.values[2] = std::int32_t(request.colour[1]);
        sources.values[3] = request.opacity[1];
        sources.values[4] = std::int32_t(request.colour[2]);
        sources.values[5] = request.opacity[2];
        d.m_Sources = sources.Pointers();
        d.m_bFullSettings = false;
        d.m_pColorStops = request.colours;
        d.m_pAlphaStops = request.alphas;
        return d.DoModal() == wk::IDOK;
    }
};

bool RunDuotoneGradient(CDuotoneEffect& effect, const std::array<std::uint32_t, 3>& colours,
                        const std::array<std::uint32_t, 3>& alphas) {
    CGradientSettings d(Owner());
    SourceCopies sources;
    // start, end, middle; opacities in the top byte
    sources.values[0] = std::int32_t(colours[0]);
    // The shift works on an unsigned value, so the top byte arrives as 0 to 255: 0x80000000 gives
    // 128, not a negative number.
    sources.values[1] = std::int32_t(alphas[0] >> 24);
    sources.values[4] = std::int32_t(colours[1]);
    sources.values[5] = std::int32_t(alphas[1] >> 24);
    sources.values[2] = std::int32_t(colours[2]);
    sources.values[3] = std::int32_t(alphas[2] >> 24);
    d.m_Sources = sources.Pointers();
    d.m_bFullSettings = false;
    d.m_nSourceMenu = 305;
    d.m_pRefreshed = &effect;
    d.m_pColorStops = &effect.GradientColors();
    d.m_pAlphaStops = &effect.GradientAlphas();
    return d.DoModal() == wk::IDOK;
}

class EqualizerDialog : public IEqualizerSettingsDialog {
public:
    // Works on copies in both directions. An empty optional means the dialog was not accepted,
    // which keeps a cancel distinct from an OK with unchanged values.
    std::optional<EqualizerSettings> Run(const EqualizerSettings& values) override {
        CAudioEqualizerSettingsDlg d(Owner());
        d.m_dPreamp = values.normalization;
        d.m_nType = values.type;
        d.m_Bands = values.gains;
        if (d.DoModal() != wk::IDOK)
            return std::nullopt;
        EqualizerSettings out;
        out.normalization = d.m_dPreamp;
        out.type = d.m_nType;
        out.gains = d.m_Bands;
        return out;
    }
};

// Crop mode of the object editor on an image (the crop in picture pixels).
class ImageCroppingEditor : public IImageCroppingEditor {
public:
    bool Edit(CImageObject& object, RECT& crop, int framePosition, int) override {
        CResourceImage* picture = object.GetPicture();
        if (!picture)
            return false;
        // The picture's own pixel size bounds the region both before and after the dialog.
        const int w = picture->m_nImageSizeCX, h = picture->m_nImageSizeCY;
        CCroppingEditor d(Owner());
        d.m_nMode = 0;
        d.m_pSourceObject = &object;
        d.m_nCursorPosition = framePosition;
        d.m_SourceSize = SIZE{w, h};
        d.m_CropRect = qc::objects::NormalizeCropRegion(crop, w, h);
        if (d.DoModal() != wk::IDOK)
            return false;
        // The caller's crop is written only here, after OK, so a cancel leaves it as it was.
        crop = qc::objects::NormalizeCropRegion(d.m_CropRect, w, h);
        return true;
    }
};

// Crop mode on a video (the region in stream pixels of the display height).
class MediaCroppingEditor : public qc::objects::ICroppingEditor {
public:
    bool Edit(qc::objects::CroppingEditorRequest& request) override {
        // NormalizeCropRegion and the dialog both work against this size, so an empty one is
        // refused before any window opens.
        if (!request.object || request.width <= 0 || request.height <= 0)
            return false;
        CCroppingEditor d(Owner());
        d.m_nMode = 0;
        d.m_pSourceObject = request.object;
        d.m_nCursorPosition = request.currentFrame;
        d.m_SourceSize = SIZE{request.width, request.height};
        d.m_CropRect =
            qc::objects::NormalizeCropRegion(request.region, request.width, request.height);
        if (d.DoModal() != wk::IDOK)
            return false;
        // The edited rectangle is fitted to the stream size again before the request takes it; on
        // cancel the request keeps its old region.
        request.region =
            qc::objects::NormalizeCropRegion(d.m_CropRect, request.width, request.height);
        return true;
    }
};

// Animation mode of the object editor on a copy of the resource.
class AnimationEditor : public IAnimationEditor {
public:
    bool Edit(CResourceAnimation& resource, int initialFrame,
              MyMem::TRefPtr<CResourceAnimation>& edited) override {
        CCroppingEditor d(Owner());
        d.m_nMode = 2;
        d.m_pSourceAnimation = &resource;
        d.m_nCursorPosition = std::max(0, initialFrame);
        // OK alone is not enough: without an edited animation the caller's pointer stays untouched
        // and the result is false.
        if (d.DoModal() != wk::IDOK || !d.m_pEditedAnimation)
            return false;
        edited = d.m_pEditedAnimation;
        return true;
    }
};

// The progress window of an object's long operation: the editor's progress dialog.
class ObjectProgress : public IObjectProgress {
public:
    // BeginStep creates the window right away, with an empty text and a range of 0 to 100, so
    // constructing the adapter already shows the progress.
    ObjectProgress() : m_Dialog(Owner(), true) { m_Dialog.BeginStep(std::string()); }
    ~ObjectProgress() override { Close(); }
    bool IsHeld() const override { return false; }
    // Base 0 and span 100 let a single stage fill the whole default range.
    double GetStageBase() const override { return 0; }
    double GetStageSpan() const override { return 100; }
    // No extra redraw is requested, because CProgressDialog::SetPos repaints the bar itself when
    // the percentage or the tenth of a second changes.
    void StepIt() override { CProgressDialog::StepIt(&m_Dialog, false); }
    void SetPos(int position) override {
        CProgressDialog::SetPosRedraw(&m_Dialog, position, false);
    }
    bool IsCanceled() override { return CProgressDialog::IsCanceled(&m_Dialog); }
    void PumpMessages() override { wk::PumpMessages(m_Dialog.GetSafeHwnd()); }
    void SetText(const std::string& text) override { m_Dialog.SetContent(text); }
    void SetRange(int lower, int upper) override {
        CProgressDialog::SetRange(&m_Dialog, lower, upper, false);
    }
    // Also called by the destructor, so it acts only while there is a window handle.
    void Close() override {
        if (m_Dialog.GetSafeHwnd())
            m_Dialog.DestroyWindow();
    }

private:
    CProgressDialog m_Dialog;
};

// The port takes a raw pointer, so the editor is a function static that lives until program exit.
PolylineGradientEditor& PolylineEditor() {
    static PolylineGradientEditor editor;
    return editor;
}

} // namespace

void InstallObjectSettingsDialogs(std::function<void()> afterTwist) {
    SetGradientSettingsDialog(std::make_shared<ShapeGradientDialog>());
    SetPolylineGradientEditor(&PolylineEditor());
    SetObjectProgressFactory(
        []() -> std::unique_ptr<IObjectProgress> { return std::make_unique<ObjectProgress>(); });
    // The key is looked up when the popup is shown, not at installation, so the text follows the
    // language manager's state at that moment.
    SetObjectPopupPresenter([](const std::string& key, int milliseconds) {
        const std::string text = base::CLanguageManager::Instance().GetStringByKey(key);
        ShowPopupMessage("", text.c_str(), milliseconds);
    });
    qc::visualization::SetSpectrumGradientDialog(std::make_shared<SpectrumGradientDialog>());
    CDuotoneEffect::SetGradientDialog(RunDuotoneGradient);
    SetEqualizerSettingsDialog(std::make_shared<EqualizerDialog>());
    SetImageCroppingEditor(std::make_shared<ImageCroppingEditor>());
    qc::objects::SetCroppingEditor(std::make_shared<MediaCroppingEditor>());
    SetAnimationEditor(std::make_shared<AnimationEditor>());
    // The lambda keeps its own copy of afterTwist, which may be empty. The callback has to run
    // before RebuildTemplateItems, or the effect would rebuild its items from the template list as
    // it was before.
    CEditor::SetTwistDialogRunner([afterTwist](CBaseObject* effect) {
        CTwistSettings d(Owner());
        d.m_pEffect = effect;
        d.DoModal();
        // Whatever the answer, the effect offers the templates as they are now.
        if (afterTwist)
            afterTwist();
        // Effects of another type, and a null pointer, fail the cast and skip the rebuild.
        if (auto* twist = dynamic_cast<CColorTwistEffect*>(effect))
            twist->RebuildTemplateItems();
        return true;
    });
}

// Has to mirror InstallObjectSettingsDialogs port by port: a port added there and not cleared here
// would keep its adapter or lambda after uninstalling.
void UninstallObjectSettingsDialogs() {
    SetGradientSettingsDialog(nullptr);
    SetPolylineGradientEditor(nullptr);
    SetObjectProgressFactory(nullptr);
    SetObjectPopupPresenter(nullptr);
    qc::visualization::SetSpectrumGradientDialog(nullptr);
    CDuotoneEffect::SetGradientDialog(nullptr);
    SetEqualizerSettingsDialog(nullptr);
    SetImageCroppingEditor(nullptr);
    qc::objects::SetCroppingEditor(nullptr);
    SetAnimationEditor(nullptr);
    CEditor::SetTwistDialogRunner(nullptr);
}

} // namespace qc::ui
