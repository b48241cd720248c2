#pragma once
// Redraws the view that shows an object (the editor's canvas), after a settings dialog changed
// the object or one of its effects. The program may install its own way; by default the editor
// context's canvas is redrawn.

#include <functional>

class CBaseObject;

namespace qc::ui {

void RedrawObjectView(CBaseObject* object);
void SetObjectViewRedraw(std::function<void(CBaseObject*)> redraw);

} // namespace qc::ui
