#pragma once
// The plain whole number (kind 2) and the choice among labelled values (kind 5): one value in key
// 0, never animated. The enumeration's items are given by its owner in code and are not stored.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "model/params/SingleValueParameter.h"

class CParameterLong : public CSingleValueParameter<std::int32_t> {
public:
    CParameterLong(CBaseParameter* parent, std::int32_t value, const char* keyName,
                   const char* caption = nullptr, const char* description = nullptr,
                   const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    bool GetIntRange(int* min, int* max) const override;
    std::string FormatCurrentValue() const override { return FormatLongValue(m_CurrentValue); }
    void CreateGridItem(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;
};

class CParameterEnum : public CSingleValueParameter<std::int32_t> {
public:
    struct Item {
        std::string caption;
        std::int32_t value;
        bool operator==(const Item&) const = default;
    };

    CParameterEnum(CBaseParameter* parent, std::int32_t value, const char* keyName,
                   const char* caption = nullptr, const char* description = nullptr,
                   const char* tooltip = nullptr);
    std::unique_ptr<CBaseParameter> Clone() const override;
    // The single-value copy; the items too into another enumeration unless flags has bit 1.
    void CopyFrom(CBaseParameter* target, int flags) const override;
    bool GetIntRange(int* min, int* max) const override;
    // The number with its unit, not the item's caption.
    std::string FormatCurrentValue() const override { return FormatLongValue(m_CurrentValue); }

    CParameterEnum* AddItem(const std::string& caption, std::int32_t value);
    // The caption is the language text of the id or key (empty when there is none).
    CParameterEnum* AddItemById(int stringId, std::int32_t value);
    CParameterEnum* AddItemByKey(const std::string& key, std::int32_t value);
    void ClearItems() { m_Items.clear(); }
    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    const std::string& GetItemCaption(int index) const {
        return m_Items.at(static_cast<std::size_t>(index)).caption;
    }
    std::int32_t GetItemValue(int index) const {
        return m_Items.at(static_cast<std::size_t>(index)).value;
    }
    bool HasItemValue(std::int32_t value) const;
    const std::vector<Item>& GetItems() const { return m_Items; }
    // Adds every item to the bound row's choices, in order.
    void FillGridItem();
    void CreateGridItem(const GridRefreshContext& context) override;
    void SetGridItemOption(int value) override;
    void ApplyCurrentValue() override;
    void ShowKeyValue() override;

private:
    std::vector<Item> m_Items;
};

// The calendar time of a date row's value, taken as local time with daylight saving left to the
// system. A date that is not valid, or one before 1900, gives 0. Dates from 1900 to 1969 cannot be
// given as such a time: the answer is false and *seconds is left unchanged.
struct DateItemValue {
    bool valid = false;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
bool ConvertDateItemValue(const DateItemValue& date, std::int64_t* seconds);
