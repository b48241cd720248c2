#pragma once
// "Freeshape conversion settings": one path of the selected free shapes and polylines becomes a
// movement of the tracking point the canvas made for it — a trajectory with one movement point
// per path node over the chosen stretch, timed by the distance travelled. The result is rebuilt
// live after every change; OK keeps it, Cancel leaves the canvas to undo it.

#include <functional>
#include <vector>

#include "model/entities/DiagramEntity.h"
#include "platform/window/core/Dialog.h"
#include "ui/canvas/EditorConversions.h"
#include "ui/controls/SpinEditEx.h"

class CBaseObject;

namespace qc::ui {

constexpr UINT IDD_CONVERT_TO_MOVEMENT = 265;

// A path node: its position and its two handles as offsets from it.
struct MovementNode {
    CPointD Position;
    CPointD In;
    CPointD Out;
};
// A node of the movement with the length of the stretch that starts at it.
struct MovementStop {
    MovementNode Node;
    double Length = 0;
};

// The path as the computation reads it: nodes in order with their segment lengths (the last one
// closes the path: 0 when it is open), the curve kind (0 straight, 3 smooth with handles from the
// neighbours, else the nodes' own handles), and whether the path is an open one of its shape.
struct MovementPathInput {
    std::vector<MovementNode> Nodes;
    std::vector<double> Lengths;
    double TotalLength = 0;
    int Mode = 0;
    bool Closed = false;
    bool OpenPath = false;
};
MovementPathInput MovementPathFromRecord(const MovementPathRecord& record);

// The movement over the path from `start` (a fraction of its length) for `length` (a fraction),
// walked backwards when `opposite`, for a shape of `durationFrames`: the stops in order. Pieces
// of a segment shorter than one frame at either end are not turned into stops. Empty when the
// path has fewer than two nodes or nothing remains.
std::vector<MovementStop> ComputePathMovement(const MovementPathInput& path, double start,
                                              double length, bool opposite, int durationFrames);

// Replaces the tracking point's movement by one made of the stops: a trajectory (1002) holding a
// movement point (1003) per stop, the first a key point lasting the shape's duration, the others
// starting at the share of the distance before them (nearest frame, ties to even). The name
// counters of both classes are set back to the given values first, so every rebuild names its
// objects alike. Without stops only the previous movement is removed.
void BuildTrackingMovement(CBaseObject* trackingPoint, const CBaseObject* shape,
                           const std::vector<MovementStop>& stops, bool closed,
                           int moveEffectCounter, int movePointEffectCounter);

class CConvertToMovement : public wk::Dialog, public IConvertToMovementDialog {
public:
    // `redraw` repaints the canvas after a rebuild.
    explicit CConvertToMovement(wk::Wnd* parent = nullptr, std::function<void()> redraw = {});

    // ---- IConvertToMovementDialog
    void Prepare(CBaseObject* trackingPoint, const std::vector<MovementPathRecord>& paths,
                 int moveEffectCounter, int movePointEffectCounter) override;
    bool Run() override { return DoModal() == wk::IDOK; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"path": n, "start": percent, "end": percent, "opposite": 0|1}: the values an answer sets
    // before it ends the dialog (each applied as the control's change would be).
    void OnAutomationAnswer(const std::string& json) override;

    // Rebuilds the movement of the selected path; unforced only when the selection changed.
    void Apply(bool force);
    int GetAppliedPath() const { return m_nApplied; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSelChange();
    void OnValueChanged();
    void OnOpposite();
    void OnTimer(UINT_PTR id);

private:
    std::vector<MovementPathRecord> m_Paths;
    ObjectRef m_Target;
    int m_nMoveCounter = 1;
    int m_nPointCounter = 1;
    int m_nApplied = -1;
    bool m_bReady = false;
    bool m_bTimer = false;
    std::function<void()> m_Redraw;
    CSpinEditEx m_Start;
    CSpinEditEx m_End;
};

} // namespace qc::ui
