#pragma once
// Excel 97-2003 workbooks: BIFF8 records in the "Workbook" stream of a compound file.
//
// Written: one worksheet "Sheet1" of number and text cells (BOF, CODEPAGE 1200, the fonts with a
// bold Arial of 200 twips, the XF records, BOUNDSHEET, LABEL and NUMBER cells, EOF); row 0 may
// use the bold font. Read: the first worksheet's NUMBER, RK, MULRK, LABELSST (with the SST and its
// CONTINUE records), LABEL, BOOLERR and FORMULA cells (cached numbers). Everything read is outside
// input: every length and count is checked against the bytes present before anything is made.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win/BoundedFile.h"

namespace qc::workbook {

// Largest workbook file read (refused before reading), and the sheet bounds of the format.
inline constexpr qc::fsutil::FileCap kWorkbookFileCap{std::uint64_t(256) << 20, "workbook"};
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
// Longest text a written cell holds (characters); longer texts are cut.
inline constexpr std::size_t kMaxCellText = 255;

struct Cell {
    enum class Kind { Empty, Number, Text, Bool, Error };
    Kind kind = Kind::Empty;
    double number = 0; // Number; Bool 0 or 1
    std::string text;  // Text, UTF-8
    bool IsNumber() const { return kind == Kind::Number; }
};

class Worksheet {
public:
    // Cells outside the sheet's bounds are ignored.
    void SetNumber(int row, int column, double value);
    void SetText(int row, int column, const std::string& utf8);
    void Set(int row, int column, Cell cell);
    // Null for a cell never set (or outside).
    const Cell* At(int row, int column) const;
    // One more than the last row holding a cell.
    int RowCount() const { return int(m_Rows.size()); }
    const std::vector<std::vector<Cell>>& Rows() const { return m_Rows; }

private:
    std::vector<std::vector<Cell>> m_Rows;
};

enum class ReadStatus { kOk, kCannotOpen, kNotWorkbook, kDamaged, kNoWorksheet };

// The first worksheet of a workbook file.
ReadStatus ReadWorkbookFile(const std::string& path, Worksheet& sheet, std::string* message);
// The first worksheet from the bytes of a "Workbook" stream.
ReadStatus ReadWorkbookStream(std::span<const std::uint8_t> stream, Worksheet& sheet);

// The records of a workbook holding the sheet; with boldHeader row 0 uses the bold font.
std::vector<std::uint8_t> WriteWorkbookStream(const Worksheet& sheet, bool boldHeader);
// Saves the workbook to path (replacing a file there); false when the file cannot be written.
bool WriteWorkbookFile(const std::string& path, const Worksheet& sheet, bool boldHeader);

} // namespace qc::workbook
