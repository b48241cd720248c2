/*
 * Runs the commands that deal with the user interface's data: taking an entry out of a ZIP
 * archive, writing the keyboard shortcuts as XML, and listing icons that lack a real picture. One
 * dispatcher compares the command name and passes the arguments on, and reports whether the name
 * was one of its own. The icon listings combine the constant icon tables with the picture lookups,
 * and one of them builds the ribbon layout to see which buttons it really holds.
 */
#include "UiCommands.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ToolFiles.h"
#include "base/resources/ResourceStore.h"
#include "base/tables/IconTables.h"
#include "base/zip/ZipEntry.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/RibbonBar.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/PictureCheck.h"
#include "ui/ribbon/RibbonLayout.h"
#include "ui/shortcuts/ExchangeXml.h"
#include "ui/shortcuts/KeyboardShortcuts.h"

namespace qcutil {
namespace {

// Largest archive the command reads.
constexpr std::uint64_t kMaxArchiveBytes = 0xFFFFFFFF;

// Writes the bytes of one archive entry, chosen by number, to the output stream. With a wrong
// argument count strtoul is not called and end stays null, which the check below relies on.
int ZipEntryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    char* end = nullptr;
    const unsigned long index = args.size() == 2 ? std::strtoul(args[1].c_str(), &end, 10) : 0;
    // The test for empty text is needed because strtoul leaves end at the terminator of "", which
    // looks like a complete number. The upper limit matters where long has 64 bits: 4294967296
    // would turn into entry 0 in the cast below.
    if (args.size() != 2 || !end || *end != '\0' || args[1].empty() || index > 0xFFFFFFFFul) {
        err << "usage: qcutil zip-entry ARCHIVE.zip INDEX\n";
        return 2;
    }
    std::string bytes, error;
    if (!qctools::ReadInputFile(args[0], bytes, error, kMaxArchiveBytes, "ZIP archive")) {
        err << "qcutil: " << error << "\n";
        return 1;
    }
    // The size fits the 32-bit cast because the archive was read under a cap of 0xFFFFFFFF bytes.
    const auto r =
        qc::zip::ExtractZipEntry(bytes.data(), std::uint32_t(bytes.size()), std::uint32_t(index));
    if (r.status != qc::zip::kZipOk) {
        err << "status 0x" << std::hex << r.status << "\n";
        return 1;
    }
    out.write(reinterpret_cast<const char*>(r.data.data()), std::streamsize(r.data.size()));
    // The stream's state is turned into the exit code, so a failed write is not reported as
    // success.
    return out ? 0 : 1;
}

// Writes the shortcuts of each group to a file, taking a scheme file into account if one is named.
int ShortcutsWriteCommand(const std::vector<std::string>& args, std::ostream& err) {
    if (args.empty() || args.size() > 2) {
        err << "usage: qcutil shortcuts-write OUT.xml [SCHEME.xml]\n";
        return 2;
    }
    // The root node is only a handle into this document, so the document has to live until the
    // groups are filled.
    pugi::xml_document doc;
    pugi::xml_node root;
    if (args.size() == 2) {
        if (!qc::ui::LoadExchangeFile(args[1], "Shortcuts", doc)) {
            err << "not a shortcuts file: " << args[1] << "\n";
            return 1;
        }
        root = doc.document_element();
    }
    std::vector<qc::ui::ShortcutGroupContent> groups;
    for (const auto& g : qc::ui::ShortcutGroups()) {
        // Each group gets a fresh manager, so the shortcuts of one group cannot end up in the
        // next. Without a scheme file root stays empty and a null pointer is passed.
        wk::ShortcutManager m;
        qc::ui::ApplyKeyboardShortcuts(&m, g.tableId, root ? &root : nullptr, g.name);
        groups.push_back({g.name, g.tableId, m.GetShortcuts()});
    }
    if (!qc::ui::SaveKeyboardShortcuts(args[0], groups)) {
        err << "cannot write " << args[0] << "\n";
        return 1;
    }
    return 0;
}

// Every picture row of the command icon tables whose picture the program does not hold and no
// installed theme icon stands for: "TABLE NAME IDS" (ids ";"-separated), then a count.
int PlaceholderIconsCommand(const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
    if (!args.empty()) {
        err << "usage: qcutil placeholder-icons\n";
        return 2;
    }
    using qc::tables::IconTableRow;
    const struct {
        const char* name;
        const IconTableRow* rows;
    } tables[] = {{"KeyFrameEditor", qc::tables::KeyFrameEditorIcons},
                  {"AnimationImage", qc::tables::AnimationImageIcons},
                  {"Cropping", qc::tables::CroppingIcons},
                  {"CropProperty", qc::tables::CropPropertyIcons},
                  {"SlideshowWizard", qc::tables::SlideshowWizardIcons},
                  {"MainWindow", qc::tables::MainWindowIcons},
                  {"ExportDevice", qc::tables::ExportDeviceIcons},
                  {"EllipseStyle", qc::tables::EllipseStyleIcons},
                  {"RectangleStyle", qc::tables::RectangleStyleIcons},
                  {"TooltipStyle", qc::tables::TooltipStyleIcons},
                  {"ParameterPreset", qc::tables::ParameterPresetIcons},
                  {"SourceViewer", qc::tables::SourceViewerIcons}};
    int count = 0, rows = 0;
    for (const auto& t : tables)
        for (int i = 0; i < qc::tables::IconTableSize(t.rows); ++i) {
            const IconTableRow& r = t.rows[i];
            // Counted before the filter, so the total in the last line covers the skipped rows as
            // well.
            ++rows;
            if (!r.IsSvg || !qc::ui::IsPlaceholderPicture(r.IconName) ||
                qc::ui::ThemePicture(r.IconName))
                continue;
            out << t.name << " " << r.IconName << " ";
            // At most four ids are printed, even if the row counts more.
            for (int j = 0; j < r.IdCount && j < 4; ++j)
                out << (j ? ";" : "") << r.Ids[j];
            out << "\n";
            ++count;
        }
    out << count << " of " << rows << " pictures on placeholders\n";
    return 0;
}

// Tells which control types the ribbon check looks at. A type not named here counts as having no
// picture, so a new kind of button stays out of the listing until it is added.
bool IsPictureButton(int type) {
    switch (type) {
    case wk::ControlButton:
    case wk::ControlPopup:
    case wk::ControlButtonPopup:
    case wk::ControlSplitButtonPopup:
    case wk::ControlGallery:
        return true;
    default:
        return false;
    }
}

// The ribbon's buttons whose command has no picture in the main window's icon table: the window
// draws a lettered tile for them. "command:ID CAPTION" lines.
std::vector<std::string> RibbonButtonsWithoutPicture() {
    // Both icon sets go into one manager, so a command is reported only if neither of them
    // supplies its picture.
    wk::ImageManager pictures;
    qc::ui::LoadSvgIcons(&pictures, qc::tables::MainWindowIcons, 0);
    qc::ui::LoadSvgIcons(&pictures, qc::ui::RibbonCommandIcons, 0);
    wk::CommandBars bars;
    qc::ui::RibbonFrameInput in;
    in.text = [](UINT id) { return qc::resources::ResourceStore::Program().LoadString(id); };
    qc::ui::RibbonLayout layout;
    qc::ui::BuildRibbonLayout(bars, in, layout);
    std::vector<std::string> lines;
    // A ribbon that was not built is returned as a line of its own; an empty list would read as if
    // no picture were missing.
    if (!layout.ribbon)
        return {"ribbon: not built"};
    auto check = [&](const wk::CommandBar& bar) {
        for (int i = 0; i < bar.GetControlCount(); ++i) {
            const wk::BarControl* c = bar.GetControl(i);
            if (!IsPictureButton(c->GetType()) || c->GetStyle() == wk::ButtonCaption)
                continue;
            // One size is enough: a button with a picture at 16 but none at 32 is not reported.
            if (pictures.GetImage(c->GetIconId(), 32) || pictures.GetImage(c->GetIconId(), 16))
                continue;
            lines.push_back("command:" + std::to_string(c->GetIconId()) + " " + c->GetCaption());
        }
    };
    wk::RibbonBar& ribbon = *layout.ribbon;
    // The quick access controls come first, then the groups tab by tab, which fixes the order of
    // the lines.
    check(ribbon.GetQuickAccessControls());
    for (int t = 0; t < ribbon.GetTabCount(); ++t)
        for (int g = 0; g < ribbon.GetTab(t)->GetGroupCount(); ++g)
            check(*ribbon.GetTab(t)->GetGroup(g));
    return lines;
}

// Every picture a window uses that has no real picture (the build's lettered placeholder or
// nothing would be drawn), one a line; nothing when every picture is real.
int MissingIconsCommand(std::ostream& out) {
    // The exit code is 0 even when names are printed, so a caller has to look at the output to
    // learn whether pictures are missing.
    for (const std::string& name : qc::ui::MissingPictureNames())
        out << name << "\n";
    for (const std::string& line : RibbonButtonsWithoutPicture())
        out << line << "\n";
    return 0;
}

} // namespace

// Returns false for a command that is not handled here and then leaves exitCode untouched, so the
// caller may read exitCode only after true. "icons" is taken only with the single argument
// "--missing"; "icons --csv" gives false and stays with the caller.
bool RunUiCommand(const std::string& command, const std::vector<std::string>& args,
                  std::ostream& out, std::ostream& err, int& exitCode) {
    if (command == "zip-entry")
        exitCode = ZipEntryCommand(args, out, err);
    else if (command == "shortcuts-write")
        exitCode = ShortcutsWriteCommand(args, err);
    else if (command == "icons" && args.size() == 1 && args[0] == "--missing")
        exitCode = MissingIconsCommand(out);
    else if (command == "placeholder-icons")
        exitCode = PlaceholderIconsCommand(args, out, err);
    else
        return false;
    return true;
}

} // namespace qcutil
