#pragma once
// The font (kind 12): a LOGFONT-shaped description stored field by field. The face name is kept in
// the fixed field of 32 UTF-16 units with its terminator; longer stored names are cut to fit.

#include <memory>
#include <string>

#include "model/params/BaseParameter.h"
#include "platform/win/FontTypes.h"

class CParameterFont : public CBaseParameter {
public:
    CParameterFont(CBaseParameter* parent, const LOGFONTW& font, const char* keyName,
                   const char* caption = nullptr, const char* description = nullptr,
                   const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    void CopyFrom(CBaseParameter* target, int flags) const override;
    int GetKeyPointCount() const override { return 1; }
    using CBaseParameter::GetKeyValue;
    using CBaseParameter::SetKeyValue;
    void GetKeyValue(int index, LOGFONTW* out) const override;
    void SetKeyValue(int index, const LOGFONTW& value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
    void CreateGridItem(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    bool LoadLegacy(CPropertiesReader& objectSet) override;
    bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) override;
    bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) override;

    const LOGFONTW& GetCurrentFont() const { return m_CurrentFont; }
    void SetCurrentFont(const LOGFONTW& font) { m_CurrentFont = font; }
    LOGFONTW GetFont() const { return m_Font; }
    // Every integer and byte equal, and the face names equal up to the terminator.
    bool IsSameFont(const LOGFONTW& font) const;

private:
    void ReadFont(CPropertiesReader& reader, const std::string& prefix);

    LOGFONTW m_CurrentFont;
    LOGFONTW m_Font;
};
