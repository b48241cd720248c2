// The text object's stored section (written before the base sections, read after them), the
// identity of a font description, and the recovery of fonts that are not installed here.

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "model/objectbase/StoreContext.h"
#include "model/project/ProjectContexts.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/AdvTextRows.h"
#include "objects/text/TextObjectCommon.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace rows = qc::advtext::rows;

// Save and Load find the section by this id, so changing it would cut off the text of files
// already saved.
const FMTID FMTID_TextObject{
    0x4D63C018, 0xB2AD, 0x45DA, {0x8D, 0x02, 0xE7, 0x12, 0x91, 0xE1, 0xF9, 0x0C}};

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ull;

// Folds one value into the hash. The result depends on the order of the calls, so a width of 5
// with escapement 0 hashes differently from a width of 0 with escapement 5.
void Mix(std::uint64_t& h, std::uint64_t v) {
    h ^= v + kGolden + (h << 12) + (h >> 4);
}

// Widens with the sign kept: -12 becomes 0xFFFFFFFFFFFFFFF4, not 0x00000000FFFFFFF4. Dropping the
// inner cast's sign would change the ids of fonts with negative heights.
std::uint64_t Signed(std::int32_t v) {
    return std::uint64_t(std::int64_t(v));
}

// Compares without regard to case, one UTF-16 unit at a time, with towlower and so by the current
// C locale.
bool SameFaceName(const LOGFONTW& a, const LOGFONTW& b) {
    const std::u16string x = richtext::FaceNameOf(a), y = richtext::FaceNameOf(b);
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::towlower(wint_t(x[i])) != std::towlower(wint_t(y[i])))
            return false;
    return true;
}

// The sizes, angles, weight and the eight byte fields: the first 28 bytes of the description.
bool SameMetrics(const LOGFONTW& a, const LOGFONTW& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily;
}

// The object's entry in the project's list of text objects waiting for a font.
class CFontWaitingText final : public qc::project::IFontWaitingObject {
public:
    explicit CFontWaitingText(CAdvTextObject* object) : m_object(object) {}
    // Passes force as false, so whether fonts are really replaced depends on replaceFonts in the
    // context.
    void RecoverFont(qc::project::ProjectLoadContext& context) override {
        if (auto* text = static_cast<CAdvTextObject*>(m_object.Get()))
            text->RecoverFont(false, &context);
    }
    CAdvTextObject* Object() const { return static_cast<CAdvTextObject*>(m_object.Get()); }

private:
    ObjectRef m_object;
};

} // namespace

// Gives the id under which a font is listed in usedFonts and missingFonts, so fields, order and
// constants must stay the same wherever ids are compared. The face name goes in as spelled:
// "Arial" and "arial" get different ids although SameFaceName treats them as equal.
std::uint64_t HashLogFont(const LOGFONTW& font) {
    std::uint64_t h = Signed(font.lfHeight) + kGolden;
    for (std::int32_t v : {font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
        Mix(h, Signed(v));
    for (BYTE v :
         {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
          font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        Mix(h, v);
    const std::u16string face = richtext::FaceNameOf(font);
    if (!face.empty()) {
        const std::string utf8 = qc::text::Utf16ToUtf8(face);
        // The name goes through a 128-byte buffer with its terminator: a longer one mixes nothing.
        if (utf8.size() < 128)
            for (unsigned char c : utf8)
                Mix(h, c);
    }
    return h;
}

// Returns null for a waiter of another class, which lets RecoverFont search a mixed list for its
// own entry.
CAdvTextObject* TextObjectOfWaiter(qc::project::IFontWaitingObject* waiter) {
    auto* entry = dynamic_cast<CFontWaitingText*>(waiter);
    return entry ? entry->Object() : nullptr;
}

bool CAdvTextObject::Save(CStorageWriter& writer, CSaveContext* context) {
    {
        // The lock covers the section and the font list, and is released before the base class
        // saves.
        std::lock_guard lock(GetObjectLock());
        auto section = writer.CreateProperties(FMTID_TextObject);
        if (section.GetResult()) {
            section.WriteInt("AutoSizeMode", m_autoSize);
            section.WriteInt("NeedAutoDelete", m_needAutoDelete);
            section.WriteString("Text", qc::text::Utf16ToUtf8(SaveToString(0, 0, false)));
            // Empty slots write nothing; Load takes the absence of a slot as a sign to reset it.
            for (const auto& slot : m_convertSettings)
                if (slot)
                    SaveTextConvertSettings(*slot, section);
        }
        qc::project::ProjectSaveContext* project = context ? context->Project : nullptr;
        if (project && qc::base::GetAppParameterInt("PackFonts", 0) != 0) {
            // Many characters share a font key, so each key is handled once: a thousand characters
            // in two fonts cost two hashes. The second check, by hash, is needed because other
            // objects of the project add to the same list.
            std::vector<std::uint32_t> seen;
            for (const richtext::typeCharProperties& r : m_chars) {
                if (std::find(seen.begin(), seen.end(), r.baseFontKey) != seen.end())
                    continue;
                seen.push_back(r.baseFontKey);
                const auto it = m_fonts.find(r.baseFontKey);
                if (it == m_fonts.end())
                    continue;
                const std::int64_t hash = std::int64_t(HashLogFont(it->second));
                auto& used = project->usedFonts;
                if (std::none_of(used.begin(), used.end(),
                                 [hash](const qc::project::UsedFont& f) { return f.id == hash; }))
                    used.push_back({hash, it->second});
            }
        }
    }
    return CEditContainer::Save(writer, context);
}

bool CAdvTextObject::Load(CStorageReader& storage, CLoadContext* context) {
    CEditContainer::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_TextObject);
    // A missing section is not an error: the object keeps what the base class loaded, and the load
    // still counts as successful.
    if (section.IsPropertiesFailed())
        return true;
    std::lock_guard lock(GetObjectLock());
    // Older files keep the brush in the section.
    std::int32_t fill = 0;
    if (section.ReadInt("FillBackground", &fill))
        SetFillBackground(fill);
    std::int32_t background = 0;
    if (section.ReadInt("BackgroundColor", &background))
        if (CBaseParameter* p = Declared(rows::kBackColour))
            p->SetKeyValue(0, std::uint32_t(background));
    section.ReadInt("AutoSizeMode", &m_autoSize);
    section.ReadInt("NeedAutoDelete", &m_needAutoDelete);
    std::string text;
    section.ReadString("Text", &text);
    LoadFromString(qc::text::Utf8ToUtf16(text), false, true);
    // A slot that is not in the file is cleared, so that loading into a used object leaves no old
    // settings behind.
    for (int i = 0; i < 4; ++i) {
        TextConvertSettings settings;
        if (LoadTextConvertSettings(&settings, section, i))
            m_convertSettings[size_t(i)] = settings;
        else
            m_convertSettings[size_t(i)].reset();
    }
    // Both calls work on the loaded characters, so they must follow LoadFromString.
    UpdateCurrentStyleFromCaret();
    RecoverFont(false, context ? context->Project : nullptr);
    return true;
}

// Matches each character's font with the installed faces. A different face is put in place when
// force or replaceFonts asks for it. Otherwise, given a context, the font is reported as missing
// and the object is queued for another try; with neither, the character keeps its font.
void CAdvTextObject::RecoverFont(bool force, qc::project::ProjectLoadContext* context) {
    std::lock_guard lock(GetObjectLock());
    const qc::fonts::CFontFamilyDesc* list = textobj::InstalledFonts();
    const bool replace = context && context->replaceFonts;
    bool lost = false;
    // The loop needs exactly one record per character; if the counts disagree, nothing is touched.
    if (m_chars.size() != size_t(GetLength()))
        return;
    for (richtext::typeCharProperties& r : m_chars) {
        const auto it = m_fonts.find(r.baseFontKey);
        if (it == m_fonts.end()) {
            QC_LOG_ERROR("Original font not found (CAdvTextObject::RecoverFont)");
            continue;
        }
        LOGFONTW stored = it->second;
        // A height beyond the limit is reset to 0 together with its width, and the corrected font
        // is the one matched below.
        if (std::abs(stored.lfHeight) > richtext::kMaxFontHeight) {
            stored.lfHeight = 0;
            stored.lfWidth = 0;
            r.baseFontKey = AddFont(stored);
            UpdateFontKey(r);
        }
        const qc::fonts::CFontFace* face = textobj::FindInstalledFace(list, stored);
        if (!face)
            continue;
        LOGFONTW installed = textobj::FaceFontFor(*face, stored.lfCharSet);
        installed.lfHeight = stored.lfHeight;
        installed.lfWidth = textobj::WidthForHeight(*face, stored.lfHeight);
        installed.lfUnderline = stored.lfUnderline;
        installed.lfStrikeOut = stored.lfStrikeOut;
        bool give = false;
        // Name, weight, italic and character set decide whether this is the same face. The
        // remaining fields only matter in the branch for equal faces.
        if (!SameFaceName(stored, installed) || stored.lfWeight != installed.lfWeight ||
            stored.lfItalic != installed.lfItalic || stored.lfCharSet != installed.lfCharSet) {
            if (force || replace) {
                give = true;
            } else if (context) {
                lost = true;
                const std::int64_t hash = std::int64_t(HashLogFont(stored));
                auto& missing = context->missingFonts;
                if (std::none_of(
                        missing.begin(), missing.end(),
                        [hash](const qc::project::MissingFont& f) { return f.id == hash; }))
                    missing.push_back({hash, qc::text::Utf16ToUtf8(richtext::FaceNameOf(stored))});
            }
        } else if (!SameMetrics(stored, installed) && (replace || !force)) {
            give = true;
        }
        if (give) {
            // The installed width replaces the stored one, so the ratio moves into widthScale to
            // keep the letters as wide as before: stored 12 over installed 10 turns a scale of 1.0
            // into 1.2. A width of 0 on either side gives no usable ratio and leaves the scale to
            // the clamp.
            double factor = installed.lfWidth != 0 ? double(stored.lfWidth) / installed.lfWidth : 1;
            if (std::fabs(factor) <= 0.001)
                factor = 1;
            r.widthScale = richtext::ClampScale(float(r.widthScale * factor));
            r.baseFontKey = AddFont(installed);
            UpdateFontKey(r);
        }
    }
    // One entry per object is enough however many of its fonts are missing, and a repeated call
    // must not add a second.
    if (lost && context) {
        auto& waiting = context->waitingTextObjects;
        if (std::none_of(waiting.begin(), waiting.end(), [this](const auto& entry) {
                return TextObjectOfWaiter(entry.Get()) == this;
            }))
            waiting.push_back(
                MyMem::TRefPtr<qc::project::IFontWaitingObject>(new CFontWaitingText(this)));
    }
    // Comes last, when the characters no longer point to the fonts that were replaced.
    RemoveUnusedStyles();
}
