#pragma once
// The root of every parameter kind: identity (key name, kind), texts, number presentation (divider,
// step, unit), changing mode, behaviour and state flags, template settings and the frame of the
// stored form. The property-grid halves attach to the virtual operations marked as hooks.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "model/params/GridItem.h"
#include "model/params/ParamTemplateSettings.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

struct LOGFONTW;

// Kind numbers.
enum ParameterKind : std::int32_t {
    kParamCat = 0,
    kParamBool = 1,
    kParamLong = 2,
    kParamEnum = 5,
    kParamComplexLong = 6,
    kParamComplexDouble = 7,
    kParamColor = 8,
    kParamText = 9,
    kParamButton = 10,
    kParamVar = 11,
    kParamFont = 12,
    kParamDuration = 14,
    kParamComplexColor = 15,
    kParamComplexBool = 16,
    kParamCatBool = 17,
};

// State flags (m_StateFlags).
enum : std::uint8_t {
    kStateHasKeyEditorRange = 0x01,
    kStateChanged = 0x02,
    kStateLoadedFromOwnSet = 0x04,
    kStateExpanded = 0x08,
    kStateHasRange = 0x10,
    kStateDoubleValued = 0x20,
    kStateStoredAsDoubles = 0x40,
};

// Behaviour flags (m_Flags).
enum : std::int32_t {
    kParamFlagConstantOnly = 4,
    kParamFlagFullDuration = 16,
    kParamFlagProgress = 128, // a progress value whose movement bands the curve view draws
    kParamFlagObjectReference = 256,
    kParamFlagAngle = 512,
    kParamFlagPositionLike = 1024,
    kParamFlagScaleWithWidth = 2048,
    kParamFlagScaleWithHeight = 4096,
    kParamFlagHiddenInGrid = 0x2000,
};

// Thrown by the typed key accessors of a kind that lacks that value type.
class CNotImplemented : public std::logic_error {
public:
    CNotImplemented() : std::logic_error("Not implemented") {}
};

// The sub-storage of a parameter's stored form and its property-set identifier.
extern const FMTID FMTID_ParameterSection; // {55A75828-0875-4291-BD81-EDEE48C7947A}

// Rounds halves away from zero (the default rounding of stored values). Values beyond the 32-bit
// range give its ends and NaN gives 0, so odd stored values never reach an undefined conversion.
inline std::int32_t RoundHalfAway(double x) {
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(x < 0 ? -static_cast<std::int64_t>(-x + 0.5)
                                           : static_cast<std::int64_t>(x + 0.5));
}

class CBaseParameter {
public:
    CBaseParameter(CBaseParameter* parent, const char* keyName, const char* caption,
                   const char* description, const char* tooltip);
    virtual ~CBaseParameter();
    CBaseParameter(const CBaseParameter&) = delete;
    CBaseParameter& operator=(const CBaseParameter&) = delete;

    virtual std::unique_ptr<CBaseParameter> Clone() const = 0;
    // flags bit 1: keep the target's texts; bit 2: copy the changing mode only.
    virtual void CopyFrom(CBaseParameter* target, int flags) const;
    virtual bool GetDoubleRange(double* /*min*/, double* /*max*/) const { return false; }
    virtual bool GetIntRange(int* /*min*/, int* /*max*/) const { return false; }
    virtual std::string FormatCurrentValue() const { return "und"; }
    virtual std::string FormatIntValue(bool value) const;
    virtual std::string FormatDoubleValue(double value) const;
    virtual std::string FormatLongValue(int value) const;
    virtual std::string FormatIntPair(bool a, bool b) const;
    virtual std::string FormatDoublePair(double a, double b) const;
    virtual std::string FormatLongPair(int a, int b) const;
    virtual int GetKeyPointCount() const { return 0; }

    virtual void GetKeyValue(int index, LOGFONTW* out) const;
    virtual void GetKeyValue(int index, std::string* out) const;
    virtual void GetKeyValue(int index, double* out) const;
    virtual void GetKeyValue(int index, std::uint32_t* out) const;
    virtual void GetKeyValue(int index, std::int32_t* out) const;
    virtual void GetKeyValue(int index, bool* out) const;
    virtual void SetKeyValue(int index, const LOGFONTW& value);
    virtual void SetKeyValue(int index, const std::string& value);
    virtual void SetKeyValue(int index, double value);
    virtual void SetKeyValue(int index, std::uint32_t value);
    virtual void SetKeyValue(int index, std::int32_t value);
    virtual void SetKeyValue(int index, bool value);

    virtual bool IsEqual(const CBaseParameter& other) const;
    virtual void RecalcCurves() {}
    virtual bool IsAnimated() const { return false; }
    virtual void ApplyCurrentValue() {}
    virtual void ShowKeyValue() {}
    // Stored form (the bodies live with the stored forms, BaseParameterStore.cpp and the kinds'
    // *Store.cpp files).
    virtual bool LoadLegacy(CPropertiesReader& objectSet);
    virtual bool LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet);
    virtual bool SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet);
    // Re-formats the bound row's value text (nothing without a row).
    virtual void UpdateGridItem();
    // Forgets the bound row once the grid is emptied.
    virtual void ReleaseGridItem() { m_GridItem.Reset(); }
    // Shows the value at the context's time in the bound row (nothing here).
    virtual void RefreshItemAtTime(const GridRefreshContext& /*context*/) {}
    // The base part of every kind's row building: in-place buttons, texts, expansion, hiding.
    virtual void CreateGridItem(const GridRefreshContext& context);
    // The edit group's differs state for the row (nothing here).
    virtual void SetGridItemOption(int /*value*/) {}
    virtual bool OwnsGridItem(const IGridItem* item) const {
        return item && item == m_GridItem.Get();
    }
    // The row's caption, description and tooltip from the parameter's texts.
    virtual void UpdateModeTexts();
    virtual void SetChangingMode(int mode, bool refresh);
    virtual int GetStretchMode() const { return 1; }
    virtual void SetStretchMode(int /*mode*/) {}
    virtual int GetDisplayDivider() const { return m_Divider; }

    // Fluent setters.
    CBaseParameter* SetDivider(int d);
    CBaseParameter* SetDividerAndStep(int d, int s);
    CBaseParameter* SetDividerAndStepRatio(int d, double ratio);
    CBaseParameter* SetFlags(int f);
    CBaseParameter* SetEditFlags(int f);
    CBaseParameter* ChangeEditFlags(int clear, int set);
    CBaseParameter* SetLevel(int l);
    CBaseParameter* SetUnit(const char* text);
    // Caption, description and tooltip from the language texts of key, key + "Desc" and key +
    // "Tooltip"; a text that is missing or empty leaves its field as it was. Null does nothing.
    CBaseParameter* SetTextsByKey(const char* key);
    // Caption, description and tooltip from the three lines of a string (cached in the language
    // manager under id + 10000000, + 20000000 and + 30000000); -1 only refreshes the mode texts.
    CBaseParameter* SetTextsById(int id);
    CBaseParameter* SetTextsByIdThunk(int id) { return SetTextsById(id); }
    CBaseParameter* SetTextsByKeyThunk(const char* key) { return SetTextsByKey(key); }
    CBaseParameter* SetValueTypeName(const char* text);
    CBaseParameter* SetChecked(int state);

    void SetChangingModeQuiet(int mode) { m_ChangingMode = mode; }
    int GetChangingMode() const { return m_ChangingMode; }
    void SetUserName(const char* text) { m_UserName = text ? text : ""; }
    const std::string& GetUserName() const { return m_UserName; }
    const std::string& GetDisplayName() const {
        return m_UserName.empty() ? m_Caption : m_UserName;
    }
    void SetKeyName(const char* text) { m_KeyName = text ? text : ""; }
    void SetCaption(const std::string& text) { m_Caption = text; }
    // The stored parent key follows the parent's current key (after the parent was renamed).
    void RefreshParentKey() {
        if (m_Parent)
            m_ParentKey = m_Parent->m_KeyName;
    }
    std::string GetQualifiedCaption() const;
    std::string GetQualifiedValueTypeName() const;
    bool HasSameValueType(const CBaseParameter* other) const;
    bool KeyNameEquals(std::string_view name) const { return m_KeyName == name; }
    bool NameEquals(std::u16string_view name) const;
    bool IsInLevel(int mask) const { return (mask & m_Level) != 0; }

    int GetDivider() const { return (m_StateFlags & kStateDoubleValued) ? 1 : m_Divider; }
    double GetStepRatio() const { return m_Divider ? double(m_Step) / m_Divider : 0.0; }
    void SetChangedFlag(bool changed) { SetState(kStateChanged, changed); }
    bool IsChanged() const { return m_StateFlags & kStateChanged; }
    void SetKeyEditorRange(bool present, int first, int last);
    std::optional<std::pair<int, int>> GetKeyEditorRange() const;

    // A value range in shown units and the stored template record for that number when it matches.
    ParamTemplateSettings GetTemplateSettings(int number, bool ignoreStored) const;
    void SetTemplateSettings(const ParamTemplateSettings& record);
    const ParamTemplateSettings* GetStoredTemplateSettings() const {
        return m_TemplateSettings.get();
    }

    // ---- the bound row ----
    IGridItem* GetGridItem() const { return m_GridItem.Get(); }
    // Binds a row (a reference of its own; the previous row is released).
    void BindGridItem(IGridItem* item) { m_GridItem = GridItemRef(item); }
    // Adds item under the parent's row (nothing without a parent row).
    static void AttachGridItemToParent(CBaseParameter* parent, IGridItem* item);
    // An in-place button of the program's class with a menu command (null without a row).
    IGridInplaceButton* AddInplaceButton(int id);
    // The buttons that the edit flags ask for (spin, changing mode, "...", key-point template).
    void CreateInplaceButtons();
    // The bound check-box row shows value != 0.
    void SetItemBool(int value);
    // The first spin among the row's controls (null without one).
    IGridSpin* GetItemSpinButton() const;
    int GetItemConstraintCount() const;
    void AddParamItemConstraint(const std::string& text, std::int64_t data);
    void ClearItemConstraints();
    int GetSelectedConstraintIndex() const;
    void SetParamItemConstraintIndex(int index);
    void SetParamItemValueText(const std::string& text);
    void SetItemFlags(unsigned flags);
    void SetItemHidden(bool hidden);
    void SetItemConstraintEdit(bool on);
    void SetItemReadOnly(bool readOnly);
    // The row or one of its ancestors is hidden.
    bool IsItemHidden() const;
    // The notification (code and row) concerns this parameter's row: code 1 with mask bit 2, 2
    // with bit 4, 3 with bit 8.
    bool MatchesGridNotification(int code, const IGridItem* item, int mask) const;
    // The changing-mode button shows the current mode.
    void RefreshModeButton();
    // The language texts of the changing modes ("ChangingMode0" to "ChangingMode4").
    static void RegisterChangingModeTexts();
    static std::string ChangingModeText(int mode);

    const std::string& GetKeyName() const { return m_KeyName; }
    const std::string& GetParentKey() const { return m_ParentKey; }
    const std::string& GetCaption() const { return m_Caption; }
    const std::string& GetDescription() const { return m_Description; }
    const std::string& GetTooltip() const { return m_Tooltip; }
    const std::string& GetUnit() const { return m_Unit; }
    const std::string& GetValueTypeName() const { return m_ValueTypeName; }
    CBaseParameter* GetOwner() const { return m_Parent; }
    // The category link (the parameter whose key is this one's category key).
    void SetOwner(CBaseParameter* owner) { m_Parent = owner; }
    int GetKind() const { return m_Kind; }
    // The colour (ARGB) of the parameter's curve in the curve views.
    std::uint32_t GetCurveColor() const { return m_CurveColor; }
    void SetCurveColor(std::uint32_t argb) { m_CurveColor = argb; }
    int GetRawDivider() const { return m_Divider; }
    int GetStep() const { return m_Step; }
    int GetFlags() const { return m_Flags; }
    int GetEditFlags() const { return m_EditFlags; }
    int GetLevel() const { return m_Level; }
    int GetChecked() const { return m_Checked; }
    std::uint8_t GetStateFlags() const { return m_StateFlags; }
    bool HasState(std::uint8_t bit) const { return (m_StateFlags & bit) != 0; }
    void SetState(std::uint8_t bit, bool on) {
        m_StateFlags = on ? (m_StateFlags | bit) : (m_StateFlags & ~bit);
    }

protected:
    // Text of a number with k decimals, trailing zeros and separator trimmed, unit appended.
    std::string FormatNumber(double value, int decimals, bool withUnit) const;
    std::string WithUnit(std::string text) const;

    std::pair<std::int32_t, std::int32_t> m_KeyEditorRange{0, 0};
    std::uint32_t m_Reserved = 0;
    std::int32_t m_Checked = 0;
    std::unique_ptr<ParamTemplateSettings> m_TemplateSettings;
    CBaseParameter* m_Parent = nullptr;
    std::int32_t m_Kind = 0;
    std::int32_t m_ChangingMode = 0;
    std::string m_ParentKey;
    std::string m_KeyName;
    std::string m_ValueTypeName;
    std::string m_UserName;
    std::string m_Caption;
    std::string m_Description;
    std::string m_Tooltip;
    std::int32_t m_Divider = 1;
    std::int32_t m_Step = 1;
    std::string m_Unit;
    std::uint8_t m_StateFlags = 0;
    std::int32_t m_EditFlags = 0;
    std::int32_t m_Flags = 0;
    std::int32_t m_Level = 1;
    GridItemRef m_GridItem;
    std::uint32_t m_CurveColor = 0xFF000000u;
};

// The toolbar records of the changing modes and the key alignments (stretch modes).
struct ChangingModeTool {
    int Mode;
    int CommandId;
    const char* CaptionKey;
    const char* DescriptionKey;
};
using KeyAlignmentTool = ChangingModeTool;
// Each search returns the closing empty record when nothing matches.
const ChangingModeTool& FindChangingModeByValue(int mode);
const ChangingModeTool& FindChangingModeByCommand(int command);
const KeyAlignmentTool& FindKeyAlignmentByValue(int mode);
const KeyAlignmentTool& FindKeyAlignmentByCommand(int command);
inline const ChangingModeTool& GetChangingModeTool(const CBaseParameter& p) {
    return FindChangingModeByValue(p.GetChangingMode());
}
inline const KeyAlignmentTool& GetKeyAlignmentTool(const CBaseParameter& p) {
    return FindKeyAlignmentByValue(p.GetStretchMode());
}

// Decimal places shown for a divider: the count of divisions by 10 until it is not above 1.
int DecimalsOfDivider(int divider);
// A number with up to `decimals` decimals ("%0.0f" when it rounds to a whole number), the
// application's decimal separator, trailing zeros and a trailing separator removed.
std::string FormatDecimalText(double value, int decimals);
// The "%i" decimal text of an index, appended to per-key value names.
inline std::string IndexedName(std::string_view name, int index) {
    return std::string(name) + std::to_string(index);
}
