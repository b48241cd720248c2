#pragma once
// The rows of the burner's file list: a record holding its compilation node, and the Size and
// Modified cells, which show a text and sort by a 64-bit value.

#include <cstdint>
#include <string>

#include "platform/window/core/ReportRecord.h"

namespace qc::ui::burner {

struct BurnerFile;

// A text cell with a 64-bit value by which its column sorts (unsigned: 2^63 and above are the
// largest); against a cell of another kind it compares equal.
class CReportRecordItemUint64 : public wk::ReportItemText {
    WK_DECLARE_REPORT_DYNCREATE(CReportRecordItemUint64)
public:
    CReportRecordItemUint64() = default;
    CReportRecordItemUint64(const std::string& text, std::uint64_t value)
        : wk::ReportItemText(text), m_Value(value) {}
    std::uint64_t GetUint64() const { return m_Value; }
    void SetUint64(std::uint64_t value) { m_Value = value; }
    int Compare(const wk::ReportColumn* column, const wk::ReportItem* other) const override;
    // The cell's own values, then "ullValue".
    void DoPropExchange(wk::PropExchange* px) override;

private:
    std::uint64_t m_Value = 0;
};

// A row of the list: the node it shows (exchanged as "BurnerFile") and the cells Name, Size,
// Modified and Source.
class CBurnReportRecord : public wk::ReportRecord {
    WK_DECLARE_REPORT_DYNCREATE(CBurnReportRecord)
public:
    CBurnReportRecord() = default;
    explicit CBurnReportRecord(BurnerFile* file) : m_pFile(file) {}
    BurnerFile* GetFile() const { return m_pFile; }
    void DoPropExchange(wk::PropExchange* px) override;

private:
    BurnerFile* m_pFile = nullptr;
};

} // namespace qc::ui::burner
