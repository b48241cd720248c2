// Font coverage of pasted text: the text is cut into runs of one script (in chunks of at most
// 100 characters, never inside a surrogate pair); each run the current font cannot display gets
// the first installed family that can.

#include <algorithm>
#include <mutex>

#include "base/fonts/FontFamilyDesc.h"
#include "objects/richtext/EditContainer.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/Shaping.h"

namespace richtext {
namespace {

// Finds a font that can show each stretch of pasted text and inserts the text accordingly.
// PastePlainText trims the text, lets FindUncoveredTextRuns split and test it, and inserts it in
// one piece when nothing is uncovered. Otherwise it picks a font for each run through Displays,
// and calls SetFont before each InsertPlainText because inserted characters take the current
// style. Displays leaves its font in the engine it is given, so a separate probe engine is used
// and the container's own is not disturbed.
bool Displays(text::GlyphEngine& engine, const LOGFONTW& font, std::u16string_view run) {
    if (!engine.CreateFont(font, text::kGlyphOutline))
        return false;
    return text::FindUncoveredRuns(engine, run).empty();
}

} // namespace

// With a null runs the search stops at the first uncovered run. With a list each run is recorded,
// covered or not, so the runs together give the text in order.
bool FindUncoveredTextRuns(text::GlyphEngine& font, std::u16string_view source,
                           std::vector<TextRun>* runs) {
    bool missing = false;
    size_t a = 0;
    while (a < source.size()) {
        size_t end = std::min(source.size(), a + kCoverageChunk);
        // The test end > a + 1 keeps at least one unit in the chunk; without it a might not
        // advance and the loop would not end.
        if (end < source.size() && end > a + 1 && source[end - 1] >= 0xD800 &&
            source[end - 1] <= 0xDBFF)
            --end;
        const std::u16string_view chunk = source.substr(a, end - a);
        for (const text::ScriptRun& item : text::ItemizeScripts(chunk)) {
            const bool uncovered =
                !text::FindUncoveredRuns(font, chunk.substr(item.start, item.end - item.start))
                     .empty();
            missing |= uncovered;
            // Script offsets count from the chunk's start: an item from 5 to 9 in a chunk starting
            // at 100 becomes 105 to 109.
            if (runs)
                runs->push_back(TextRun{a + item.start, a + item.end, item.rightToLeft, uncovered});
            else if (missing)
                return true;
        }
        a = end;
    }
    return missing;
}

void CEditContainer::PastePlainText(std::u16string_view raw) {
    std::u16string source;
    const std::size_t room = std::min(kMaxPastedChars, std::size_t(EditRoom()));
    for (char16_t c : raw) {
        if (source.size() >= room)
            break;
        // Dropping line feeds leaves CR LF as a single CR, the paragraph break. A tab can
        // overshoot: with room for 10 and 9 units held it makes 13, which the resize below cuts to
        // 10.
        if (c == 9)
            source.append(4, u' ');
        else if (c != 10)
            source.push_back(c);
    }
    // Within the room, and never the first half of a pair alone.
    if (source.size() > room)
        source.resize(room);
    if (!source.empty() && source.back() >= 0xD800 && source.back() < 0xDC00 &&
        source.size() < raw.size())
        source.pop_back();
    if (!m_fontEngine || source.empty()) {
        InsertPlainText(source, true);
        return;
    }
    text::GlyphEngine probe;
    probe.SetHinting(false);
    const LOGFONTW current = GetCurrentDisplayFont();
    std::vector<TextRun> runs;
    bool missing = false;
    if (probe.CreateFont(current, text::kGlyphOutline))
        missing = FindUncoveredTextRuns(probe, source, &runs);
    if (!missing) {
        // The first run alone decides the direction here. If the probe could not create the font,
        // runs is empty and the direction stays.
        if (!runs.empty() && std::int32_t(runs.front().rightToLeft) != m_curParagraph.rightToLeft) {
            bool changed = false;
            SetParagraphDirection(runs.front().rightToLeft, changed, true);
        }
        InsertPlainText(source, true);
        return;
    }
    if (runs.size() < 2 &&
        (runs.empty() || runs.front().start != 0 || runs.front().end != source.size()))
        runs = {TextRun{0, source.size(), false, true}};
    const auto& services = GetRichTextServices();
    const qc::fonts::CFontFamilyDesc* list = services.FontList ? services.FontList() : nullptr;
    std::vector<LOGFONTW> fonts;
    for (const TextRun& run : runs) {
        const std::u16string_view part(source.data() + run.start, run.end - run.start);
        LOGFONTW chosen = current;
        // The probe may still hold a font tried for the run before, so the current one is created
        // again. If no family fits, the run keeps the current font.
        if (!Displays(probe, current, part) && list) {
            for (const auto& family : list->Families()) {
                if (family->m_Name == "Aldhabi" || family->m_Styles.empty() ||
                    family->m_Styles.front()->m_Faces.empty())
                    continue;
                LOGFONTW candidate = family->m_Styles.front()->m_Faces.front().LogFont();
                // Width 0 lets Windows choose the width that suits the height.
                candidate.lfHeight = current.lfHeight != 0 ? current.lfHeight : 48;
                candidate.lfWidth = 0;
                if (Displays(probe, candidate, part)) {
                    chosen = candidate;
                    break;
                }
            }
        }
        fonts.push_back(chosen);
    }
    SaveUndoState();
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        const std::u16string_view part(source.data() + run.start, run.end - run.start);
        SetFont(fonts[i], -2, false);
        InsertPlainText(part, false);
        const bool blank =
            std::all_of(part.begin(), part.end(), [](char16_t c) { return c == u' ' || c == 13; });
        // A run of only spaces and CRs does not turn the paragraph.
        if (std::int32_t(run.rightToLeft) != m_curParagraph.rightToLeft && !blank) {
            bool changed = false;
            SetParagraphDirection(run.rightToLeft, changed, true);
        }
    }
}

void CEditContainer::SetFont(const LOGFONTW& font, int target, bool force) {
    std::lock_guard lock(GetObjectLock());
    // Two fonts are registered: m_curFontKey stands for the styled and scaled one,
    // m_curBaseFontKey for the font as given. Height 48 with heightScale 0.5 gives 24, while the
    // base stays 48.
    m_curFont = font;
    if (m_curStyle.bold)
        m_curFont.lfWeight += 400;
    m_curFont.lfItalic = std::uint8_t(m_curFont.lfItalic | m_curStyle.italic);
    m_curFont.lfHeight = LONG(m_curFont.lfHeight * m_curStyle.heightScale);
    m_curFont.lfWidth = LONG(m_curFont.lfWidth * m_curStyle.widthScale);
    m_curFontKey = AddFont(m_curFont);
    m_curBaseFontKey = AddFont(font);
    m_curStyle.baseFontKey = m_curBaseFontKey;
    m_curStyle.fontKey = m_curFontKey;
    bool changed = false;
    const int length = GetLength();
    // Records are indexed by text position, so the counts must agree first. Target -2 means the
    // selected characters, another target a single character.
    if (length > 0 && m_chars.size() == size_t(length)) {
        auto give = [&](int i) {
            typeCharProperties& r = m_chars[size_t(i)];
            if (r.fontKey == m_curFontKey)
                return;
            r.baseFontKey = m_curBaseFontKey;
            UpdateFontKey(r);
            changed = true;
        };
        if (target == -2 && HasSelection()) {
            SaveUndoState();
            for (int i = 0; i < length; ++i)
                if (m_chars[size_t(i)].selected)
                    give(i);
        } else if (InText(target)) {
            give(target);
        }
    }
    RemoveUnusedStyles();
    if (m_editing || changed || force)
        RecalcLayout(LayoutRequest{1, 0, 0, 0, 0, 0, nullptr, nullptr});
}

} // namespace richtext
