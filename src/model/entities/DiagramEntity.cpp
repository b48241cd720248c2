/*
 * Implements the basic canvas entity: its rectangle and size limits, selection, text and stored
 * forms, hit tests, drawing and message handling. Most changes of geometry pass through SetRect,
 * which respects the frozen position and the limits. Selection changes are reported to the parent
 * container, which sends a group message back to the other entities; these set their flag
 * directly, so the exchange ends there. Hit tests and drawing take the markers from the same
 * function, so a handle is grabbed where it is painted. DrawObject stores the zoom that later hit
 * tests use for the outline.
 */
#include "model/entities/DiagramEntity.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

#include "model/entities/DiagramEntityContainer.h"
#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"

// Save and Load open the property section under this id; changing it would leave entities already
// saved without a readable section.
const FMTID FMTID_DiagramEntity{
    0x4EA78871, 0x4ED8, 0x4D0B, {0xBA, 0x75, 0x95, 0x17, 0xE8, 0xAB, 0xFB, 0x2E}};

namespace {

// One per thread: an observer sees only titles changed on the thread that installed it, and a new
// thread starts with none.
thread_local CDiagramEntity::TitleObserver t_TitleObserver;

// Texts of the text form are read and written with the C conventions whatever the process locale.
locale_t CLocale() {
    // Created on first use and kept until the process ends. Under a locale with a decimal comma,
    // strtod would read "1.5" as 1.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// The largest double needs 309 digits, a sign, a point and 6 decimals, 317 characters, so the
// buffer holds any value. to_chars ignores the locale, which keeps the comma free as a separator.
std::string FormatFixed6(double v) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0.000000";
    return std::string(buffer, end);
}

// Works in one pass and never looks again at what it inserted, so the replacement may contain the
// searched text. The searched text must not be empty, or the loop would find it at the same place
// forever.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    // Every hit moves pos past zero, so zero means nothing was found and the text can stay as it
    // is.
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

// Converting a double outside the target range is undefined in C++, so such values are clamped
// first and NaN becomes 0. The fraction is cut toward zero: -1.7 gives -1.
LONG TruncToLong(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return LONG(v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG RoundToLong(double v) {
    return TruncToLong(v < 0 ? v - 0.5 : v + 0.5);
}

RECT RoundRect(const CRectD& r) {
    return RECT{RoundToLong(r.left), RoundToLong(r.top), RoundToLong(r.right),
                RoundToLong(r.bottom)};
}

// Right and bottom are exclusive, so neighbouring rectangles never both claim a point. A rectangle
// with swapped edges contains nothing.
bool PointIn(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Non-zero winding rule.
bool PointInPolygon(const std::vector<CPointD>& poly, double x, double y) {
    // Counts the edges that pass the point's height on one side, +1 or -1 by direction. For the
    // square 0,0 10,0 10,10 0,10 and the point 5,5, the edge from 10,0 to 10,10 has cross 50 and
    // adds 1; the edge back up also has cross 50, which is not negative, and adds nothing. The sum
    // 1 means inside.
    int winding = 0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CPointD& a = poly[i];
        const CPointD& b = poly[(i + 1) % n];
        const double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        // One end of each edge is included and the other is not, so a vertex at exactly the
        // point's height is not counted twice, and horizontal edges never count.
        if (a.y <= y) {
            if (b.y > y && cross > 0)
                ++winding;
        } else if (b.y <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// Two segments cross when the ends of each lie on different sides of the other. Orientation 0
// means the three points are on one line.
bool SegmentsCross(CPointD a, CPointD b, CPointD c, CPointD d) {
    auto orient = [](CPointD p, CPointD q, CPointD r) {
        const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (v > 0) - (v < 0);
    };
    // Only a box test, so it says "on the segment" only for a point already known to be on the
    // same line.
    auto within = [](CPointD p, CPointD q, CPointD r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a),
              o4 = orient(c, d, b);
    if (o1 != o2 && o3 != o4)
        return true;
    // Reached by segments on one line, where the signs are all equal; they meet only if an end of
    // one lies within the other.
    return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) ||
           (o3 == 0 && within(c, d, a)) || (o4 == 0 && within(c, d, b));
}

// Whether a normalised rectangle touches the polygon's region. The rectangle covers the pixels from
// left/top up to right/bottom exclusive, so it is tested as the closed box of those pixels.
bool RectTouchesPolygon(const RECT& rect, const std::vector<CPointD>& poly) {
    if (rect.IsEmpty() || poly.size() < 3)
        return false;
    // A rectangle from 0 to 10 covers pixels 0 to 9, hence the 1 taken off. A rectangle one pixel
    // wide becomes a line, which the closed comparisons still accept.
    const double l = rect.left, t = rect.top, r = rect.right - 1.0, b = rect.bottom - 1.0;
    for (const CPointD& p : poly)
        if (p.x >= l && p.x <= r && p.y >= t && p.y <= b)
            return true;
    const CPointD corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    if (PointInPolygon(poly, (l + r) * 0.5, (t + b) * 0.5))
        return true;
    for (const CPointD& c : corners)
        if (PointInPolygon(poly, c.x, c.y))
            return true;
    // Needed for a thin shape that runs through the rectangle with no vertex inside it and without
    // covering its centre or a corner.
    for (std::size_t i = 0; i < poly.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (SegmentsCross(poly[i], poly[(i + 1) % poly.size()], corners[k],
                              corners[(k + 1) % 4]))
                return true;
    return false;
}

RECT Normalised(RECT r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

} // namespace

// ---- text helpers
// --------------------------------------------------------------------------------------

std::vector<std::string> SplitEntityText(const std::string& text, char sep) {
    // Empty parts are kept, since callers address fields by position: "a,,b" gives three parts,
    // and an empty text gives one empty part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text.find(sep, start);
        if (hit == std::string::npos)
            break;
        parts.emplace_back(text, start, hit - start);
        start = hit + 1;
    }
    parts.emplace_back(text, start, std::string::npos);
    return parts;
}

// Only the ends are trimmed. A text of nothing but white space becomes empty.
std::string TrimEntityText(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A missing field and a field that does not start with a number both read as 0; characters after
// the number are ignored, so "12px" gives 12.
double EntityTextDouble(const std::vector<std::string>& parts, std::size_t index) {
    if (index >= parts.size())
        return 0.0;
    return strtod_l(parts[index].c_str(), nullptr, CLocale());
}

int EntityTextInt(const std::vector<std::string>& parts, std::size_t index) {
    if (index >= parts.size())
        return 0;
    // Parsed in 64 bits and then clamped, so "3000000000" becomes 2147483647 instead of wrapping
    // to a negative number.
    const long long v = strtoll_l(parts[index].c_str(), nullptr, 10, CLocale());
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

namespace {
// The escapes of the text form, applied in this order both ways.
const std::pair<std::string_view, std::string_view> kTextEscapes[] = {
    {":", "\\colon"}, {";", "\\semicolon"}, {",", "\\comma"}, {"\r\n", "\\newline"}};
} // namespace

// Keeps the separators of the text form out of titles and names: "a:b,c" becomes
// "a\colonb\commac". Without it, a comma in a title would shift every later field.
std::string CDiagramEntity::EscapeText(const std::string& text) {
    std::string s = text;
    for (const auto& [plain, escaped] : kTextEscapes)
        ReplaceAll(s, plain, escaped);
    return s;
}

// Must run on a single field after splitting, because it brings the separators back.
std::string CDiagramEntity::UnescapeText(const std::string& text) {
    std::string s = text;
    for (const auto& [plain, escaped] : kTextEscapes)
        ReplaceAll(s, escaped, plain);
    return s;
}

// ---- construction and copies
// ---------------------------------------------------------------------------

CDiagramEntity::CDiagramEntity() {
    // The size limits are still zero here, so clearing leaves the rectangle empty.
    m_MinimumSize = SIZE{0, 0};
    // Named with its class because virtual calls do not reach derived classes during construction.
    // Type, group and link are set afterwards since Clear does not touch them.
    CDiagramEntity::Clear();
    m_Type = "basic";
    m_Group = 0;
    m_Link = 0;
}

CDiagramEntity::~CDiagramEntity() = default;

// Resets geometry, limits, selection, parent, name and flags, but leaves title, type, group and
// link alone. SetRect runs under the limits still in force: with the 1 by 1 minimum of an earlier
// Clear, the rectangle ends as 0,0,1,1.
void CDiagramEntity::Clear() {
    SetRect(0.0, 0.0, 0.0, 0.0);
    m_MinimumSize = SIZE{1, 1};
    m_MaximumSize = SIZE{-1, -1};
    // Comes before the parent is dropped, so the old container still hears that the entity is no
    // longer selected.
    Select(0);
    m_Parent = nullptr;
    m_Name.clear();
    m_Visible = 1;
    m_UserLock = 0;
    m_SystemLock = 0;
    m_FrozenPosition = 0;
    m_GridSnapping = 1;
}

// The caller receives a new object. A derived class has to override this, or its clones would be
// plain base entities.
CDiagramEntity* CDiagramEntity::Clone(int flags) {
    auto* copy = new CDiagramEntity;
    copy->Copy(this, flags);
    return copy;
}

// Copies when flags is 0 or has bit 1 set; flags 2 leaves this entity unchanged. The source must
// be another entity, since Clear wipes this one before anything is read.
void CDiagramEntity::Copy(const CDiagramEntity* source, int flags) {
    if (!source || !(flags == 0 || (flags & 1)))
        return;
    Clear();
    // The limits go in before the rectangle at the end, so SetRect checks it against the source's
    // limits and not the defaults.
    SetConstraints(source->GetMinimumSize(), source->GetMaximumSize());
    SetVisible(source->m_Visible);
    SetUserLock(source->GetUserLock());
    SetSystemLock(source->GetSystemLock());
    SetGridSnapping(source->IsGridSnapping() ? 1 : 0);
    // Follows the user lock because Select refuses a locked entity. The parent is still null here,
    // so the container first hears of the copy from SetParentContainer in the next step.
    Select(source->IsSelected() ? 1 : 0);
    SetParentContainer(source->GetParent());
    m_Type = source->m_Type;
    SetTitle(source->GetTitle());
    SetName(source->GetName());
    m_Group = source->m_Group;
    m_Link = source->m_Link;
    SetRect(source->GetLeft(), source->GetTop(), source->GetRight(), source->GetBottom());
}

// ---- text form
// -----------------------------------------------------------------------------------------

std::string CDiagramEntity::Export(int) const {
    return {};
}

// A type "Text" with the title "Hi" and no name gives
// "Text:0.000000,0.000000,10.000000,10.000000,Hi,,0,0" for a 10 by 10 rectangle at the origin. The
// order of the fields is what GetDefaultFromString reads back.
std::string CDiagramEntity::GetDefaultGetString() const {
    std::string s = m_Type;
    s += ':';
    s += FormatFixed6(GetLeft()) + ',' + FormatFixed6(GetTop()) + ',' + FormatFixed6(GetRight()) +
         ',' + FormatFixed6(GetBottom()) + ',';
    s += EscapeText(GetTitle()) + ',' + EscapeText(GetName()) + ',';
    s += std::to_string(m_Group) + ',' + std::to_string(m_Link);
    return s;
}

std::string CDiagramEntity::GetString() const {
    return GetDefaultGetString() + ";";
}

// Accepts exactly one colon, which escaping guarantees for titles and names. On success the text
// is cut down to the part after the colon; otherwise it stays as it was and the header is empty.
std::string CDiagramEntity::GetHeaderFromString(std::string& text) const {
    const auto parts = SplitEntityText(text, ':');
    if (parts.size() != 2)
        return {};
    text = TrimEntityText(parts[1]);
    return TrimEntityText(parts[0]);
}

bool CDiagramEntity::GetDefaultFromString(std::string& text) {
    std::string values = text;
    if (!values.empty() && values.back() == ';')
        values.pop_back();
    const auto parts = SplitEntityText(values, ',');
    // Seven fields are enough: the eighth, the link, reads as 0 when absent. With fewer, neither
    // the entity nor the text is changed.
    if (parts.size() < 7)
        return false;
    SetRect(EntityTextDouble(parts, 0), EntityTextDouble(parts, 1), EntityTextDouble(parts, 2),
            EntityTextDouble(parts, 3));
    SetTitle(UnescapeText(parts[4]));
    SetName(UnescapeText(parts[5]));
    SetGroup(EntityTextInt(parts, 6));
    SetLink(EntityTextInt(parts, 7));
    // Whatever follows the eight common fields is joined again and handed back through the
    // parameter, so a derived class can read its own values. "0,0,10,10,T,N,3,4,x,y" leaves "x,y".
    std::string rest;
    for (std::size_t i = 8; i < parts.size(); ++i) {
        if (i > 8)
            rest += ',';
        rest += parts[i];
    }
    text = std::move(rest);
    return true;
}

bool CDiagramEntity::FromString(const std::string& text) {
    // Works on a copy because both helpers shorten the text they are given. A header of another
    // type stops here, before any field is set.
    std::string copy = text;
    const std::string header = GetHeaderFromString(copy);
    return header == GetType() && GetDefaultFromString(copy);
}

// ---- storage
// -------------------------------------------------------------------------------------------

namespace {

// What the entity section holds, as it is written and read.
struct StoredEntity {
    // These starting values equal the defaults named in StoredFields; change them together.
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string type, title, name;
    std::int32_t group = 0, link = 0;
    SIZE minimum{0, 0}, maximum{-1, -1};
    std::int32_t visible = 1, userLock = 0;
};

// One table for saving and loading keeps names and defaults from drifting apart. The fields point
// into e, so e must outlive the returned list. The names are part of the file format.
std::vector<qc::keyed::Field> StoredFields(StoredEntity& e) {
    using qc::keyed::Field;
    return {
        Field("Left", &e.left, 0.0).Always(),
        Field("Top", &e.top, 0.0).Always(),
        Field("Right", &e.right, 0.0).Always(),
        Field("Bottom", &e.bottom, 0.0).Always(),
        Field("Type", &e.type, "").Always(),
        Field("Title", &e.title, "").Always(),
        Field("Name", &e.name, ""),
        Field("Group", &e.group, 0).Always(),
        Field("Link", &e.link, 0),
        Field("MinimumSizeCX", &e.minimum.cx, 0).Always(),
        Field("MinimumSizeCY", &e.minimum.cy, 0).Always(),
        Field("MaximumSizeCX", &e.maximum.cx, -1).Always(),
        Field("MaximumSizeCY", &e.maximum.cy, -1).Always(),
        Field("Visible", &e.visible, 1).Always(),
        Field("UserLock", &e.userLock, 0).Always(),
    };
}

} // namespace

bool CDiagramEntity::Save(CStorageWriter& writer) {
    auto w = writer.CreateProperties(FMTID_DiagramEntity);
    if (w.IsPropertiesFailed()) {
        QC_LOG_ERROR("Object saving fail");
        return false;
    }
    // Filled by position, so the values must follow the member order of StoredEntity. System lock,
    // grid snapping and selection are not stored.
    StoredEntity e{GetLeft(),        GetTop(),  GetRight(), GetBottom(), GetType(),
                   GetTitle(),       GetName(), m_Group,    m_Link,      GetMinimumSize(),
                   GetMaximumSize(), m_Visible, m_UserLock};
    qc::keyed::SaveFields(w, StoredFields(e));
    // The result is taken while the section is still open.
    const bool ok = w.GetResult();
    w.CloseProperties();
    return ok;
}

bool CDiagramEntity::Load(CStorageReader& storage) {
    auto r = storage.OpenProperties(FMTID_DiagramEntity);
    if (r.IsPropertiesFailed()) {
        QC_LOG_WARNING("\tOpen entity settings: fail");
        return false;
    }
    StoredEntity e;
    qc::keyed::LoadFields(r, StoredFields(e));
    // Recovery changes these copies, so the log below still shows the values as they were read. It
    // can only repair them when the entity already has a parent container.
    double left = e.left, top = e.top, right = e.right, bottom = e.bottom;
    RecoverCoordinates(this, &left, &top, &right, &bottom, false);
    // Runs before the stored limits are set, so the rectangle is checked against the limits the
    // entity had before loading.
    SetRect(left, top, right, bottom);
    SetType(e.type);
    SetTitle(e.title);
    SetName(e.name);
    SetGroup(e.group);
    SetLink(e.link);
    SetConstraints(e.minimum, e.maximum);
    // Assigned directly and not through the setters, so loading does not touch the selection or
    // notify the container.
    m_Visible = e.visible;
    m_UserLock = e.userLock;

    QC_LOG_INFO("Open entity settings: done");
    QC_LOG_INFO("\tVisible=%i, UserLock=%i", m_Visible, m_UserLock);
    QC_LOG_INFO("\tLeft=%f, Top=%f, Right=%f, Bottom=%f", e.left, e.top, e.right, e.bottom);
    QC_LOG_INFO("\tType=%s, Title=%s, Name=%s, Group=%i", e.type.c_str(), e.title.c_str(),
                e.name.c_str(), e.group);
    QC_LOG_INFO("\tMinimumSize=%ix%i, MaximumSize=%ix%i", int(e.minimum.cx), int(e.minimum.cy),
                int(e.maximum.cx), int(e.maximum.cy));
    r.CloseProperties();
    return true;
}

// ---- flags
// ---------------------------------------------------------------------------------------------

void CDiagramEntity::SetVisible(int visible) {
    // Hiding an entity also drops its selection, which tells the container; showing it again does
    // not bring the selection back.
    m_Visible = visible;
    if (!visible)
        Select(0);
}

// Locking deselects too, since Select would refuse the entity from now on.
void CDiagramEntity::SetUserLock(int lock) {
    m_UserLock = lock;
    if (lock)
        Select(0);
}

// ---- rectangle
// -----------------------------------------------------------------------------------------

void CDiagramEntity::GetOutline(double, const CRectD&, std::vector<CPointD>* points, int) const {
    // The base class has no outline of its own. The emptied list tells the hit tests to use the
    // rectangle instead.
    if (points)
        points->clear();
}

// Cuts toward zero instead of rounding: edges at 0.6 and 10.4 give 0 and 10. SetRect measures the
// size limits on this rectangle.
RECT CDiagramEntity::GetRect() const {
    return RECT{TruncToLong(GetLeft()), TruncToLong(GetTop()), TruncToLong(GetRight()),
                TruncToLong(GetBottom())};
}

CRectD CDiagramEntity::GetScaledRect(double zoom) const {
    return {GetLeft() * zoom, GetTop() * zoom, GetRight() * zoom, GetBottom() * zoom};
}

void CDiagramEntity::SetRectFromRect(const CRectD& rect, bool normalise) {
    if (normalise) {
        CRectD r = rect;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        SetRect(r.left, r.top, r.right, r.bottom);
        return;
    }
    // Without normalising, the edges are written as given, past the frozen check, the size limits
    // and the refresh of the property window.
    SetLeft(rect.left);
    SetTop(rect.top);
    SetRight(rect.right);
    SetBottom(rect.bottom);
}

void CDiagramEntity::SetRect(double left, double top, double right, double bottom) {
    if (IsPositionFrozen())
        return;
    SetLeft(left);
    SetTop(top);
    SetRight(right);
    SetBottom(bottom);
    const SIZE minimum = GetMinimumSize(), maximum = GetMaximumSize();
    // Widths in 64 bits: the clamped integer coordinates may lie at the ends of their range.
    auto width = [this] {
        const RECT r = GetRect();
        return std::int64_t(r.right) - r.left;
    };
    auto height = [this] {
        const RECT r = GetRect();
        return std::int64_t(r.bottom) - r.top;
    };
    // -1 means no limit. Left and top stay and the opposite edge moves: a minimum of 20 turns 0 to
    // 10 into 0 to 20. Swapped edges count as a negative width and are pulled out the same way.
    if (minimum.cx != -1 && width() < minimum.cx)
        SetRight(GetLeft() + minimum.cx);
    if (minimum.cy != -1 && height() < minimum.cy)
        SetBottom(GetTop() + minimum.cy);
    // Checked after the minimum, so the maximum wins when the two contradict: minimum 20 and
    // maximum 15 give 15.
    if (maximum.cx != -1 && width() > maximum.cx)
        SetRight(GetLeft() + maximum.cx);
    if (maximum.cy != -1 && height() > maximum.cy)
        SetBottom(GetTop() + maximum.cy);
    if (m_PropertyWindow)
        m_PropertyWindow->RefreshValues();
}

void CDiagramEntity::SetRectFromCRect(const RECT& rect) {
    const RECT r = Normalised(rect);
    SetRect(r.left, r.top, r.right, r.bottom);
}

// Being a SetRect, a move does nothing on a frozen entity and can change the size. With a minimum
// of 1, edges 0.5 and 1.4 moved by 0.5 become 1.0 and 1.9, whose whole-number width is 0, so the
// right edge goes to 2.0.
void CDiagramEntity::MoveRect(double dx, double dy) {
    SetRect(GetLeft() + dx, GetTop() + dy, GetRight() + dx, GetBottom() + dy);
}

void CDiagramEntity::SetConstraints(SIZE minimum, SIZE maximum) {
    SetMinimumSize(minimum);
    SetMaximumSize(maximum);
}

// ---- selection
// -----------------------------------------------------------------------------------------

void CDiagramEntity::Select(int selected) {
    ApplySelected(GetUserLock() ? 0 : selected);
}

// Sets the state without asking the user lock, unlike Select.
void CDiagramEntity::SetSelected(int selected) {
    ApplySelected(selected);
}

// The flag is set before the container is told, so it sees the new state. Deselecting returns
// early and leaves the rest of the group selected; only selecting spreads through the group.
void CDiagramEntity::ApplySelected(int selected) {
    m_Selected = selected;
    if (m_Parent) {
        if (!m_Selected) {
            m_Parent->OnEntityUnselected(this, 0);
            return;
        }
        m_Parent->OnEntitySelected(this);
    }
    // Selecting one member of a group selects the whole group.
    if (m_Selected && m_Group != 0 && m_Parent)
        m_Parent->SendMessageToObjects(CMD_ENTITY_GROUP_SELECT, false, this, nullptr, false);
}

// The new container learns the current selection state at once, so its own record can match. The
// previous container is not told.
void CDiagramEntity::SetParentContainer(CDiagramEntityContainer* container) {
    m_Parent = container;
    if (!container)
        return;
    if (IsSelected())
        container->OnEntitySelected(this);
    else
        container->OnEntityUnselected(this, 0);
}

// -1 means not looked up yet. A position once found is kept, so code that reorders the container
// has to renew it.
int CDiagramEntity::GetZOrder() {
    if (m_ZOrder == -1 && m_Parent)
        m_ZOrder = m_Parent->IndexOf(this);
    return m_ZOrder;
}

void CDiagramEntity::SetPropertyWindow(IPropertyWindow* window, int templateId) {
    m_PropertyWindow = window;
    m_PropertyTemplateId = templateId;
    if (window)
        window->SetEntity(this);
}

SIZE CDiagramEntity::GetSelectionMarkerSize() const {
    // The extra size counts on both sides: 6 with an extra of 1 gives 8 before scaling to the
    // screen.
    const int side =
        GetCanvasSetting(kSettingMarkerSize) + 2 * GetCanvasSetting(kSettingExtraMarkerSize);
    return SIZE{ScaleToScreenX(side), ScaleToScreenY(side)};
}

// ---- hit tests
// -----------------------------------------------------------------------------------------

bool CDiagramEntity::BodyInRect(RECT rect) const {
    rect = Normalised(rect);
    const RECT own = Normalised(GetRect());
    std::vector<CPointD> points;
    GetOutline(1.0,
               CRectD{double(own.left), double(own.top), double(own.right), double(own.bottom)},
               &points, 0);
    if (!points.empty()) {
        // Brought to whole pixels, because the rectangle test counts in whole pixels as well.
        for (CPointD& p : points)
            p = CPointD{double(RoundToLong(p.x)), double(RoundToLong(p.y))};
        return RectTouchesPolygon(rect, points);
    }
    RECT common;
    return IntersectRect(&common, &rect, &own) != 0;
}

CRectD CDiagramEntity::GetSelectionMarkerRect(int hitCode, const RECT& rect, double factor) const {
    const SIZE s = GetSelectionMarkerSize();
    double hx = s.cx * 0.5, hy = s.cy * 0.5;
    // The factor matters only for rotation markers. With a marker size of 8, a resize marker
    // reaches 4 from its point, while a rotation marker reaches 16 at factor 2.0 and 6.8 at 0.85.
    double rx = s.cx * factor, ry = s.cy * factor;
    const double L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    if (HasKindFlags(2) && !HasKindFlags(1024) && !HasKindFlags(16)) {
        const double t = HasKindFlags(32) ? std::min(std::fabs(R - L), std::fabs(B - T)) / 2
                                          : std::sqrt((R - L) * (R - L) + (B - T) * (B - T));
        // Shrinks the markers when two of them would not fit on a small object. With size 8 and t
        // = 10, 16 exceeds 10, so the half width becomes 2.5. The floor of 2 keeps them large
        // enough to grab.
        if (2.0 * s.cx > t) {
            hx = hy = std::max(2.0, t / 4);
            rx = ry = std::max(2.0, t / 2) * factor;
        }
    }
    const bool rotation = hitCode >= HitRotateTopLeft && hitCode <= HitRotateRight;
    // Each rotation code lies 10 above the resize code at the same spot, so one switch places both
    // kinds. Renumbering the codes would break this.
    const int code = rotation ? hitCode - 10 : hitCode;
    const double midX = L + (R - L) / 2, midY = T + (B - T) / 2;
    double x, y;
    switch (code) {
    case HitTopLeft:
        x = L, y = T;
        break;
    case HitTop:
        x = midX, y = T;
        break;
    case HitTopRight:
        x = R, y = T;
        break;
    case HitBottomLeft:
        x = L, y = B;
        break;
    case HitBottom:
        x = midX, y = B;
        break;
    case HitBottomRight:
        x = R, y = B;
        break;
    case HitLeft:
        x = L, y = midY;
        break;
    case HitRight:
        x = R, y = midY;
        break;
    default:
        // An empty rectangle contains no point, so a code without a marker can never be hit.
        return {};
    }
    if (rotation)
        return {x - rx, y - ry, x + rx, y + ry};
    return {x - hx, y - hy, x + hx, y + hy};
}

int CDiagramEntity::GetHitCode(POINT point, const IDiagramEditor* editor) const {
    return GetHitCodeInRect(point, GetRect(), editor);
}

int CDiagramEntity::GetHitCodeInRect(POINT point, const RECT& rect,
                                     const IDiagramEditor* editor) const {
    std::vector<CPointD> points;
    GetOutline(GetZoom(),
               CRectD{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
               &points, 1);
    const bool body = points.empty() ? PointIn(rect, point)
                                     : PointInPolygon(points, double(point.x), double(point.y));
    int result = body ? HitBody : HitNone;
    // A frozen entity can be hit on its body but offers no handles.
    if (IsPositionFrozen())
        return result;
    // A marker overrides the body, and where markers overlap on a small object the later code
    // wins. The right marker is tested last and wins over them all.
    for (int code = HitTopLeft; code <= HitLeft; ++code)
        if (PointIn(RoundRect(GetSelectionMarkerRect(code, rect, 2.0)), point))
            result = code;
    if (PointIn(RoundRect(GetSelectionMarkerRect(HitRight, rect, 2.0)), point))
        return HitRight;
    // Rotation is considered only where nothing else was hit. Without an editor the markers count
    // as shown.
    if (result == HitNone && CanRotate() && IsSelected() &&
        (!editor || editor->ShowsRotationMarkers())) {
        // The hit area is a square ring between the factors 2.0 and 0.85. With a marker size of 8,
        // a point 10 outside a corner rotates, while one at 5 falls in the gap between the resize
        // marker and the ring and hits nothing.
        for (int code = HitRotateTopLeft; code <= HitRotateRight; ++code)
            if (PointIn(RoundRect(GetSelectionMarkerRect(code, rect, 2.0)), point) &&
                !PointIn(RoundRect(GetSelectionMarkerRect(code, rect, 0.85)), point))
                result = code;
    }
    return result;
}

EntityCursor CDiagramEntity::GetCursor(int hitCode, int, const IDiagramEditor*) const {
    switch (hitCode) {
    case HitBody:
    case HitControlPoint:
    case HitTrackingPoint:
        return {CursorKind::SizeAll, 0};
    case HitTopLeft:
    case HitBottomRight:
        return {CursorKind::SizeNWSE, 0};
    case HitTop:
    case HitBottom:
        return {CursorKind::SizeNS, 0};
    case HitTopRight:
    case HitBottomLeft:
        return {CursorKind::SizeNESW, 0};
    case HitLeft:
    case HitRight:
        return {CursorKind::SizeWE, 0};
    default:
        break;
    }
    // Indexed by the distance from HitRotateTopLeft, so the entries must stay in the order of the
    // rotation codes.
    static const int kRotationCursors[8] = {314, 317, 316, 311, 310, 312, 313, 315};
    if (hitCode >= HitRotateTopLeft && hitCode <= HitRotateRight)
        return {CursorKind::Resource, kRotationCursors[hitCode - HitRotateTopLeft]};
    return {};
}

// ---- messages, properties, menu
// ------------------------------------------------------------------------

int CDiagramEntity::HandleMessage(int code, CDiagramEntity* sender, IHostWindow* parentWindow) {
    // Comes before the selection check because the receivers are usually not selected yet. The
    // flag is set directly: going through ApplySelected would send the message to the group again.
    // The sender never sends it for group 0, so ungrouped entities are not drawn together.
    if (code == CMD_ENTITY_GROUP_SELECT) {
        if (sender && sender != this && sender->GetGroup() == m_Group)
            m_Selected = 1;
        return 0;
    }
    if (!IsSelected())
        return 0;
    // Handled before the parent is needed, so properties also open for an entity outside any
    // container.
    if (code == CMD_PROPERTIES) {
        ShowProperties(parentWindow, true);
        return 1;
    }
    CDiagramEntityContainer* c = m_Parent;
    if (!c)
        return 0;
    switch (code) {
    case CMD_CUT:
        c->Cut(this);
        return 1;
    case CMD_COPY:
        c->Copy(this);
        return 1;
    case CMD_UP:
        c->Up(this);
        return 1;
    case CMD_DOWN:
        c->Down(this);
        return 1;
    case CMD_FRONT:
        c->Front(this);
        return 1;
    case CMD_BOTTOM:
        c->Bottom(this);
        return 1;
    default:
        return 0;
    }
}

void CDiagramEntity::ShowProperties(IHostWindow* parentWindow, bool show) {
    if (!m_PropertyWindow)
        return;
    if (show) {
        // The window is created on the first show only. Hiding one that was never created does
        // nothing.
        if (!m_PropertyWindow->IsCreated())
            m_PropertyWindow->Create(m_PropertyTemplateId, parentWindow);
        m_PropertyWindow->Show(true);
        m_PropertyWindow->RefreshValues();
        m_PropertyWindow->SetFocus();
    } else if (m_PropertyWindow->IsCreated()) {
        m_PropertyWindow->Show(false);
    }
}

void CDiagramEntity::ShowPopup(POINT screenPoint, IHostWindow* window) {
    IMenuService* menus = GetMenuService();
    if (!menus)
        return;
    // The ids are those HandleMessage answers, except CMD_DUPLICATE, for which it returns 0 so
    // that the command has to be handled elsewhere.
    const std::vector<MenuItem> items{{CMD_CUT, "Cut"},
                                      {CMD_COPY, "Copy"},
                                      {CMD_DUPLICATE, "Duplicate"},
                                      {0, {}},
                                      {CMD_UP, "Up"},
                                      {CMD_DOWN, "Down"},
                                      {CMD_FRONT, "Top"},
                                      {CMD_BOTTOM, "Bottom"},
                                      {0, {}},
                                      {CMD_PROPERTIES, "Properties"}};
    menus->TrackPopup(items, screenPoint, window);
}

// ---- drawing
// -------------------------------------------------------------------------------------------

void CDiagramEntity::Draw(gfx::Canvas& dc, const RECT& rect) {
    // Saving and restoring gives the caller its pen and brush back.
    dc.SaveDC();
    dc.SelectPen(gfx::Pen::Solid(RGB(0, 0, 0)));
    dc.SelectBrush(gfx::Brush::Solid(RGB(255, 255, 255)));
    dc.Rectangle(rect);
    dc.RestoreDC();
}

void CDiagramEntity::DrawObject(gfx::Canvas& dc, double zoom) {
    SetZoom(zoom);
    // Rounds to the nearest pixel, where GetRect cuts: a left edge of 0.6 at zoom 1 is drawn at 1.
    const RECT rect = RoundRect(GetScaledRect(zoom));
    Draw(dc, rect);
    if (IsSelected())
        DrawSelectionMarkers(dc, rect);
}

void CDiagramEntity::DrawSelectionMarkers(gfx::Canvas& dc, const RECT& rect) {
    dc.SaveDC();
    // White dots with opaque black gaps, so the frame shows on light and dark content alike.
    dc.SelectPen(gfx::Pen{gfx::PS_DOT, 1.0, gfx::Color::FromCOLORREF(RGB(255, 255, 255))});
    dc.SetBkColor(RGB(0, 0, 0));
    dc.SetBkMode(gfx::OPAQUE);
    dc.MoveTo(rect.left, rect.top);
    dc.LineTo(rect.right, rect.top);
    dc.MoveTo(rect.left, rect.bottom);
    dc.LineTo(rect.right, rect.bottom);
    dc.MoveTo(rect.left, rect.top);
    dc.LineTo(rect.left, rect.bottom);
    dc.MoveTo(rect.right, rect.top);
    dc.LineTo(rect.right, rect.bottom);
    dc.SelectBrush(gfx::Brush::Solid(RGB(0, 0, 0)));
    dc.SelectPen(gfx::Pen::Solid(RGB(255, 255, 255)));
    // Painted after the frame so that the markers cover its lines.
    for (int code : {HitTopLeft, HitTop, HitTopRight, HitBottomLeft, HitBottom, HitBottomRight,
                     HitRight, HitLeft})
        dc.Rectangle(RoundRect(GetSelectionMarkerRect(code, rect, 2.0)));
    dc.RestoreDC();
}

// ---- coordinate recovery
// -------------------------------------------------------------------------------

void RecoverCoordinates(CDiagramEntity* entity, double* left, double* top, double* right,
                        double* bottom, bool relative) {
    // The limit is 2 to the power of 24 in either direction; NaN and infinity fail as well. One
    // bad edge is enough to replace all four, since the others mean little without it.
    auto valid = [](double v) { return std::isfinite(v) && v >= -16777216.0 && v <= 16777216.0; };
    if (valid(*left) && valid(*top) && valid(*right) && valid(*bottom))
        return;
    // Without a container there is nothing to take a replacement from, and the values stay as they
    // are.
    CDiagramEntityContainer* container = entity ? entity->GetParent() : nullptr;
    if (!container)
        return;
    QC_LOG_ERROR("Invalid object coordinates, ClassID = %d, bRelative = %d", entity->GetClassId(),
                 relative ? 1 : 0);
    // Marks the container, so that its user can find out that a repair took place.
    container->SetRecoveryFlags(container->GetRecoveryFlags() | 1);
    CRectD r;
    // Relative coordinates fall back to the unit square, others to the parent entity's rectangle
    // or else to the container's whole area.
    if (relative) {
        r = {0.0, 0.0, 1.0, 1.0};
    } else if (CDiagramEntity* parent = entity->GetParentEntity()) {
        r = parent->GetRectF();
    } else {
        const SIZE paper = container->GetVirtualSize();
        r = {0.0, 0.0, double(paper.cx), double(paper.cy)};
    }
    // Entities with this flag collapse to the centre of the replacement: an area of 800 by 600
    // gives the point 400,300 for both corners.
    if (entity->HasKindFlags(16)) {
        const double cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
        r = {cx, cy, cx, cy};
    }
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
}

void CDiagramEntity::SetTitle(const std::string& title) {
    // Setting the same title again is not reported to the observer.
    if (!t_TitleObserver.changed || title == m_Title) {
        m_Title = title;
        return;
    }
    // The new title is in place before the call, so the observer reads it from the entity and gets
    // the old one as an argument.
    std::string before = std::exchange(m_Title, title);
    t_TitleObserver.changed(t_TitleObserver.context, this, before);
}

// Returns the previous observer so that a temporary one can put it back afterwards.
CDiagramEntity::TitleObserver CDiagramEntity::ObserveTitles(TitleObserver observer) {
    return std::exchange(t_TitleObserver, observer);
}
