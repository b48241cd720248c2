/*
 * Lets the user deal with a project's missing fonts, either by unpacking those the project carries
 * or by having the waiting text objects take replacements. The shared state is the caller's
 * ProjectLoadContext: missingFonts feeds the list, fontIds tells which fonts can be extracted, and
 * waitingTextObjects holds the objects to call. The context, the reader and the project identifier
 * are set from outside before the dialog is shown. Extraction updates the context, refills the
 * list and closes the dialog when nothing is missing any more.
 */
#include "ui/dialogs/FontRecovering.h"

#include <algorithm>
#include <set>

#include "base/appbase/ApplicationBase.h"
#include "model/library/LibraryServices.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/ProjectServices.h"
#include "model/project/ProjectSettings.h"
#include "platform/win/Text.h"
#include "platform/window/core/WindowPlacement.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {
constexpr UINT kIntro = 2621, kList = 2246, kExtract = 2253;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Font recovery";
    t.size = SIZE{280, 170};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    t.items = {
        dlg::Label(kIntro,
                   "The project contains fonts not available on your system. You can extract "
                   "these fonts from the project if you have the appropriate rights to use them or "
                   "replace them with similar installed fonts.",
                   RECT{7, 7, 273, 37}),
        dlg::EditBox(kList, RECT{7, 40, 273, 128},
                     wk::ES_MULTILINE | wk::ES_READONLY | wk::WS_VSCROLL),
        dlg::Button(kExtract, "Extract fonts from project", RECT{7, 149, 110, 163}),
        dlg::Button(wk::IDOK, "Replace fonts", RECT{156, 149, 216, 163}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{221, 149, 273, 163}),
    };
    return t;
}
} // namespace

std::string MissingFontsText(const project::ProjectLoadContext& context, const std::string& suffix,
                             bool* packedAny) {
    std::string text;
    std::set<std::string> listed;
    bool any = false;
    for (const project::MissingFont& font : context.missingFonts) {
        // Several entries can share a name; insert reports a repeat, and the first entry's id
        // decides whether the line gets the suffix.
        if (!listed.insert(font.name).second)
            continue;
        const bool packed = std::find(context.fontIds.begin(), context.fontIds.end(), font.id) !=
                            context.fontIds.end();
        any = any || packed;
        text += font.name + (packed ? suffix : std::string()) + "\r\n";
    }
    if (packedAny)
        *packedAny = any;
    return text;
}

WK_BEGIN_MESSAGE_MAP(CFontRecovering, wk::Dialog)
WK_ON_BN_CLICKED(kExtract, OnExtract)
WK_END_MESSAGE_MAP()

CFontRecovering::CFontRecovering(wk::Wnd* parent) : wk::Dialog(IDD_FONT_RECOVERING, parent) {
    dlg::EnsureTemplate(IDD_FONT_RECOVERING, MakeTemplate);
}

std::string CFontRecovering::PlacementKey() {
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    // Each language keeps its own placement; without an application object the key is
    // "CFontRecovering0".
    return text::Format("CFontRecovering%i", app ? app->GetCurrentLanguage() : 0);
}

BOOL CFontRecovering::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetResize(kIntro, 0, 0, 1, 0);
    SetResize(kList, 0, 0, 1, 1);
    SetResize(kExtract, 0, 1, 0, 1);
    SetResize(wk::IDOK, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    wk::WindowPlacement placement;
    if (wk::LoadWindowPlacement(PlacementKey(), placement)) {
        const RECT& r = placement.normal;
        // The stored rectangle holds edges, while MoveWindow takes a width and a height.
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        dlg::CenterOnOwner(*this);
    }
    // This has to run before the focus is chosen, because it enables or disables the extract
    // button that the test below asks about.
    FillList();
    // The focus goes to the extraction when the project carries some of the fonts.
    if (m_pContext && !m_pContext->missingFonts.empty() &&
        GetDlgItem(kExtract)->IsWindowEnabled()) {
        GotoDlgCtrl(GetDlgItem(kExtract));
        // FALSE tells the dialog code that the focus is already set, so it doesn't move it to the
        // first control.
        return FALSE;
    }
    GotoDlgCtrl(GetDlgItem(wk::IDOK));
    return FALSE;
}

void CFontRecovering::FillList() {
    std::string suffix;
    if (m_pContext && !m_pContext->missingFonts.empty())
        suffix = " (" + dlg::Key("Dialog.FontAvailInPrj") + ")";
    bool packed = false;
    // Without a context the list is empty and packed stays false, which disables extraction.
    const std::string text =
        m_pContext ? MissingFontsText(*m_pContext, suffix, &packed) : std::string();
    SetDlgItemText(kList, text);
    dlg::Enable(*this, kExtract, packed);
}

void CFontRecovering::SavePlacement() {
    RECT r{};
    GetWindowRect(&r);
    wk::SaveWindowPlacement(PlacementKey(), wk::WindowPlacement{r, false});
}

void CFontRecovering::OnExtract() {
    // Extraction needs the record to update, the folder name and the reader, so it does nothing if
    // one is absent.
    if (!m_pContext || m_strProjectUid.empty() || !m_pLibrary)
        return;
    if (MessageBoxKey("Messages.UnpackLicFontsCopying", 0x506, this) != wk::IDYES)
        return;
    // Only a GUID-shaped identifier names a folder of the font cache.
    if (!project::IsGuidShaped(m_strProjectUid))
        return;
    std::vector<std::uint64_t> ids;
    for (std::int64_t id : m_pContext->fontIds)
        ids.push_back(std::uint64_t(id));
    // The fonts are recovered before the loop below installs them from the cache folder by id; id
    // 12 is looked for as "12.font".
    CResourceLibrary::RecoverFonts(*m_pLibrary, m_strProjectUid, ids);
    project::IProjectHost& host = project::GetProjectHost();
    const std::string folder =
        library::GetAppDataFolder() + "FileCache/Fonts/" + m_strProjectUid + "/";
    for (std::uint64_t id : ids)
        host.InstallPrivateFont(folder + std::to_string(id) + ".font");
    // The installed families are enumerated again and each waiting text object checks its runs
    // (without substituting), which rebuilds the missing list.
    host.ReenumerateFonts();
    m_pContext->fontsReenumerated = true;
    // The objects are moved to a local list because RecoverFont receives the context and may
    // register an object as waiting again. Looping over the member itself could then break the
    // iteration. The explicit clear is needed since a moved-from container has no guaranteed
    // content.
    auto waiting = std::move(m_pContext->waitingTextObjects);
    m_pContext->waitingTextObjects.clear();
    m_pContext->missingFonts.clear();
    for (const auto& object : waiting)
        object->RecoverFont(*m_pContext);
    // The list now shows what the objects reported again; fonts still missing keep the dialog
    // open.
    FillList();
    if (m_pContext->missingFonts.empty()) {
        SavePlacement();
        // Nothing is left to replace, so the dialog ends without the substitution in OnOK. The
        // result equals that of Cancel, and a caller can tell the two apart only by the context.
        EndDialog(wk::IDCANCEL);
    }
}

void CFontRecovering::OnOK() {
    if (m_pContext && !m_pContext->missingFonts.empty())
        for (const auto& object : m_pContext->waitingTextObjects)
            if (auto* substitution = dynamic_cast<IFontSubstitution*>(object.Get()))
                substitution->SubstituteMissingFonts();
    // The placement is read from the live window, so it is saved before the dialog is ended.
    SavePlacement();
    EndDialog(wk::IDOK);
}

// Leaves the context untouched: fonts still missing stay listed and their text objects stay
// waiting.
void CFontRecovering::OnCancel() {
    SavePlacement();
    EndDialog(wk::IDCANCEL);
}

} // namespace qc::ui
