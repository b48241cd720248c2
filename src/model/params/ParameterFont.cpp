/*
 * Keeps two copies of a font description: the current one, which SetCurrentFont changes, and the
 * key value, which is compared, loaded and saved. ApplyCurrentValue carries the first over to the
 * second and to the grid row. Two tables of names and member pointers drive comparing, reading and
 * writing, so a numeric field added to a table is covered by all three; the face name is handled
 * apart.
 */
#include "model/params/ParameterFont.h"

#include <cstring>

namespace {

// The name is also the storage key, so changing one stops previously saved values from being
// found.
struct IntField {
    const char* name;
    LONG LOGFONTW::*field;
};
constexpr IntField kIntFields[] = {{"lfHeight", &LOGFONTW::lfHeight},
                                   {"lfWidth", &LOGFONTW::lfWidth},
                                   {"lfEscapement", &LOGFONTW::lfEscapement},
                                   {"lfOrientation", &LOGFONTW::lfOrientation},
                                   {"lfWeight", &LOGFONTW::lfWeight}};

// Kept apart from the integers because these fields are stored through the byte calls of the
// reader and writer.
struct ByteField {
    const char* name;
    BYTE LOGFONTW::*field;
};
constexpr ByteField kByteFields[] = {{"lfItalic", &LOGFONTW::lfItalic},
                                     {"lfUnderline", &LOGFONTW::lfUnderline},
                                     {"lfStrikeOut", &LOGFONTW::lfStrikeOut},
                                     {"lfCharSet", &LOGFONTW::lfCharSet},
                                     {"lfOutPrecision", &LOGFONTW::lfOutPrecision},
                                     {"lfClipPrecision", &LOGFONTW::lfClipPrecision},
                                     {"lfQuality", &LOGFONTW::lfQuality},
                                     {"lfPitchAndFamily", &LOGFONTW::lfPitchAndFamily}};

} // namespace

CParameterFont::CParameterFont(CBaseParameter* parent, const LOGFONTW& font, const char* keyName,
                               const char* caption, const char* description, const char* tooltip)
    : CBaseParameter(parent, keyName, caption, description, tooltip), m_CurrentFont(font),
      m_Font(font) {
    m_Kind = kParamFont;
}

std::unique_ptr<CBaseParameter> CParameterFont::Clone() const {
    // The constructor sets both copies to the current font; CopyFrom then brings over the key
    // value, which may differ.
    auto p = std::make_unique<CParameterFont>(m_Parent, m_CurrentFont, m_KeyName.c_str(),
                                              m_Caption.c_str(), m_Description.c_str(),
                                              m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

void CParameterFont::CopyFrom(CBaseParameter* target, int flags) const {
    CBaseParameter::CopyFrom(target, flags);
    // A target of another kind receives just the base part, and copying onto itself is skipped.
    if (auto* f = dynamic_cast<CParameterFont*>(target); f && f != this) {
        f->m_CurrentFont = m_CurrentFont;
        f->m_Font = m_Font;
    }
}

void CParameterFont::GetKeyValue(int, LOGFONTW* out) const {
    *out = m_Font;
}

void CParameterFont::SetKeyValue(int, const LOGFONTW& value) {
    m_Font = value;
}

void CParameterFont::ApplyCurrentValue() {
    // The key value is set even when no font row exists.
    SetKeyValue(0, m_CurrentFont);
    if (auto* row = dynamic_cast<IGridFontItem*>(m_GridItem.Get()))
        row->SetFont(m_CurrentFont);
}

bool CParameterFont::IsSameFont(const LOGFONTW& font) const {
    for (const IntField& f : kIntFields)
        if (m_Font.*(f.field) != font.*(f.field))
            return false;
    for (const ByteField& f : kByteFields)
        if (m_Font.*(f.field) != font.*(f.field))
            return false;
    // Comparison ends at the shared terminator, so leftover units behind it do not matter. A name
    // without a terminator ends at the field size.
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (m_Font.lfFaceName[i] != font.lfFaceName[i])
            return false;
        if (m_Font.lfFaceName[i] == 0)
            break;
    }
    return true;
}

// Fills the key value only and leaves the current font as it was. The legacy caller passes the key
// name as prefix, so a key "Title" reads "TitlelfHeight".
void CParameterFont::ReadFont(CPropertiesReader& reader, const std::string& prefix) {
    for (const IntField& f : kIntFields)
        reader.ReadInt(prefix + f.name, &(m_Font.*(f.field)));
    for (const ByteField& f : kByteFields)
        reader.ReadByte(prefix + f.name, &(m_Font.*(f.field)));
    // A missing face name empties it; a long one is cut to the field with its terminator.
    std::string face;
    reader.ReadString(prefix + "lfFaceName", &face);
    SetWideField(m_Font.lfFaceName, face);
}

bool CParameterFont::LoadLegacy(CPropertiesReader& objectSet) {
    const bool result = CBaseParameter::LoadLegacy(objectSet);
    ReadFont(objectSet, m_KeyName);
    return result;
}

bool CParameterFont::LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) {
    const bool result = CBaseParameter::LoadParameter(storage, ownSet);
    ReadFont(ownSet, "");
    return result;
}

bool CParameterFont::SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) {
    bool ok = CBaseParameter::SaveParameter(storage, ownSet);
    // Writing goes on after a failure, and `ok` remembers it.
    for (const IntField& f : kIntFields)
        ok = ownSet.WriteInt(f.name, m_Font.*(f.field)) && ok;
    for (const ByteField& f : kByteFields)
        ok = ownSet.WriteByte(f.name, m_Font.*(f.field)) && ok;
    ok = ownSet.WriteString("lfFaceName", GetWideField(m_Font.lfFaceName)) && ok;
    return ok;
}
