#pragma once
// What a grid row that hosts a page tells those who describe the grid (the automation dump).

namespace qc::ui {

class IGridPageRowInfo {
public:
    virtual int GetPageTemplate() const = 0;
    virtual int GetPageMode() const = 0;
    virtual int GetPageWindowHeight() const = 0;

protected:
    ~IGridPageRowInfo() = default;
};

} // namespace qc::ui
