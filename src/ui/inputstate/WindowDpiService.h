#pragma once
// The screen's dots per inch as the canvas entities read them (their 96-dpi sizes of handles,
// dots and arrowheads), answered by the window layer. The application installs one at start-up
// (SetDpiService) and removes it at shut-down.

#include "model/entities/EntityServices.h"

namespace qc::ui {

class CWindowDpiService : public IDpiService {
public:
    int GetDpiX() const override;
    int GetDpiY() const override;
};

} // namespace qc::ui
