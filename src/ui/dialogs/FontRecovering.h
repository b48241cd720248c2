#pragma once
// "Font recovery": lists the fonts a project uses that are missing here, marks those the project
// carries, and either extracts and installs those (for this program only) or lets the text objects
// substitute similar installed fonts.

#include <functional>
#include <string>

#include "model/project/ProjectContexts.h"
#include "platform/window/core/Dialog.h"

class CStorageReader;

namespace qc::ui {

constexpr UINT IDD_FONT_RECOVERING = 254;

// What a text object does when the user lets it replace its missing fonts (the text objects
// implement it beside the font-waiting interface).
class IFontSubstitution {
public:
    virtual ~IFontSubstitution() = default;
    // Each run whose font is not installed gets a similar installed font.
    virtual void SubstituteMissingFonts() = 0;
};

// The lines of the missing fonts: each name once, " (<suffix>)" after those the project packs.
// packedAny tells whether a line carries the suffix.
std::string MissingFontsText(const project::ProjectLoadContext& context, const std::string& suffix,
                             bool* packedAny);

class CFontRecovering : public wk::Dialog {
public:
    explicit CFontRecovering(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The project's identifier (it names the project's folder in the font cache), the reader of
    // the project's packed fonts, and the missing-fonts record of the opening.
    std::string m_strProjectUid;
    CStorageReader* m_pLibrary = nullptr;
    project::ProjectLoadContext* m_pContext = nullptr;

    // The name of the placement kept for the interface language.
    static std::string PlacementKey();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnExtract();

private:
    void FillList();
    void SavePlacement();
};

} // namespace qc::ui
