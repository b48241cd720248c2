/*
 * Lists the installed font families and answers questions about a single font description given as
 * arguments. The two commands that take a description share ParseDescription, which turns the
 * words into a LOGFONTW and writes its own message, so that they only have to return 2. Listing
 * and resolving each fill a fresh CFontFamilyDesc from the system enumerator before asking it
 * anything, while the file lookup goes straight to GetPrivateFontFiles. Results go to out and
 * messages to err; exit code 1 means that the lookup found nothing.
 */
#include "FontCommands.h"

#include <ostream>

#include "base/fonts/FontFamilyDesc.h"
#include "base/fonts/PrivateFontFiles.h"

namespace qc::fonts {
namespace {

// The description in lf may be used only after a true result; on false it can be untouched or half
// filled. The pitch argument is accepted only with withPitch, which also decides the usage text.
bool ParseDescription(const std::vector<std::string>& args, LOGFONTW& lf, std::ostream& err,
                      bool withPitch) {
    if (args.empty() || args.size() > (withPitch ? 4u : 3u)) {
        err << "usage: <face> [<weight> [italic|regular" << (withPitch ? " [<pitchAndFamily>]" : "")
            << "]]\n";
        return false;
    }
    lf = LOGFONTW{};
    SetWideField(lf.lfFaceName, args[0]);
    lf.lfWeight = FW_NORMAL;
    // The zero left by the reset above would mean ANSI_CHARSET, which is a request for one
    // particular character set, so the neutral value has to be set explicitly.
    lf.lfCharSet = DEFAULT_CHARSET;
    // std::stoi throws on text that is no number and on values out of range; a wrong style word
    // throws as well, so one handler covers all three.
    try {
        if (args.size() > 1)
            lf.lfWeight = std::stoi(args[1]);
        if (args.size() > 2) {
            if (args[2] != "italic" && args[2] != "regular")
                throw std::invalid_argument(args[2]);
            lf.lfItalic = args[2] == "italic";
        }
        // Base 0 lets the prefix choose the notation: 34, 0x22 and 042 all give the same byte.
        if (args.size() > 3)
            lf.lfPitchAndFamily = BYTE(std::stoi(args[3], nullptr, 0));
    } catch (const std::exception&) {
        err << "bad font description\n";
        return false;
    }
    return true;
}

} // namespace

int RunFontsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "usage: fonts\n";
        return 2;
    }
    auto enumerator = CreateSystemFontEnumerator();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(*enumerator);
    for (const auto& family : desc.Families()) {
        out << family->m_Name << "\n";
        for (const auto& style : family->m_Styles) {
            out << "\t" << style->m_Name << "\n";
            // The casts to int matter because byte-sized fields would otherwise be printed as
            // characters. std::hex stays in force on the stream, so std::dec has to restore it or
            // the next face's character set and weight would come out in hexadecimal.
            for (const auto& face : style->m_Faces)
                out << "\t\t" << face.FullName() << ", " << face.m_ScriptName << ", "
                    << face.m_FontType << " (charset " << int(face.CharSet()) << ", weight "
                    << face.LogFont().lfWeight << (face.LogFont().lfItalic ? ", italic" : "")
                    << ", pitch and family 0x" << std::hex << int(face.LogFont().lfPitchAndFamily)
                    << std::dec << ")\n";
        }
    }
    return 0;
}

int RunFontResolveCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    LOGFONTW lf;
    if (!ParseDescription(args, lf, err, true))
        return 2;
    auto enumerator = CreateSystemFontEnumerator();
    CFontFamilyDesc desc;
    desc.EnumFontFamiliesW(*enumerator);
    FontResolution how = FontResolution::None;
    CFontFamily* family = desc.ResolveFontFamily(lf, &how);
    const char* rule = "";
    switch (how) {
    case FontResolution::None:
        break;
    case FontResolution::ByName:
        rule = "installed family of that name";
        break;
    case FontResolution::BySameMetrics:
        rule = "fontconfig's stand-in for that name";
        break;
    case FontResolution::ByPitchAndFamily:
        rule = "family of the same pitch and family";
        break;
    case FontResolution::ByCommonFallback:
        rule = "common fall-back family";
        break;
    case FontResolution::BySubstitute:
        rule = "fontconfig's substitute";
        break;
    case FontResolution::FirstFamily:
        rule = "first family of the list";
        break;
    }
    // This has to come before the output below, which dereferences the family.
    if (!family) {
        err << "no font family is installed\n";
        return 1;
    }
    // Both the style and the face may be null: the style line is then printed with an empty name,
    // the face line is left out, and the exit code is still 0.
    CFontStyle* style = CFontFamilyDesc::FindStyleForFont(family, lf, false);
    const CFontFace* face = CFontFamilyDesc::PickFaceForCharset(style, lf);
    out << "family: " << family->m_Name << " (" << rule << ")\n";
    out << "style: " << (style ? style->m_Name : std::string()) << "\n";
    if (face)
        out << "face: " << face->FullName() << ", " << face->m_ScriptName << "\n";
    return 0;
}

int RunFontFilesCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    LOGFONTW lf;
    if (!ParseDescription(args, lf, err, false))
        return 2;
    std::vector<std::string> paths;
    bool found = GetPrivateFontFiles(lf, paths);
    for (const auto& p : paths)
        out << p << "\n";
    // The last line repeats the verdict that the exit code gives, so it follows the paths even
    // when there are none.
    out << (found ? "true" : "false") << "\n";
    return found ? 0 : 1;
}

} // namespace qc::fonts
