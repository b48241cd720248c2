#pragma once
// The chart kit's element model: a chart content holds diagrams (each with its axes and titles),
// series (each with its points and one series style), titles, a legend, a border and a palette.
// Every element keeps the values set on it by name; each setter records the call in order and
// raises the element's change notification, so a build can be read back call by call. The
// renderer (ChartRenderer.h) reads the values with their defaults.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/chart/ChartAppearance.h"
#include "platform/chart/ChartPalette.h"
#include "platform/win/FontTypes.h"

namespace chartkit {

// A kit colour (ARGB; 0: the element takes the appearance's colour).
struct Color {
    Argb argb = 0;
    bool operator==(const Color&) const = default;
};

using Value = std::variant<bool, std::int64_t, double, std::string, Color, LOGFONTW>;

// One recorded call: a value set, or an element added to a collection (value: its kind).
struct Call {
    std::string name;
    Value value;
    bool added = false;
};

class Element {
public:
    explicit Element(std::string kind) : m_kind(std::move(kind)) {}
    virtual ~Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& Kind() const { return m_kind; }

    // Stores the value under the name (replacing an earlier one), records the call and raises the
    // change notification.
    void Set(std::string_view name, Value value);
    void Set(std::string_view name, int value) { Set(name, Value(std::int64_t(value))); }
    void Set(std::string_view name, const char* value) { Set(name, Value(std::string(value))); }

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    const Value* Find(std::string_view name) const;
    bool GetBool(std::string_view name, bool otherwise) const;
    std::int64_t GetInt(std::string_view name, std::int64_t otherwise) const;
    double GetDouble(std::string_view name, double otherwise) const;
    std::string GetString(std::string_view name, const std::string& otherwise = {}) const;
    Argb GetColor(std::string_view name, Argb otherwise = 0) const;
    const LOGFONTW* GetFont(std::string_view name) const;

    // A fixed part that the element was made with (the label of a series style, the range of an
    // axis); null when this kind has none.
    Element* Part(std::string_view role) const;
    Element* MakePart(std::string_view role, std::unique_ptr<Element> part);
    template <class T = Element> T* MakePart(std::string_view role, std::string kind) {
        return static_cast<T*>(MakePart(role, std::make_unique<T>(std::move(kind))));
    }

    // Adds an element to a named collection (recorded as a call); returns it.
    Element* Add(std::string_view collection, std::unique_ptr<Element> item);
    const std::vector<Element*>& Items(std::string_view collection) const;
    void ClearItems(std::string_view collection);

    // Replaces an attached element (the series' style); recorded as a call.
    Element* Attach(std::string_view role, std::unique_ptr<Element> element);

    // The change notification: counted, and passed to the observer of the whole tree.
    void NotifyChanged();
    int ChangeCount() const { return m_changes; }
    const std::vector<Call>& Calls() const { return m_calls; }

    // Prints the kind, every call with its value in call order, and the parts and items below.
    void Dump(std::ostream& out, int indent = 0) const;

    using Observer = std::function<void(const Element&)>;
    // The observer every element of this thread reports its notifications to (tests).
    static void SetObserver(Observer observer);

private:
    struct Slot {
        std::string name;
        std::vector<std::unique_ptr<Element>> owned;
        std::vector<Element*> items;
    };
    Slot* FindSlot(std::vector<Slot>& slots, std::string_view name) const;
    const Slot* FindSlot(const std::vector<Slot>& slots, std::string_view name) const;

    std::string m_kind;
    std::vector<std::pair<std::string, Value>> m_values;
    std::vector<Call> m_calls;
    std::vector<Slot> m_parts, m_collections;
    int m_changes = 0;
};

// The text form of a value as the dump prints it (colours "0x80FF0000", fonts "Face,height").
std::string ValueText(const Value& value);

// ---- number formats ----------------------------------------------------------------------------

// Number categories and date-time categories as the settings number them.
enum NumberCategory : int {
    kGeneral = 0,
    kNumber = 1,
    kCurrency = 2,
    kPercent = 3,
    kScientific = 4
};
enum DateTimeCategory : int {
    kDtGeneral = 0,
    kDtLongDate = 1,
    kDtShortDate = 2,
    kDtLongTime = 3,
    kDtShortTime = 4,
    kDtMonthDay = 5,
    kDtMonthYear = 6,
    kDtCustom = 7,
};

// A number format element: its settings ("Pattern", "Category", "DecimalPlaces",
// "UseThousandSeparator", "CurrencySymbol", "DateTimeCategory", "DateTimeFormat", "Locale") and
// the format strings made from them, refreshed when a setting that they depend on changes.
class NumberFormat : public Element {
public:
    explicit NumberFormat(std::string kind = "NumberFormat");
    // Makes the number and currency format strings, or the date-time one, again.
    void RefreshNumberFormats();
    void RefreshDateTimeFormat();
    void RefreshAll();

    const std::string& NumberPattern() const { return m_number; }
    const std::string& CurrencyPattern() const { return m_currency; }
    const std::string& DateTimePattern() const { return m_dateTime; }

    // A value in the number category (NaN and infinities as their names).
    std::string FormatNumber(double value) const;
    // An OLE date (days since 1899-12-30) in the date-time category.
    std::string FormatDateTime(double oleDate) const;
    // The label of a point: "Pattern" with {A} (argument text), {V} (the value in this format)
    // and {S} (series name) put in; without a pattern the value alone. Only this formatter
    // reads the pattern: other text is copied as it stands.
    std::string FormatLabel(double value, const std::string& argument,
                            const std::string& series) const;

private:
    std::string m_number, m_currency, m_dateTime;
};

// The three setters of a number format that refresh what depends on them and notify.
void SetNumberFormatCurrencySymbol(NumberFormat& format, const std::string& symbol);
void SetNumberFormatDateTimeFormat(NumberFormat& format, const std::string& pattern);
void SetNumberFormatLocale(NumberFormat& format, std::uint32_t localeId);

// The number of a locale id's number symbols: decimal point, grouping separator, currency
// symbol, percent sign, minus sign; month and day names. 0 or an unknown id: "C"/en-US.
struct LocaleSymbols {
    std::string decimal = ".", group = ",", currency = "$", percent = "%", minus = "-";
    std::string exponent = "E";
    std::vector<std::string> months, shortMonths, days, shortDays; // 12, 12, 7 (Sunday first), 7
    std::string am = "AM", pm = "PM";
};
const LocaleSymbols& SymbolsForLocale(std::uint32_t localeId);

// Formats a date-time with a pattern of the kit's letters (d dd ddd dddd M MM MMM MMMM y yy yyyy
// h hh H HH m mm s ss t tt, text in single quotes); other characters print as they stand.
std::string FormatDateTimePattern(std::string_view pattern, double oleDate,
                                  const LocaleSymbols& symbols);

// ---- the content and its elements ---------------------------------------------------------------

// The appearance the content's parts are written into directly (no notification).
struct ContentAppearance : Appearance {
    float lightPosition[3] = {1, 1, 1};
    Argb lightAmbient = 0, lightDiffuse = 0, lightSpecular = 0, modelAmbient = 0,
         materialEmission = 0, materialDiffuse = 0, materialSpecular = 0;
    float shininess = 1;
};

// The diagram classes by diagram kind 1..8 (8 makes the 2-D diagram as 1).
const char* DiagramClassName(int kind);
// The series style class of a style value (null: none, as for 25 and values past 29).
const char* SeriesStyleClassName(int style);
// The parts a series style has.
enum StylePart : unsigned {
    kPartLabel = 1,
    kPartFill = 2,
    kPartBorder = 4,
    kPartMarker = 8,
    kPartLine = 16,
    kPart2D = 32,
};
unsigned SeriesStyleParts(int style);

class Content : public Element {
public:
    Content();
    ContentAppearance& Look() { return m_appearance; }
    const ContentAppearance& Look() const { return m_appearance; }
    std::vector<PaletteItem>& Palette() { return m_palette; }
    const std::vector<PaletteItem>& Palette() const { return m_palette; }

    Element* Legend() const { return Part("Legend"); }
    Element* Border() const { return Part("Border"); }
    // Adds a title to the content's title collection.
    Element* AddTitle();
    // A new diagram of the kind, added to the diagrams.
    Element* AddDiagram(int kind);
    Element* AddSeries();
    int SeriesCount() const { return int(Items("Series").size()); }

private:
    ContentAppearance m_appearance;
    std::vector<PaletteItem> m_palette;
};

// A new series point: (argument or argument name, values 1..4), recorded as its first calls.
std::unique_ptr<Element> MakePoint(double argument, const std::string* argumentName, double y1,
                                   double y2, double y3, double y4);
// A new series style of the style value with its parts (null: no class for it).
std::unique_ptr<Element> MakeSeriesStyle(int style);
std::unique_ptr<Element> MakeTitle();
std::unique_ptr<Element> MakeConstantLine();
std::unique_ptr<Element> MakeCustomLabel();
std::unique_ptr<Element> MakeStrip();
// The axes of a diagram: "AxisX", "AxisY", "SecondaryAxisX", "SecondaryAxisY" (null: none).
Element* DiagramAxis(const Element& diagram, int index);

} // namespace chartkit
