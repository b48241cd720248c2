#pragma once
// The system clipboard of the model (IClipboard) over the window layer's clipboard: what is set
// between Open and Close goes to the desktop's clipboard in one hand-over at Close, so every
// format of one copy arrives together. Text travels as UTF-16 with its terminator on the model's
// side and as UTF-8 in the window layer; the bitmap and file-list formats keep their bytes.

#include <memory>

#include "model/entities/SystemClipboard.h"

namespace qc::ui {

std::shared_ptr<IClipboard> MakeWindowClipboard();

} // namespace qc::ui
