#pragma once
// The simple kinds: the check box (kind 1), the category heading (0), the category heading with a
// check box (17) and the push button (10). None of them animates.

#include <cstdint>
#include <memory>

#include "model/params/SingleValueParameter.h"

class CParameterBool : public CSingleValueParameter<std::int32_t> {
public:
    CParameterBool(CBaseParameter* parent, std::int32_t value, const char* keyName,
                   const char* caption = nullptr, const char* description = nullptr,
                   const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    std::string FormatCurrentValue() const override { return FormatIntValue(m_CurrentValue != 0); }
    void CreateGridItem(const GridRefreshContext& context) override;
    void RefreshItemAtTime(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;

    // 1: the row shows the yes/no words; 0: the enabled/disabled texts.
    int GetYesNoTexts() const { return m_YesNoTexts; }
    void SetYesNoTexts(int v) { m_YesNoTexts = v; }

private:
    std::int32_t m_YesNoTexts = 1;
};

class CParameterCat : public CSingleValueParameter<std::int32_t> {
public:
    CParameterCat(CBaseParameter* parent, std::int32_t expanded, const char* keyName,
                  const char* caption = nullptr, const char* description = nullptr,
                  const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    void SetExpanded(bool on) { SetState(kStateExpanded, on); }
    void CreateGridItem(const GridRefreshContext& context) override;
};

class CParameterCatBool : public CSingleValueParameter<std::int32_t> {
public:
    CParameterCatBool(CBaseParameter* parent, std::int32_t expanded, std::int32_t value,
                      const char* keyName, const char* caption = nullptr,
                      const char* description = nullptr, const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    void SetExpanded(bool on) { SetState(kStateExpanded, on); }
    void CreateGridItem(const GridRefreshContext& context) override;
    void RefreshItemAtTime(const GridRefreshContext& context) override;

    // The check state: key 0 is not 0 (false without a key).
    bool GetFirstKeyValue() const { return !m_Points.empty() && m_Points.front()->m_Value != 0; }
    // Key 0 takes the value's low byte; the check button of the row follows when there is one.
    using CBaseParameter::SetChecked;
    void SetChecked(std::int32_t value, bool notify);
};

class CParameterButton : public CBaseParameter {
public:
    CParameterButton(CBaseParameter* parent, std::int32_t commandId, const char* keyName,
                     const char* caption = nullptr, const char* description = nullptr,
                     const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    void CopyFrom(CBaseParameter* target, int flags) const override;
    void CreateGridItem(const GridRefreshContext& context) override;
    std::int32_t GetCommandId() const { return m_CommandId; }

private:
    std::int32_t m_CommandId;
};
