/*
 * Turns part of a shape's outline into a movement under a tracking point, with a dialog for
 * choosing the outline, start, length and direction. Apply runs the chain: the chosen record
 * becomes a plain path, ComputePathMovement cuts it into stops that carry distances, and
 * BuildTrackingMovement makes a movement effect with one point per stop, timed by those distances.
 * A new result replaces the one before, so changed settings take effect while the dialog is open.
 * Prepare has to run before the dialog opens, since it supplies the target, the paths and the name
 * counters.
 */
#include "ui/dialogs/ConvertToMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/langstrings/LanguageManager.h"
#include "effects/movement/MovePointEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "platform/win/Text.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kPaths = 1266, kStart = 2246, kEnd = 2247, kOpposite = 2020;
constexpr UINT_PTR kValueTimer = 115;
// Tolerance both for distances along the path and for the 0 to 1 parameter within a segment.
constexpr double kEpsilon = 1e-6;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Freeshape conversion settings";
    t.size = SIZE{220, 160};
    t.items = {
        dlg::Label(0xFFFF, "Paths:", RECT{7, 7, 213, 17}),
        dlg::Item(kPaths, wk::kListBoxClass, RECT{7, 19, 213, 79}, wk::WS_BORDER | wk::WS_VSCROLL),
        dlg::Label(0xFFFF, "Starting position:", RECT{7, 88, 100, 98}),
        dlg::EditBox(kStart, RECT{110, 86, 170, 100}),
        dlg::Label(0xFFFF, "Movement end point:", RECT{7, 106, 100, 116}),
        dlg::EditBox(kEnd, RECT{110, 104, 170, 118}),
        dlg::Check(kOpposite, "Opposite direction", RECT{7, 123, 150, 133}),
        dlg::Button(wk::IDOK, "OK", RECT{106, 139, 156, 153}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{163, 139, 213, 153}),
    };
    return t;
}

CPointD Lerp(CPointD a, CPointD b, double x) {
    return {a.x + (b.x - a.x) * x, a.y + (b.y - a.y) * x};
}
CPointD Sub(CPointD a, CPointD b) {
    return {a.x - b.x, a.y - b.y};
}
CPointD Add(CPointD a, CPointD b) {
    return {a.x + b.x, a.y + b.y};
}

// A place on the path: T runs from 0 at the segment's own node to 1 at the next node.
struct PathPosition {
    int Segment = 0;
    double T = 0;
};

// The segment and its parameter at distance x along the lengths.
PathPosition FindPathPosition(const std::vector<double>& lengths, double total, int mode,
                              double x) {
    const int n = int(lengths.size());
    // Tested first, so that rounding in the summed lengths cannot move the path's end away from
    // the end of the last segment.
    if (std::fabs(x - total) < kEpsilon)
        return {n - 1, 1.0};
    double start = 0;
    // Outside mode 0 a segment of zero length can be picked, at parameter 0. Mode 0 passes over
    // such segments, except for the last.
    if (mode != 0) {
        for (int k = 0; k < n; ++k) {
            const double end = start + lengths[std::size_t(k)];
            // A distance that falls on a node belongs to the segment before it: with lengths 100
            // and 100, x = 100 gives segment 0 at 1, not segment 1 at 0. The last segment takes
            // whatever rounding leaves over.
            if (end >= x || k == n - 1) {
                const double len = lengths[std::size_t(k)];
                return {k, len > 0 ? (x - start) / len : 0.0};
            }
            start = end;
        }
        return {n - 1, 1.0};
    }
    for (int k = 0; k + 1 < n; ++k) {
        const double len = lengths[std::size_t(k)];
        if (len != 0 && start + len >= x)
            return {k, (x - start) / len};
        start += len;
    }
    const double last = lengths.back();
    // Capped at 1, since x may lie slightly past the summed lengths.
    return {n - 1, last == 0 ? 1.0 : std::min(1.0, (x - start) / last)};
}

// The de Casteljau split of the segment from node k to the next at t: both ends' handles are
// shortened so the two halves keep the curve, and the new node is returned.
MovementNode SplitPathSegment(std::vector<MovementNode>& nodes, int k, double t) {
    // The segment of the last node leads back to the first one.
    const std::size_t a = std::size_t(k), b = (a + 1) % nodes.size();
    // A split at either end changes no handles and returns a copy of the node there.
    if (t < kEpsilon)
        return nodes[a];
    if (1 - t < kEpsilon)
        return nodes[b];
    const CPointD p0 = nodes[a].Position, p1 = Add(p0, nodes[a].Out);
    const CPointD p3 = nodes[b].Position, p2 = Add(p3, nodes[b].In);
    const CPointD q0 = Lerp(p0, p1, t), q1 = Lerp(p1, p2, t), q2 = Lerp(p2, p3, t);
    const CPointD r0 = Lerp(q0, q1, t), r1 = Lerp(q1, q2, t), s = Lerp(r0, r1, t);
    // Handles are stored relative to their node, while the split works in absolute coordinates.
    // Halving (0, 0) to (90, 0) with handles (30, 0) and (-30, 0) leaves (15, 0) and (-15, 0), and
    // returns a node at (45, 0) with handles (-15, 0) and (15, 0).
    nodes[a].Out = Sub(q0, p0);
    nodes[b].In = Sub(q2, p3);
    return {s, Sub(r0, s), Sub(r1, s)};
}

// Whether a piece of path takes less than one whole frame. ComputePathMovement merges such pieces
// into a neighbouring stop, since both their ends could land on the same frame.
bool UnderOneFrame(double length, double framesPerUnit) {
    return std::trunc(length * framesPerUnit) < 1;
}

// 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) {
    return int(std::nearbyint(v)); // the default rounding mode: ties to even
}

} // namespace

// Null points are left out, and the lengths are cut or padded with zeros to one per node, the
// count that ComputePathMovement insists on.
MovementPathInput MovementPathFromRecord(const MovementPathRecord& record) {
    MovementPathInput in;
    for (const CServicePoint* p : record.Points) {
        if (!p)
            continue;
        MovementNode node;
        node.Position = {p->GetLeft(), p->GetTop()};
        node.In = {p->m_CP.X(CServicePointData::RedHandle),
                   p->m_CP.Y(CServicePointData::RedHandle)};
        node.Out = {p->m_CP.X(CServicePointData::GreenHandle),
                    p->m_CP.Y(CServicePointData::GreenHandle)};
        in.Nodes.push_back(node);
    }
    in.Lengths = record.Lengths;
    in.Lengths.resize(in.Nodes.size(), 0.0);
    in.TotalLength = record.TotalLength;
    in.Mode = record.Mode;
    in.Closed = record.Closed != 0;
    in.OpenPath = record.OpenPolyline != 0;
    return in;
}

// o and m are the start and the distance to cover, as fractions of the total length. On a closed
// square with sides of 100, o = 0.125, m = 0.5 and a duration of 200, the movement runs from 50 to
// 250. The stops get lengths 50, 100, 50 and 0, and BuildTrackingMovement starts their points at
// frames 0, 50, 150 and 200.
std::vector<MovementStop> ComputePathMovement(const MovementPathInput& path, double o, double m,
                                              bool opposite, int duration) {
    std::vector<MovementStop> stops;
    const int n = int(path.Nodes.size());
    // An empty result means no movement. The negated comparisons turn away NaN as well as zero and
    // negative values.
    if (n < 2 || int(path.Lengths.size()) != n || !(path.TotalLength > 0) || !(m > 0))
        return stops;
    const double total = path.TotalLength;
    // The end fraction on the walking direction.
    double h = 0;
    if (!opposite) {
        h = o + m;
        // An open path stops at its end and a closed one goes round: o = 0.75 and m = 0.5 give 1
        // and 0.25.
        if (path.OpenPath)
            h = std::min(1.0, h);
        else if (h > 1)
            h -= 1;
    } else if (o > m) {
        // Seen against the node order the start lies at 1 - o, so the end lies at 1 - o + m: o =
        // 0.75 and m = 0.5 give 0.75.
        h = 1 - (o - m);
    } else {
        // A closed path passes its first node here and one full turn is taken off: o = 0.25 and m
        // = 0.5 give 0.75 + 0.5 - 1 = 0.25.
        h = path.OpenPath ? 0 : m - o;
    }
    // The nodes and lengths in walking order.
    std::vector<MovementNode> nodes = path.Nodes;
    // Mode 3 replaces the stored handles with a quarter of the vector from the previous node to
    // the next, so the curve has one direction through the node. Neighbours at (0, 0) and (80, 40)
    // give (-20, -10) and (20, 10).
    if (path.Mode == 3)
        for (int i = 0; i < n; ++i) {
            const CPointD prev = path.Nodes[std::size_t((i + n - 1) % n)].Position;
            const CPointD next = path.Nodes[std::size_t((i + 1) % n)].Position;
            const CPointD d{(next.x - prev.x) / 4, (next.y - prev.y) / 4};
            nodes[std::size_t(i)].In = {-d.x, -d.y};
            nodes[std::size_t(i)].Out = d;
        }
    std::vector<double> lengths = path.Lengths;
    if (opposite) {
        // Node 0 stays first and the others are turned round, so segment k becomes segment n - 1 -
        // k and still matches the reversed lengths. In and Out swap because the walk enters where
        // it used to leave.
        std::vector<MovementNode> reversed{nodes[0]};
        for (int i = n - 1; i >= 1; --i)
            reversed.push_back(nodes[std::size_t(i)]);
        for (MovementNode& node : reversed)
            std::swap(node.In, node.Out);
        nodes = std::move(reversed);
        std::reverse(lengths.begin(), lengths.end());
    }
    const auto len = [&](int k) { return lengths[std::size_t(k)]; };
    // Start and end.
    PathPosition start = FindPathPosition(path.Lengths, total, path.Mode, o * total);
    // The start was found in the original order and is mirrored: with four nodes, segment 1 at
    // 0.25 becomes segment 2 at 0.75. The end needs no mirroring, as h and the lengths already
    // follow the walk.
    if (opposite)
        start = {n - start.Segment - 1, 1 - start.T};
    const PathPosition end = FindPathPosition(lengths, total, path.Mode, h * total);
    const int ks = start.Segment, ke = end.Segment;
    const double e = start.T;
    double f = end.T;
    const std::size_t savedA = std::size_t(ks), savedB = (savedA + 1) % std::size_t(n);
    // The start split shortens handles of these two nodes in place. The uncut segment is needed
    // again when a full turn ends at the very point where it began.
    const MovementNode keepA = nodes[savedA], keepB = nodes[savedB];
    const MovementNode u = SplitPathSegment(nodes, ks, e);
    // The first stop, unless the rest of the start segment lasts under a frame.
    double budget = m * total;
    double perUnit = duration / budget;
    double walked = (1 - e) * len(ks);
    if (UnderOneFrame(walked, perUnit)) {
        // The skipped piece leaves the budget too, so the duration is spread over the length that
        // remains.
        budget -= walked;
        walked = 0;
        perUnit = budget > 0 ? duration / budget : 0;
    } else {
        stops.push_back({u, walked});
    }
    // The node index of the last stop (-1 for a split point).
    int lastIndex = -1;
    // The walk over whole segments.
    bool reachedEnd = false;
    // Adds the nodes before the end segment, each with the length of the segment that follows it.
    // If the end lies further on inside the start segment, the rest of that segment already
    // exceeds the budget and no node is added.
    for (int k = ks, steps = 0; steps < n; ++steps) {
        const int next = (k + 1) % n;
        if (next == ke) {
            reachedEnd = true;
            break;
        }
        if (walked > budget)
            break;
        stops.push_back({nodes[std::size_t(next)], len(next)});
        lastIndex = next;
        walked += len(next);
        k = next;
    }
    // The end.
    if (std::fabs(f) < kEpsilon) {
        // The end falls on node ke itself, which the walk stopped short of adding.
        if (ks != ke)
            stops.push_back({nodes[std::size_t(ke)], 0.0});
        return stops;
    }
    const double endPiece = f * len(ke);
    const bool endShort = UnderOneFrame(endPiece, perUnit);
    const bool restShort = UnderOneFrame((1 - f) * len(ke), perUnit);
    const bool endBeforeStart = ke == ks && f < e;
    // Node ke becomes a stop when the walk reached it and the piece beyond it lasts at least a
    // frame, or when the end lies behind the start in one segment and the path was walked round.
    // The other two cases cover pieces under a frame, where a whole node has to close the
    // movement.
    const bool appendK = (reachedEnd && !endShort) || endBeforeStart ||
                         (restShort && ks == (ke + 1) % n) || (endShort && ks != ke);
    if (appendK) {
        stops.push_back({nodes[std::size_t(ke)], endPiece});
        lastIndex = ke;
    }
    if (stops.empty())
        return stops;
    if (endShort) {
        // The movement ends at this stop, so no distance may remain after it.
        stops.back().Length = 0;
        return stops;
    }
    const std::size_t after = (std::size_t(ke) + 1) % std::size_t(n);
    if (restShort) {
        // The whole next node ends the movement, unless it is already the last stop.
        if (lastIndex != int(after))
            stops.push_back({nodes[after], appendK ? 0.0 : endPiece});
        return stops;
    }
    const bool sameParameter = ke == ks && std::fabs(f - e) < kEpsilon;
    // The start split has already cut this segment, so the end is sought in the half that holds it
    // and its parameter is rescaled. Start 0.2 and end 0.6 give 0.4 / 0.8 = 0.5; start 0.8 and end
    // 0.2 give 0.2 / 0.8 = 0.25.
    if (ke == ks && !sameParameter) {
        if (f > e) {
            nodes[savedA] = u;
            f = (f - e) / (1 - e);
        } else {
            nodes[savedB] = u;
            f = f / e;
        }
    } else {
        nodes[savedA] = keepA;
        nodes[savedB] = keepB;
    }
    const MovementNode endNode = SplitPathSegment(nodes, ke, f);
    // The last stop was stored before this split and has to take over the shortened outgoing
    // handle. When start and end coincide, the start split had already shortened it.
    if (!sameParameter)
        stops.back().Node.Out = nodes[std::size_t(ke)].Out;
    stops.push_back({endNode, appendK ? 0.0 : endPiece});
    return stops;
}

void BuildTrackingMovement(CBaseObject* point, const CBaseObject* shape,
                           const std::vector<MovementStop>& input, bool closed, int moveCounter,
                           int pointCounter) {
    if (!point || !shape)
        return;
    auto* container = dynamic_cast<CObjectsContainer*>(point->GetParent());
    if (!container)
        return;
    // The old movement goes before the stops are looked at, so an empty list clears it.
    const auto& layers = point->GetChildren().GetLayers();
    if (!layers.empty())
        container->RemoveLayer(layers.front());
    if (input.empty())
        return;
    std::vector<MovementStop> stops = input;
    if (!closed) {
        // An open path has no segment before its first stop or after its last, so those handles
        // would bend nothing.
        stops.front().Node.In = {0, 0};
        stops.back().Node.Out = {0, 0};
    }
    // Both counters return to the given values, so that repeated builds number their objects from
    // the same place.
    container->SetNameCounter("CMoveEffectEx", moveCounter);
    container->SetNameCounter("CMovePointEffect", pointCounter);
    const int duration = shape->GetDuration();
    point->SetStartAndDuration(shape->GetStartTime(), duration);
    ObjectRef movement = ObjectRef::Attach(CreateObjectByClassID(kClassMoveEffectEx));
    if (!movement)
        return;
    movement->SetRect(0, 0, 0, 0);
    movement->SetStartAndDuration(0, duration);
    if (!container->Add(movement.Get()))
        return;
    movement->SetCreationLinks(0, 1);
    double sum = 0;
    for (const MovementStop& s : stops)
        sum += s.Length;
    double before = 0;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        ObjectRef ref = ObjectRef::Attach(CreateObjectByClassID(kClassMovePointEffect));
        auto* p = dynamic_cast<effects::CMovePointEffect*>(ref.Get());
        if (!p)
            return;
        const MovementNode& node = stops[i].Node;
        p->SetPosition(node.Position.x, node.Position.y);
        p->SetHandles(node.In, node.Out);
        p->SetCreationLinks(0, 0);
        // The first point is the key point and spans the whole duration.
        if (i == 0) {
            p->SetKeyPoint(true);
            p->SetStartAndDuration(0, duration);
        } else {
            p->SetKeyPoint(false);
            // Later points start at their share of the distance covered so far: 50 of 200 units in
            // 200 frames gives frame 50. A zero sum puts them at frame 0.
            p->SetStartAndDuration(sum > 0 ? RoundHalfEven(duration * before / sum) : 0, 0);
        }
        before += stops[i].Length;
        container->Add(p);
    }
    // The rectangles alone: moving the objects would carry their points along.
    const CPointD first = stops.front().Node.Position;
    point->CDiagramEntity::SetRect(first.x, first.y, first.x, first.y);
    movement->CDiagramEntity::SetRect(first.x, first.y, first.x, first.y);
}

// ---- the dialog ------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CConvertToMovement, wk::Dialog)
WK_ON_WM_TIMER()
WK_ON_LBN_SELCHANGE(kPaths, OnSelChange)
WK_ON_EN_CHANGE(kStart, OnValueChanged)
WK_ON_EN_CHANGE(kEnd, OnValueChanged)
WK_ON_BN_CLICKED(kOpposite, OnOpposite)
WK_END_MESSAGE_MAP()

CConvertToMovement::CConvertToMovement(wk::Wnd* parent, std::function<void()> redraw)
    : wk::Dialog(IDD_CONVERT_TO_MOVEMENT, parent), m_Redraw(std::move(redraw)) {
    dlg::EnsureTemplate(IDD_CONVERT_TO_MOVEMENT, MakeTemplate);
}

void CConvertToMovement::Prepare(CBaseObject* trackingPoint,
                                 const std::vector<MovementPathRecord>& paths,
                                 int moveEffectCounter, int movePointEffectCounter) {
    m_Target = ObjectRef(trackingPoint);
    m_Paths = paths;
    m_nMoveCounter = moveEffectCounter;
    m_nPointCounter = movePointEffectCounter;
}

BOOL CConvertToMovement::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    for (CSpinEditEx* spin : {&m_Start, &m_End}) {
        spin->SubclassWithSpin(GetDlgItemHwnd(spin == &m_Start ? kStart : kEnd),
                               wk::UDS_ALIGNRIGHT);
        spin->SetSuffix(" %");
        // Positions count thousandths of a percent, so 100000 is 100 % and 12500 is 12.5 %.
        spin->SetScale(1000, 100);
        spin->SetRange(0, 100000);
    }
    m_Start.SetPos(0);
    m_End.SetPos(100000);
    // A translated line that reads other arguments than the English one is not used as a format.
    const std::string format = base::CheckedTranslatedFormat(
        dlg::Key("ConvertMovement.PathName", ""), std::string("%s: path %d"));
    wk::HWND list = GetDlgItemHwnd(kPaths);
    wk::SendMessage(list, wk::LB_RESETCONTENT);
    for (std::size_t i = 0; i < m_Paths.size(); ++i) {
        const std::string title = m_Paths[i].Shape ? m_Paths[i].Shape->GetTitle() : std::string();
        const std::string line = text::Format(format.c_str(), title.c_str(), int(i + 1));
        wk::SendMessage(list, wk::LB_ADDSTRING, 0, LPARAM(line.c_str()));
    }
    wk::SendMessage(list, wk::LB_SETCURSEL, 0);
    // Setting the selection by message sends no selection-change notification, so the handler is
    // called directly.
    OnSelChange();
    dlg::CenterOnOwner(*this);
    // Filling the edits above may report changes; until this flag is set they start no timer.
    m_bReady = true;
    return TRUE;
}

void CConvertToMovement::OnSelChange() {
    const int selected = int(wk::SendMessage(GetDlgItemHwnd(kPaths), wk::LB_GETCURSEL));
    if (selected != m_nApplied)
        Apply(false);
}

// Each edit restarts a 250 ms wait, so a run of keystrokes leads to one rebuild. m_bTimer tells
// OnOK that a rebuild is still due.
void CConvertToMovement::OnValueChanged() {
    if (!m_bReady)
        return;
    KillTimer(kValueTimer);
    SetTimer(kValueTimer, 250);
    m_bTimer = true;
}

void CConvertToMovement::OnOpposite() {
    if (m_bReady)
        Apply(true);
}

void CConvertToMovement::OnTimer(UINT_PTR id) {
    if (id != kValueTimer)
        return;
    // A window timer repeats until it is killed, and one rebuild per wait is enough.
    KillTimer(kValueTimer);
    m_bTimer = false;
    Apply(true);
}

void CConvertToMovement::OnOK() {
    if (auto* point = dynamic_cast<CTrackingPoint*>(m_Target.Get()))
        point->m_bHighlighted = false;
    // An edit still waiting for its timer is applied now, or the movement would keep the earlier
    // value.
    if (m_bTimer) {
        KillTimer(kValueTimer);
        m_bTimer = false;
        Apply(true);
    }
    wk::Dialog::OnOK();
}

// Drops a rebuild that is still waiting; a movement already built is not undone here.
void CConvertToMovement::OnCancel() {
    KillTimer(kValueTimer);
    m_bTimer = false;
    wk::Dialog::OnCancel();
}

// Sets the controls from a JSON answer: path is a zero-based list index, start and end are
// percentages limited to 0 to 100, and a nonzero opposite ticks the box. Start, end and opposite
// share one forced rebuild after all are set.
void CConvertToMovement::OnAutomationAnswer(const std::string& json) {
    double v = 0;
    if (dlg::JsonNumber(json, "path", v)) {
        wk::SendMessage(GetDlgItemHwnd(kPaths), wk::LB_SETCURSEL, WPARAM(int(v)));
        OnSelChange();
    }
    bool changed = false;
    if (dlg::JsonNumber(json, "start", v))
        m_Start.SetPos(int(std::lround(std::clamp(v, 0.0, 100.0) * 1000))), changed = true;
    if (dlg::JsonNumber(json, "end", v))
        m_End.SetPos(int(std::lround(std::clamp(v, 0.0, 100.0) * 1000))), changed = true;
    if (dlg::JsonNumber(json, "opposite", v))
        dlg::SetChecked(*this, kOpposite, v != 0), changed = true;
    if (changed)
        Apply(true);
}

// Without force, a path that is already applied is not rebuilt. Before the window exists, the
// first path is used forwards over its whole length.
void CConvertToMovement::Apply(bool force) {
    const int selected = m_hWnd ? int(wk::SendMessage(GetDlgItemHwnd(kPaths), wk::LB_GETCURSEL))
                                : (m_Paths.empty() ? -1 : 0);
    if (selected == m_nApplied && !force)
        return;
    m_nApplied = selected;
    CBaseObject* point = m_Target.Get();
    auto* container = point ? dynamic_cast<CObjectsContainer*>(point->GetParent()) : nullptr;
    if (selected < 0 || selected >= int(m_Paths.size()) || !container) {
        if (m_Redraw)
            m_Redraw();
        return;
    }
    // The container stays quiet while objects are removed and added, then sends one notification.
    // A container that was silent before stays silent.
    const bool notify = container->IsNotifying();
    container->SetNotify(false);
    const MovementPathRecord& record = m_Paths[std::size_t(selected)];
    // A record with fewer than two points or no shape leaves the previous movement in place.
    if (record.Points.size() >= 2 && record.Shape) {
        const double start = m_hWnd ? m_Start.GetValue() * 0.01 : 0.0;
        const double length = m_hWnd ? m_End.GetValue() * 0.01 : 1.0;
        const bool opposite = m_hWnd && dlg::IsChecked(*this, kOpposite);
        const MovementPathInput input = MovementPathFromRecord(record);
        const auto stops =
            ComputePathMovement(input, start, length, opposite, record.Shape->GetDuration());
        BuildTrackingMovement(point, record.Shape, stops, input.Closed, m_nMoveCounter,
                              m_nPointCounter);
    }
    container->SetNotify(notify);
    if (notify)
        container->Notify(1, nullptr, 0);
    if (m_Redraw)
        m_Redraw();
}

} // namespace qc::ui
