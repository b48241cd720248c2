#pragma once
// The event signal of the colour grading pane: the pane owns it, its pages and controls hold a
// plain pointer. Slots get a pointer (the control that changed, or a record of it) and an event
// code, and run at once on the UI thread.

#include <boost/signals2/signal.hpp>

namespace qc::ui {

using ColorPageSignal = boost::signals2::signal<void(double*, int)>;

// Event codes of the wheels.
constexpr int kWheelPuckMoved = 5001;
constexpr int kWheelArcMoved = 5002;
constexpr int kWheelChangeStarted = 5004;
constexpr int kWheelPuckDragBegins = 5005;
constexpr int kWheelResetRequest = 5008;
constexpr int kJogWheelDelta = 5010;

// The argument of a jog wheel's delta event.
struct JogWheelDelta {
    void* control = nullptr;
    double delta = 0;
};

// Sends an event with a control (or a record) as the argument; nothing without a signal.
template <class T> void SendColorPageEvent(ColorPageSignal* signal, T* argument, int code) {
    if (signal)
        (*signal)(reinterpret_cast<double*>(argument), code);
}

} // namespace qc::ui
