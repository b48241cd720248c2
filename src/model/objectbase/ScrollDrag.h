#pragma once
// Dragging a text object's scroll thumb on the canvas. The text object (the target) learns the
// offset of the pointer from where the drag began; a window of the program (the host) holds the
// mouse while the drag lasts. The model sees only these two interfaces, so text objects start and
// follow drags without knowing the window layer.

namespace qc::model {

class IScrollDragTarget {
public:
    virtual ~IScrollDragTarget() = default;
    // The pointer moved by offset pixels (never 0) from where the drag began, along the bar.
    virtual void OnScrollDrag(int offset) = 0;
    // The drag ended: the button was released or another window took the mouse.
    virtual void OnScrollDragEnd() = 0;
};

class IScrollDragHost {
public:
    virtual ~IScrollDragHost() = default;
    // Starts a drag for the target along the horizontal or the vertical bar; false when the mouse
    // cannot be held (then no drag runs).
    virtual bool BeginDrag(IScrollDragTarget* target, bool horizontal) = 0;
};

// The program's host (null while there is none).
inline IScrollDragHost*& ScrollDragHostSlot() {
    static IScrollDragHost* host = nullptr;
    return host;
}
inline IScrollDragHost* GetScrollDragHost() {
    return ScrollDragHostSlot();
}
inline void SetScrollDragHost(IScrollDragHost* host) {
    ScrollDragHostSlot() = host;
}

} // namespace qc::model
