/*
 * Feeds a fixed set of fonts through the family list in place of an enumeration of the system's.
 * InstalledFonts collects the families first, then the faces of each, and last swaps its list into
 * the shared rich text services. Its destructor puts the earlier services back, so nested
 * instances must end in reverse order.
 */
#pragma once
// A scripted installed-font list for tests: two families, "Sans Face" (Regular and Bold, width
// ratio 0.5) and "Serif Face" (Regular, no ratio), installed as the text engine's font list for
// the lifetime of an InstalledFonts.

#include "base/fonts/FontFamilyDesc.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextRecords.h"
#include "platform/win/Text.h"

namespace textobj::test {

class TwoFamilies : public qc::fonts::IFontEnumerator {
public:
    void EnumFamilies(const qc::fonts::FontEnumCallback& callback) override {
        callback(Face("Sans Face", 400, 0));
        callback(Face("Serif Face", 400, 0));
    }
    void EnumFaces(const LOGFONTW& description,
                   const qc::fonts::FontEnumCallback& callback) override {
        if (richtext::FaceNameOf(description) == u"Sans Face") {
            callback(Face("Sans Face", 400, 50));
            callback(Face("Sans Face", 700, 50));
        } else {
            callback(Face("Serif Face", 400, 0));
        }
    }
    static qc::fonts::FontEnumResult Face(const char* name, LONG weight, LONG aveWidth) {
        qc::fonts::FontEnumResult r{};
        SetWideField(r.elf.elfLogFont.lfFaceName, name);
        SetWideField(r.elf.elfStyle, weight == 700 ? "Bold" : "Regular");
        r.elf.elfLogFont.lfWeight = weight;
        r.elf.elfLogFont.lfCharSet = 1;
        r.fontType = TRUETYPE_FONTTYPE;
        r.aveCharWidth = aveWidth;
        // Width 50 over height 100 gives the ratio 0.5; a zero width makes the height zero too.
        r.height = aveWidth ? 100 : 0;
        return r;
    }
};

struct InstalledFonts {
    qc::fonts::CFontFamilyDesc list;
    // Taken before the constructor body runs, so it holds the services as they were before the
    // swap.
    richtext::RichTextServices saved = richtext::GetRichTextServices();
    InstalledFonts() {
        list.m_Substitution = [](const LOGFONTW&) { return qc::fonts::FontSubstitute{}; };
        TwoFamilies enumerator;
        list.EnumFontFamiliesW(enumerator);
        for (const auto& family : list.Families()) {
            LOGFONTW d{};
            richtext::CopyFaceName(qc::text::Utf8ToUtf16(family->m_Name), d);
            list.EnumFontsW(*family, enumerator, d);
        }
        richtext::RichTextServices s = saved;
        // The lambda captures this, so the instance must stay at its address for as long as it is
        // installed.
        s.FontList = [this] { return &list; };
        richtext::SetRichTextServices(s);
    }
    ~InstalledFonts() { richtext::SetRichTextServices(saved); }
};

} // namespace textobj::test
