// Fuzz target: the records of a "Workbook" stream from outside are read into the first worksheet,
// which is written again and read back.
#include <cstdint>
#include <span>

#include "platform/workbook/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qc::workbook::Worksheet sheet;
    if (qc::workbook::ReadWorkbookStream(std::span(data, size), sheet) !=
        qc::workbook::ReadStatus::kOk)
        return 0;
    const auto again = qc::workbook::WriteWorkbookStream(sheet, true);
    qc::workbook::Worksheet back;
    (void)qc::workbook::ReadWorkbookStream(again, back);
    return 0;
}
