// The converter window's five forms: what each form shows (its flags), the menu text, caption and
// placement key of each tool.

#include "ui/converter/ConverterWindow.h"

#include <cctype>

#include "ui/commands/CommandIds.h"

namespace qc::ui {

// The cases only switch flags on; whatever a case does not name keeps the default that
// ConverterFlags gives it.
ConverterFlags FlagsOf(ConverterForm form) {
    ConverterFlags f;
    switch (form) {
    case ConverterForm::Export:
        f.exportMode = f.formatsTab = f.fixedFiles = true;
        break;
    case ConverterForm::Converter:
        f.dvdDrives = f.addFiles = f.devicesTab = f.formatsTab = f.burner = true;
        break;
    case ConverterForm::Stabilization:
        f.dvdDrives = f.addFiles = f.formatsTab = f.stabilization = true;
        break;
    case ConverterForm::Downloader:
        f.formatsTab = f.burner = f.downloader = true;
        break;
    case ConverterForm::Burner:
        f.burner = true;
        break;
    }
    return f;
}

// Export is opened without a tool's menu text and falls to the default, so a caller must take 0 as
// "no string".
UINT ToolTextId(ConverterForm form) {
    switch (form) {
    case ConverterForm::Converter:
        return ID_CONVERTER_WINDOW;
    case ConverterForm::Stabilization:
        return ID_STABILIZATION_WINDOW;
    case ConverterForm::Downloader:
        return ID_DOWNLOADER_WINDOW;
    case ConverterForm::Burner:
        return ID_BURNER_WINDOW;
    default:
        return 0;
    }
}

// Puts the fixed prefix before the menu text and capitalises each word: "burn a disc" ends as
// "Burn A Disc".
std::string ToolCaption(const std::string& menuText) {
    std::string caption = "Zarnik " + menuText;
    bool wordStart = true;
    for (char& c : caption) {
        // The cast matters because std::islower is undefined for negative char values, which bytes
        // outside ASCII can be.
        if (wordStart && std::islower(static_cast<unsigned char>(c)))
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Only a space starts a new word, so "multi-track" becomes "Multi-track".
        wordStart = c == ' ';
    }
    return caption;
}

// Each tool has its own key, which keeps their placements apart; Export takes the plain default.
std::string PlacementKeyOf(ConverterForm form) {
    switch (form) {
    case ConverterForm::Converter:
        return "CMainDlgConverter";
    case ConverterForm::Stabilization:
        return "CMainDlgVideoStab";
    case ConverterForm::Downloader:
        return "CMainDlgDownloader";
    case ConverterForm::Burner:
        return "CMainDlgBurner";
    default:
        return "CMainDlg";
    }
}

} // namespace qc::ui
