#pragma once
// The colour row of parameters: the key-framed main row shows its colour on its colour toggle
// (id 7) and has an RGB sub-row that edits the same colour as text; the toggle opens the colour
// dialog. The value text is "red; green; blue"; six hexadecimal digits with an optional "#" are
// taken too.

#include <cstdint>

#include "ui/propertygrid/GridRow.h"

namespace qc::ui {

class CPropertyGridItemColor : public TGridRow<wk::PGItem, IGridColorItem> {
public:
    CPropertyGridItemColor(bool keyFramedMainRow, const std::string& caption, std::uint32_t color,
                           std::uint32_t* bound = nullptr);
    ~CPropertyGridItemColor() override;
    GridItemKind GetItemKind() const override { return GridItemKind::Color; }

    void SetColor(std::uint32_t color) override;
    std::uint32_t GetColor() const override { return m_clr; }
    bool IsKeyFramedMainRow() const override { return m_bMainRow; }
    IGridColorItem* GetRgbItem() const override;
    void SetRgbItem(IGridColorItem* item) override;
    void SetFixedColor(bool on) override;
    bool IsFixedColor() const override { return m_bFixed; }
    void Bind(std::uint32_t* bound);

    void SetValue(const std::string& value) override;
    void SetReadOnly(bool readOnly) override;
    RECT GetValueRect() const override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;
    void OnInplaceButtonDown(wk::PGInplaceButton* button) override;
    void OnDisabledButtonClick(wk::PGInplaceButton* button) override;
    bool OnRButtonDown(UINT flags, POINT pt) override;
    void OnRefresh() override;

    // "r; g; b" of a colour with red in the low byte.
    static std::string ColorText(std::uint32_t color);

private:
    // The row that takes the user's edits (the main row for the sub-row).
    wk::PGItem* EditTarget();
    void DrawSwatchAndText(wk::PGDrawContext& ctx, const RECT& rcValue, int textOffset);

    bool m_bMainRow;
    std::uint32_t m_clr = 0;
    std::uint32_t* m_pBound = nullptr;
    bool m_bFixed = false;
    wk::PGItemRef m_Rgb;
};

} // namespace qc::ui
