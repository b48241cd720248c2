#include "ui/burner/BurnerRecords.h"

#include <cstring>

#include "platform/window/core/PropExchange.h"

namespace qc::ui::burner {

namespace {

// A 64-bit value as eight little-endian bytes.
void ExchangeUint64(wk::PropExchange* px, const std::string& name, std::uint64_t& value) {
    std::string bytes;
    if (!px->IsLoading())
        for (int i = 0; i < 8; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    px->ExchangeBytes(name, bytes);
    if (px->IsLoading()) {
        value = 0;
        if (bytes.size() == 8)
            for (int i = 0; i < 8; ++i)
                value |= std::uint64_t(static_cast<unsigned char>(bytes[std::size_t(i)]))
                         << (8 * i);
    }
}

} // namespace

WK_IMPLEMENT_REPORT_DYNCREATE(CReportRecordItemUint64)
WK_IMPLEMENT_REPORT_DYNCREATE(CBurnReportRecord)

int CReportRecordItemUint64::Compare(const wk::ReportColumn*, const wk::ReportItem* other) const {
    const auto* o = dynamic_cast<const CReportRecordItemUint64*>(other);
    if (!o)
        return 0;
    return m_Value > o->m_Value ? 1 : m_Value < o->m_Value ? -1 : 0;
}

void CReportRecordItemUint64::DoPropExchange(wk::PropExchange* px) {
    wk::ReportItemText::DoPropExchange(px);
    ExchangeUint64(px, "ullValue", m_Value);
}

void CBurnReportRecord::DoPropExchange(wk::PropExchange* px) {
    // The node is written as its address; a loaded row (dragged data, from anywhere) never
    // turns those bytes back into a pointer and holds no node.
    std::uint64_t file = reinterpret_cast<std::uintptr_t>(m_pFile);
    ExchangeUint64(px, "BurnerFile", file);
    if (px->IsLoading())
        m_pFile = nullptr;
    wk::ReportRecord::DoPropExchange(px);
}

} // namespace qc::ui::burner
