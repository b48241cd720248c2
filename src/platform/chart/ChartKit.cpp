/*
 * Holds a chart as a tree of generic elements, each with named values, single parts by role and
 * ordered collections, and each owning its children. Set, Attach and Add record the call in
 * m_calls, raise the change count and tell the calling thread's observer; Dump prints that record
 * as text. MakePart does none of this, and the factories in the second half use it to give new
 * diagrams, styles and axis items their inner parts. Callers get raw pointers that stay valid
 * while the owning slot keeps the element.
 */
#include "platform/chart/ChartKit.h"

#include <cmath>
#include <cstdio>

namespace chartkit {

namespace {

// One observer per thread, so changes made on another thread do not reach it.
thread_local Element::Observer t_observer;

// Each UTF-16 unit outside ASCII becomes a question mark. The loop is bounded by the array, so a
// name that fills it without a terminator is read no further.
std::string FaceOf(const LOGFONTW& font) {
    std::string out;
    for (WCHAR c : font.lfFaceName) {
        if (c == 0)
            break;
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

} // namespace

// The case numbers follow the order of the types in Value. If that order changes, the cases must
// change with it, or std::get throws.
std::string ValueText(const Value& value) {
    char buffer[64];
    switch (value.index()) {
    case 0:
        return std::get<bool>(value) ? "true" : "false";
    case 1:
        return std::to_string(std::get<std::int64_t>(value));
    case 2: {
        const double d = std::get<double>(value);
        // Six significant digits: 1234567 is written as 1.23457e+06.
        std::snprintf(buffer, sizeof buffer, "%.6g", d);
        return buffer;
    }
    case 3:
        return "\"" + std::get<std::string>(value) + "\"";
    case 4:
        std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(std::get<Color>(value).argb));
        return buffer;
    default: {
        const LOGFONTW& f = std::get<LOGFONTW>(value);
        return "font(" + FaceOf(f) + "," + std::to_string(f.lfHeight) + "," +
               std::to_string(f.lfWeight) + (f.lfItalic ? ",italic" : "") + ")";
    }
    }
}

// Logs each call but keeps one value per name: setting a name twice leaves two entries in m_calls
// and the latest value in m_values. The observer is told even if the value is the same.
void Element::Set(std::string_view name, Value value) {
    // The log has to take its copy here, before value is moved from below.
    m_calls.push_back({std::string(name), value, false});
    bool found = false;
    for (auto& [key, stored] : m_values)
        if (key == name) {
            stored = std::move(value);
            found = true;
            break;
        }
    if (!found)
        m_values.emplace_back(std::string(name), std::move(value));
    NotifyChanged();
}

// The pointer leads into m_values, so use it before the next Set, which may overwrite or move the
// entry.
const Value* Element::Find(std::string_view name) const {
    for (const auto& [key, stored] : m_values)
        if (key == name)
            return &stored;
    return nullptr;
}

// A non-zero integer counts as true; a stored double or text gives otherwise.
bool Element::GetBool(std::string_view name, bool otherwise) const {
    const Value* v = Find(name);
    if (!v)
        return otherwise;
    if (auto* b = std::get_if<bool>(v))
        return *b;
    if (auto* i = std::get_if<std::int64_t>(v))
        return *i != 0;
    return otherwise;
}

// Doubles are rounded with halves going away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN and
// infinity give otherwise.
std::int64_t Element::GetInt(std::string_view name, std::int64_t otherwise) const {
    const Value* v = Find(name);
    if (!v)
        return otherwise;
    if (auto* i = std::get_if<std::int64_t>(v))
        return *i;
    if (auto* b = std::get_if<bool>(v))
        return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(v))
        return std::isfinite(*d) ? std::int64_t(std::llround(*d)) : otherwise;
    return otherwise;
}

// Integers convert, but a stored bool gives otherwise, unlike in GetInt.
double Element::GetDouble(std::string_view name, double otherwise) const {
    const Value* v = Find(name);
    if (!v)
        return otherwise;
    if (auto* d = std::get_if<double>(v))
        return *d;
    if (auto* i = std::get_if<std::int64_t>(v))
        return double(*i);
    return otherwise;
}

std::string Element::GetString(std::string_view name, const std::string& otherwise) const {
    const Value* v = Find(name);
    if (auto* s = v ? std::get_if<std::string>(v) : nullptr)
        return *s;
    return otherwise;
}

// Accepts just a stored Color; an integer with the same bits gives otherwise.
Argb Element::GetColor(std::string_view name, Argb otherwise) const {
    const Value* v = Find(name);
    if (auto* c = v ? std::get_if<Color>(v) : nullptr)
        return c->argb;
    return otherwise;
}

const LOGFONTW* Element::GetFont(std::string_view name) const {
    const Value* v = Find(name);
    return v ? std::get_if<LOGFONTW>(v) : nullptr;
}

// The result points into the vector, so a push_back on it can leave the pointer stale.
Element::Slot* Element::FindSlot(std::vector<Slot>& slots, std::string_view name) const {
    for (Slot& s : slots)
        if (s.name == name)
            return &s;
    return nullptr;
}

const Element::Slot* Element::FindSlot(const std::vector<Slot>& slots,
                                       std::string_view name) const {
    for (const Slot& s : slots)
        if (s.name == name)
            return &s;
    return nullptr;
}

// A slot can exist and still be empty after a null part was passed, hence the second test.
Element* Element::Part(std::string_view role) const {
    const Slot* s = FindSlot(m_parts, role);
    return s && !s->items.empty() ? s->items.front() : nullptr;
}

// Puts part in the role's slot and destroys the one that was there, so older pointers to that one
// become invalid. A null part empties the slot. Nothing is logged or notified, so default parts
// built by the factories do not show up as calls.
Element* Element::MakePart(std::string_view role, std::unique_ptr<Element> part) {
    Slot* s = FindSlot(m_parts, role);
    if (!s) {
        m_parts.push_back({std::string(role), {}, {}});
        s = &m_parts.back();
    }
    s->owned.clear();
    s->items.clear();
    Element* raw = part.get();
    if (raw) {
        s->owned.push_back(std::move(part));
        s->items.push_back(raw);
    }
    return raw;
}

// MakePart plus a log entry and a notification. The kind is read first because element is moved
// away; a null element clears the role and is logged as "none".
Element* Element::Attach(std::string_view role, std::unique_ptr<Element> element) {
    const std::string kind = element ? element->Kind() : std::string("none");
    Element* raw = MakePart(role, std::move(element));
    m_calls.push_back({std::string(role), Value(kind), true});
    NotifyChanged();
    return raw;
}

// Appends to the collection, creating it on first use. A null item is dropped without a log entry
// or notification, so passing on the null that MakeSeriesStyle returns for an unknown style adds
// nothing.
Element* Element::Add(std::string_view collection, std::unique_ptr<Element> item) {
    if (!item)
        return nullptr;
    Slot* s = FindSlot(m_collections, collection);
    if (!s) {
        m_collections.push_back({std::string(collection), {}, {}});
        s = &m_collections.back();
    }
    Element* raw = item.get();
    m_calls.push_back({std::string(collection), Value(item->Kind()), true});
    s->owned.push_back(std::move(item));
    s->items.push_back(raw);
    NotifyChanged();
    return raw;
}

// An unknown name gives a shared empty list. A found list is live: it changes with Add and
// ClearItems, and creating another collection may move it, so do not hold the reference across
// such calls.
const std::vector<Element*>& Element::Items(std::string_view collection) const {
    static const std::vector<Element*> kNone;
    const Slot* s = FindSlot(m_collections, collection);
    return s ? s->items : kNone;
}

// Destroys the items, so pointers to them from Add and Items become invalid. The calls that added
// them stay in m_calls, and the observer is not told.
void Element::ClearItems(std::string_view collection) {
    if (Slot* s = FindSlot(m_collections, collection)) {
        s->items.clear();
        s->owned.clear();
    }
}

// Runs in the caller's thread after the change is in place. An observer that calls Set itself is
// called again from within.
void Element::NotifyChanged() {
    ++m_changes;
    if (t_observer)
        t_observer(*this);
}

// Replaces this thread's observer; an empty one turns notifications off.
void Element::SetObserver(Observer observer) {
    t_observer = std::move(observer);
}

// Replays m_calls in order, including values that were overwritten later, then goes down into
// parts and collections with four more spaces at each level.
void Element::Dump(std::ostream& out, int indent) const {
    const std::string pad(std::size_t(indent) * 2, ' ');
    out << pad << m_kind << "\n";
    for (const Call& c : m_calls) {
        if (c.added)
            out << pad << "  + " << c.name << " <- " << std::get<std::string>(c.value) << "\n";
        else
            out << pad << "  " << c.name << " = " << ValueText(c.value) << "\n";
    }
    for (const Slot& s : m_parts)
        for (const Element* e : s.items) {
            // An untouched part without children is left out; one that has parts of its own is
            // printed even if nothing was set on it.
            if (e->m_calls.empty() && e->m_parts.empty() && e->m_collections.empty())
                continue;
            out << pad << "  [" << s.name << "]\n";
            e->Dump(out, indent + 2);
        }
    for (const Slot& s : m_collections)
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            out << pad << "  " << s.name << "[" << i << "]\n";
            s.items[i]->Dump(out, indent + 2);
        }
}

// ---- kinds
// ---------------------------------------------------------------------------------------

namespace {

struct StyleRow {
    int style;
    const char* kind;
    unsigned parts;
};
constexpr unsigned L = kPartLabel, F = kPartFill, B = kPartBorder, M = kPartMarker, S = kPartLine,
                   D = kPart2D;
// Rows are found by number, not by position, because 25 has no row. 16 and 17 share a class name.
// kPart2D creates nothing in MakeSeriesStyle; it is just reported through SeriesStyleParts.
constexpr StyleRow kStyles[] = {
    {0, "BarSeriesStyle", L | F | B | D},
    {1, "StackedBarSeriesStyle", L | F | B | D},
    {2, "PointSeriesStyle", L | M | D},
    {3, "BubbleSeriesStyle", L | M | D},
    {4, "LineSeriesStyle", L | M | S | D},
    {5, "ScatterLineSeriesStyle", L | M | S | D},
    {6, "FastLineSeriesStyle", L | S | D},
    {7, "StepLineSeriesStyle", L | M | S | D},
    {8, "SplineSeriesStyle", L | M | S | D},
    {9, "AreaSeriesStyle", L | F | B | M | D},
    {10, "SplineAreaSeriesStyle", L | F | B | M | D},
    {11, "StackedAreaSeriesStyle", L | F | B | M | D},
    {12, "StackedSplineAreaSeriesStyle", L | F | B | M | D},
    {13, "RangeBarSeriesStyle", L | F | B | D},
    {14, "GanttSeriesStyle", L | F | B | D},
    {15, "PieSeriesStyle", L | B},
    {16, "3dPieSeriesStyle", L},
    {17, "3dPieSeriesStyle", L},
    {18, "RadarPointSeriesStyle", L | M},
    {19, "RadarLineSeriesStyle", L | M | S},
    {20, "RadarAreaSeriesStyle", L | F | B | M},
    {21, "RadarSplineSeriesStyle", L | M | S},
    {22, "RadarSplineAreaSeriesStyle", L | F | B | M},
    {23, "FunnelSeriesStyle", L | F | B},
    {24, "PyramidSeriesStyle", L | F | B},
    {26, "HighLowSeriesStyle", L | D},
    {27, "CandleStickSeriesStyle", L | D},
    {28, "StepAreaSeriesStyle", L | F | B | M | D},
    {29, "RangeSplineAreaSeriesStyle", L | F | B | M | D},
};

const StyleRow* FindStyle(int style) {
    for (const StyleRow& r : kStyles)
        if (r.style == style)
            return &r;
    return nullptr;
}

// Builds the parts an axis starts with, so that later code can fetch them with Part and set values
// on them.
void MakeAxisParts(Element& axis) {
    Element* grid = axis.MakePart("GridLines", "AxisGridLines");
    grid->MakePart("LineStyle", "LineStyle");
    grid->MakePart("MinorLineStyle", "LineStyle");
    axis.MakePart("InterlacedFillStyle", "FillStyle");
    Element* label = axis.MakePart("Label", "AxisLabel");
    label->MakePart<NumberFormat>("NumberFormat", "NumberFormat");
    axis.MakePart("TickMarks", "AxisTickMarks");
    axis.MakePart("Title", "AxisTitle");
    axis.MakePart("Range", "AxisRange");
}

} // namespace

// Numbers outside 2 to 7 fall back to Diagram2D. AddDiagram gives exactly those numbers four axes,
// so the two must change together.
const char* DiagramClassName(int kind) {
    switch (kind) {
    case 2:
        return "RadarDiagram";
    case 3:
        return "FunnelDiagram";
    case 4:
        return "PieDiagram";
    case 5:
    case 6:
        return "3dPieDiagram";
    case 7:
        return "PyramidDiagram";
    default:
        return "Diagram2D";
    }
}

const char* SeriesStyleClassName(int style) {
    const StyleRow* r = FindStyle(style);
    return r ? r->kind : nullptr;
}

unsigned SeriesStyleParts(int style) {
    const StyleRow* r = FindStyle(style);
    return r ? r->parts : 0;
}

Content::Content() : Element("ChartContent") {
    Element* legend = MakePart("Legend", "Legend");
    legend->MakePart("FillStyle", "FillStyle");
    legend->MakePart("Border", "Border");
    MakePart("Border", "Border");
}

Element* Content::AddTitle() {
    return Add("Titles", MakeTitle());
}

Element* Content::AddDiagram(int kind) {
    auto diagram = std::make_unique<Element>(DiagramClassName(kind));
    // Kind 2 gets just the first two roles, AxisX and AxisY; kinds 3 to 7 get no axes.
    const int axes = (kind == 1 || kind == 8 || kind < 1 || kind > 8) ? 4 : kind == 2 ? 2 : 0;
    static constexpr const char* kRoles[] = {"AxisX", "AxisY", "SecondaryAxisX", "SecondaryAxisY"};
    for (int i = 0; i < axes; ++i)
        MakeAxisParts(*diagram->MakePart(kRoles[i], "Axis"));
    // Added last, so the observer hears of the diagram when its axes are in place.
    return Add("Diagrams", std::move(diagram));
}

Element* Content::AddSeries() {
    auto series = std::make_unique<Element>("Series");
    series->MakePart<NumberFormat>("PointLegendFormat", "NumberFormat");
    return Add("Series", std::move(series));
}

// Null for an index outside 0 to 3 and for an axis the diagram lacks, such as index 2 on a
// RadarDiagram. The roles must stay in the same order as in AddDiagram.
Element* DiagramAxis(const Element& diagram, int index) {
    static constexpr const char* kRoles[] = {"AxisX", "AxisY", "SecondaryAxisX", "SecondaryAxisY"};
    return index >= 0 && index < 4 ? diagram.Part(kRoles[index]) : nullptr;
}

// Sets either ArgumentName or Argument, depending on whether argumentName is null, and then all
// four values. Each Set notifies the observer, which therefore hears of the point before it
// belongs to a series.
std::unique_ptr<Element> MakePoint(double argument, const std::string* argumentName, double y1,
                                   double y2, double y3, double y4) {
    auto point = std::make_unique<Element>("SeriesPoint");
    if (argumentName)
        point->Set("ArgumentName", Value(*argumentName));
    else
        point->Set("Argument", Value(argument));
    point->Set("Value1", Value(y1));
    point->Set("Value2", Value(y2));
    point->Set("Value3", Value(y3));
    point->Set("Value4", Value(y4));
    return point;
}

// Gives the element the parts its table row lists; a number without a row gives null. The caller
// owns the result until it is attached or added.
std::unique_ptr<Element> MakeSeriesStyle(int style) {
    const StyleRow* r = FindStyle(style);
    if (!r)
        return nullptr;
    auto made = std::make_unique<Element>(r->kind);
    if (r->parts & kPartLabel) {
        Element* label = made->MakePart("Label", "SeriesLabel");
        label->MakePart<NumberFormat>("NumberFormat", "NumberFormat");
        label->MakePart("Border", "Border");
        label->MakePart("FillStyle", "FillStyle");
    }
    if (r->parts & kPartFill)
        made->MakePart("FillStyle", "FillStyle");
    if (r->parts & kPartBorder)
        made->MakePart("Border", "Border");
    if (r->parts & kPartMarker)
        made->MakePart("Marker", "Marker")->MakePart("FillStyle", "FillStyle");
    if (r->parts & kPartLine)
        made->MakePart("LineStyle", "LineStyle");
    return made;
}

std::unique_ptr<Element> MakeTitle() {
    return std::make_unique<Element>("Title");
}

// The line has its LineStyle from the start but belongs to no axis until the caller adds it.
std::unique_ptr<Element> MakeConstantLine() {
    auto line = std::make_unique<Element>("AxisConstantLine");
    line->MakePart("LineStyle", "LineStyle");
    return line;
}

std::unique_ptr<Element> MakeCustomLabel() {
    return std::make_unique<Element>("AxisCustomLabel");
}

std::unique_ptr<Element> MakeStrip() {
    auto strip = std::make_unique<Element>("AxisStrip");
    strip->MakePart("FillStyle", "FillStyle");
    return strip;
}

} // namespace chartkit
