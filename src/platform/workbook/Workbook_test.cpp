// Workbooks written and read back, records of the kinds other writers use built by hand, and
// damaged streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "platform/compound_file/CompoundFile.h"
#include "platform/workbook/Workbook.h"

namespace qc::workbook {
namespace {

// A stream built record by record.
struct Stream {
    // The records one after another, each as id, data length and data.
    std::vector<std::uint8_t> bytes;
    // Appends one record: a 16-bit id, a 16-bit data length, then the data. The length is cut to
    // 16 bits, so data must stay below 65536 bytes. Returning the stream lets calls be chained.
    Stream& Rec(std::uint16_t id, std::vector<std::uint8_t> data) {
        Put16(bytes, id);
        Put16(bytes, std::uint16_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // Low byte first, as BIFF stores numbers; bits above the 16th are dropped.
    static void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
        v.push_back(std::uint8_t(x));
        v.push_back(std::uint8_t(x >> 8));
    }
    // Low half first: 0x00010002 becomes 02 00 01 00.
    static void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
        Put16(v, x & 0xFFFF);
        Put16(v, x >> 16);
    }
    // The six bytes that start a single-cell record, namely row, column and the XF index 15,
    // followed by the part that differs by record kind.
    static std::vector<std::uint8_t> Cell(int row, int col, std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> v;
        Put16(v, std::uint32_t(row));
        Put16(v, std::uint32_t(col));
        Put16(v, 15);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    }
    // The eight bytes of the IEEE number, lowest first. The bits are copied with memcpy because
    // reading a double through an integer pointer is undefined.
    static std::vector<std::uint8_t> Double(double d) {
        std::uint64_t b;
        std::memcpy(&b, &d, 8);
        std::vector<std::uint8_t> v;
        Put32(v, std::uint32_t(b));
        Put32(v, std::uint32_t(b >> 32));
        return v;
    }
    // The BOF data of BIFF8: version 0x0600, then the kind of substream (5 for the globals, 0x10
    // for a worksheet), padded with zeros to 16 bytes.
    static std::vector<std::uint8_t> Bof(std::uint16_t kind) {
        std::vector<std::uint8_t> v;
        Put16(v, 0x0600);
        Put16(v, kind);
        v.resize(16, 0);
        return v;
    }
    // Globals with an SST made of these pieces, then the sheet records.
    static Stream
    Book(const std::vector<std::vector<std::uint8_t>>& sst,
         const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& cells) {
        Stream s;
        s.Rec(0x0809, Bof(5));
        // The BOUNDSHEET data: four bytes for the sheet's offset, still zero, two bytes of state
        // and type, then the name as length 1, a flag byte for 8-bit characters and 'S'.
        std::vector<std::uint8_t> sheet = {0, 0, 0, 0, 0, 0, 1, 0, 'S'};
        s.Rec(0x0085, sheet);
        // Where the offset field lies in the stream: 20 bytes of BOF record and 4 of header put it
        // at byte 24.
        const std::size_t patch = s.bytes.size() - sheet.size();
        // The first piece is the SST record and later ones are CONTINUE records; an empty list
        // writes no string table.
        for (std::size_t i = 0; i < sst.size(); ++i)
            s.Rec(i == 0 ? 0x00FC : 0x003C, sst[i]);
        s.Rec(0x000A, {});
        // The offset counts from the start of the stream to the sheet's BOF. It is known only once
        // the globals are complete, so the field is filled in afterwards, low byte first.
        const auto at = std::uint32_t(s.bytes.size());
        for (int i = 0; i < 4; ++i)
            s.bytes[patch + std::size_t(i)] = std::uint8_t(at >> (8 * i));
        s.Rec(0x0809, Bof(0x10));
        for (const auto& [id, data] : cells)
            s.Rec(id, data);
        s.Rec(0x000A, {});
        return s;
    }
};

// Joins the parts in order into one data block.
std::vector<std::uint8_t> Cat(std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> v;
    for (auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST(Workbook, WrittenSheetReadsBack) {
    Worksheet sheet;
    sheet.SetText(0, 0, "Argument");
    sheet.SetText(0, 9, "Default color");
    sheet.SetNumber(1, 0, 12.5);
    sheet.SetNumber(1, 1, -0.01);
    sheet.SetText(1, 9, "0x002a67ab");
    sheet.SetText(2, 6, "Grüße \xF0\x9F\x93\x88"); // beyond 8 bits and beyond 16
    sheet.SetText(3, 7, std::string(300, 'x'));
    sheet.SetNumber(70000, 0, 1); // outside the format: dropped
    const std::string path = (qc::test::TestRoot() / "w.xls").string();
    ASSERT_TRUE(WriteWorkbookFile(path, sheet, true));
    Worksheet back;
    std::string message;
    ASSERT_EQ(ReadWorkbookFile(path, back, &message), ReadStatus::kOk) << message;
    // The last kept cell is in row 3, so the dropped cell in row 70000 did not make the sheet
    // grow.
    EXPECT_EQ(back.RowCount(), 4);
    EXPECT_EQ(back.At(0, 0)->text, "Argument");
    EXPECT_EQ(back.At(0, 9)->text, "Default color");
    EXPECT_DOUBLE_EQ(back.At(1, 0)->number, 12.5);
    EXPECT_DOUBLE_EQ(back.At(1, 1)->number, -0.01);
    EXPECT_EQ(back.At(1, 9)->text, "0x002a67ab");
    // The last character lies outside 16 bits: it is stored as the pair D83D DCC8 and must be
    // joined again into one UTF-8 sequence of four bytes.
    EXPECT_EQ(back.At(2, 6)->text, "Grüße \xF0\x9F\x93\x88");
    // 300 characters were set and 255 come back.
    EXPECT_EQ(back.At(3, 7)->text.size(), kMaxCellText);
    // Column 5 lies between the filled columns 1 and 9. A gap gives null, not a cell of kind
    // Empty.
    EXPECT_EQ(back.At(1, 5), nullptr);
    // A compound file with the stream the format names.
    cfb::IStoragePtr root;
    ASSERT_EQ(
        cfb::StgOpenStorageEx(path, cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE, 0, nullptr, &root),
        S_OK);
    IStreamPtr stream;
    EXPECT_EQ(root->OpenStream("Workbook", cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE, &stream),
              S_OK);
}

TEST(Workbook, RecordsOfOtherWriters) {
    using S = Stream;
    std::vector<std::uint8_t> rkInt, rkCent, mulrk, sst1, sst2, formula, formulaText;
    // In an RK number the two low bits are flags, 2 for an integer and 1 for a value to be divided
    // by 100, and the rest is the value. Here 3 << 2 | 2 is 14.
    S::Put32(rkInt, 3u << 2 | 2);                   // integer 3
    S::Put32(rkCent, std::uint32_t(1250) << 2 | 3); // 1250 / 100
    // MULRK row 4, columns 0..2: 1, 2, 3, last column 2.
    S::Put16(mulrk, 4);
    S::Put16(mulrk, 0);
    // Each entry is an XF index and an RK number, six bytes. The record stores no count, so a
    // reader derives it from the record's length or from the first and last column.
    for (std::uint32_t v : {1u, 2u, 3u}) {
        S::Put16(mulrk, 15);
        S::Put32(mulrk, v << 2 | 2);
    }
    S::Put16(mulrk, 2);
    // SST: 3 strings, the third ("0x00ff") split across a CONTINUE with a 16-bit second half.
    S::Put32(sst1, 3);
    // The table starts with two counts, the uses of strings in the workbook and the distinct
    // strings that follow.
    S::Put32(sst1, 3);
    // A string is a 16-bit character count, a flag byte (0 for 8-bit characters) and the
    // characters.
    for (const char* t : {"Argument", "Value 1"}) {
        S::Put16(sst1, std::uint32_t(std::strlen(t)));
        sst1.push_back(0);
        sst1.insert(sst1.end(), t, t + std::strlen(t));
    }
    // Six characters are announced but this piece ends after three, so the reader has to go on in
    // the next one.
    S::Put16(sst1, 6);
    sst1.push_back(0);
    sst1.insert(sst1.end(), {'0', 'x', '0'});
    // When characters are split, the next piece opens with a flag byte of its own. Here 1 switches
    // to two bytes a character for the remaining "0ff".
    sst2 = {1, '0', 0, 'f', 0, 'f', 0};
    // The cached result comes first; the eight zero bytes after it cover the option flags, a
    // reserved field and the expression length.
    formula = Cat({S::Double(7.25), std::vector<std::uint8_t>(8, 0)});
    // FF FF in the last two bytes of the cached result marks it as no number, and the first byte 0
    // says the result is a text.
    formulaText = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    formulaText.resize(14, 0);
    auto sstIndex = [](std::uint32_t i) {
        std::vector<std::uint8_t> v;
        S::Put32(v, i);
        return v;
    };
    // The cells deliberately cover one record kind after another, and the MULRK of row 4 comes
    // before rows 2 and 3, so the reader cannot count on ascending rows. In the 0x0205 records the
    // second byte tells an error (1) from a boolean (0).
    const S book =
        S::Book({sst1, sst2}, {
                                  {0x00FD, S::Cell(0, 0, sstIndex(0))},
                                  {0x00FD, S::Cell(0, 1, sstIndex(1))},
                                  {0x00FD, S::Cell(1, 9, sstIndex(2))},
                                  {0x00FD, S::Cell(1, 8, sstIndex(99))}, // no such string: empty
                                  {0x027E, S::Cell(1, 0, rkCent)},
                                  {0x027E, S::Cell(1, 1, rkInt)},
                                  {0x00BD, mulrk},
                                  {0x0203, S::Cell(2, 0, S::Double(-4.5))},
                                  {0x0205, S::Cell(2, 5, {1, 0})},
                                  {0x0205, S::Cell(2, 6, {7, 1})}, // an error
                                  {0x0006, S::Cell(3, 0, formula)},
                                  {0x0006, S::Cell(3, 1, formulaText)},
                                  {0x0204, S::Cell(3, 8, {1, 0, 0, '3'})},
                              });
    Worksheet sheet;
    ASSERT_EQ(ReadWorkbookStream(book.bytes, sheet), ReadStatus::kOk);
    EXPECT_EQ(sheet.At(0, 0)->text, "Argument");
    EXPECT_EQ(sheet.At(0, 1)->text, "Value 1");
    EXPECT_EQ(sheet.At(1, 9)->text, "0x00ff");
    EXPECT_EQ(sheet.At(1, 8), nullptr);
    EXPECT_DOUBLE_EQ(sheet.At(1, 0)->number, 12.5);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1)->number, 3);
    // The third MULRK entry: first column 0 plus 2.
    EXPECT_DOUBLE_EQ(sheet.At(4, 2)->number, 3);
    EXPECT_DOUBLE_EQ(sheet.At(2, 0)->number, -4.5);
    EXPECT_EQ(sheet.At(2, 5)->kind, Cell::Kind::Bool);
    EXPECT_EQ(sheet.At(2, 6)->kind, Cell::Kind::Error);
    EXPECT_DOUBLE_EQ(sheet.At(3, 0)->number, 7.25);
    // A formula whose cached result is a text sets no cell.
    EXPECT_EQ(sheet.At(3, 1), nullptr);
    // A digit in a LABEL record stays text.
    EXPECT_EQ(sheet.At(3, 8)->text, "3");

    // Rich-text runs and the extended block are skipped, also when they start a new piece.
    std::vector<std::uint8_t> rich1, rich2;
    S::Put32(rich1, 2);
    S::Put32(rich1, 2);
    S::Put16(rich1, 2);
    // 0x08 announces formatting runs and 0x04 the extended block; bit 0 is clear, so the
    // characters take 8 bits.
    rich1.push_back(0x0C); // runs and extended block
    S::Put16(rich1, 1);    // one run
    S::Put32(rich1, 3);    // three bytes of extension
    // The two characters, then the single run of four bytes: first character 1, font 2.
    rich1.insert(rich1.end(), {'a', 'b', 1, 0, 2, 0});
    rich2 = {9, 9, 9}; // the extension, in the next piece
    // The second string follows the three skipped bytes directly. No flag byte opens this piece,
    // since one is repeated only where characters are split, so a reader expecting it would lose
    // its place.
    S::Put16(rich2, 1);
    rich2.insert(rich2.end(), {0, 'z'});
    const S runs = S::Book({rich1, rich2}, {{0x00FD, S::Cell(0, 0, sstIndex(0))},
                                            {0x00FD, S::Cell(0, 1, sstIndex(1))}});
    ASSERT_EQ(ReadWorkbookStream(runs.bytes, sheet), ReadStatus::kOk);
    EXPECT_EQ(sheet.At(0, 0)->text, "ab");
    EXPECT_EQ(sheet.At(0, 1)->text, "z");
}

TEST(Workbook, DamagedStreamsAreRefused) {
    using S = Stream;
    std::vector<std::uint8_t> hugeCount;
    S::Put32(hugeCount, 0xFFFFFFFF);
    S::Put32(hugeCount, 0xFFFFFFFF); // more strings than bytes
    std::vector<std::uint8_t> longString;
    S::Put32(longString, 1);
    S::Put32(longString, 1);
    S::Put16(longString, 60000); // characters the record does not hold
    longString.push_back(1);
    const S counted = S::Book({hugeCount}, {});
    Worksheet sheet;
    // A string table that claims more than it holds does not fail the read: with no cell using it,
    // the status is still kOk. The same goes for the string of 60000 characters below.
    EXPECT_EQ(ReadWorkbookStream(counted.bytes, sheet), ReadStatus::kOk);
    EXPECT_EQ(ReadWorkbookStream(S::Book({longString}, {}).bytes, sheet), ReadStatus::kOk);
    // (stream) -> status
    S overlong;
    overlong.Rec(0x0809, S::Bof(5));
    // The header's length is 0x2030, and BIFF8 allows at most 8224 bytes of data in a record. The
    // bytes are really added on the next line, so the refusal comes from the length and not from a
    // short stream.
    overlong.bytes.insert(overlong.bytes.end(), {0xFC, 0x00, 0x30, 0x20}); // 8240 bytes claimed
    overlong.bytes.resize(overlong.bytes.size() + 8240, 0);
    // The globals begin but have no EOF record.
    S noEof;
    noEof.Rec(0x0809, S::Bof(5));
    // Complete globals that name no sheet.
    S noSheet;
    noSheet.Rec(0x0809, S::Bof(5)).Rec(0x000A, {});
    S badOffset = S::Book({}, {});
    // Byte 24 is the first of the offset field. The offset 37 (0x25) becomes 255, past the end of
    // a stream of 61 bytes.
    badOffset.bytes[24] = 0xFF; // the sheet's offset high byte
    // The first two are too short for a record header and its data; the third opens with a
    // worksheet BOF where the globals must come first.
    const std::pair<std::vector<std::uint8_t>, ReadStatus> cases[] = {
        {{}, ReadStatus::kNotWorkbook},
        {{1, 2, 3}, ReadStatus::kNotWorkbook},
        {S().Rec(0x0809, S::Bof(0x10)).bytes, ReadStatus::kNotWorkbook},
        {overlong.bytes, ReadStatus::kDamaged},
        {noEof.bytes, ReadStatus::kDamaged},
        {noSheet.bytes, ReadStatus::kNoWorksheet},
        {badOffset.bytes, ReadStatus::kNoWorksheet},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ReadWorkbookStream(cases[i].first, sheet), cases[i].second) << i;
    // Files: missing, not a compound file, past the cap (refused before reading).
    const auto root = qc::test::TestRoot();
    std::string message;
    EXPECT_EQ(ReadWorkbookFile((root / "none.xls").string(), sheet, &message),
              ReadStatus::kCannotOpen);
    std::ofstream((root / "text.xls").string()) << "not a workbook";
    EXPECT_EQ(ReadWorkbookFile((root / "text.xls").string(), sheet, &message),
              ReadStatus::kNotWorkbook);
    const auto big = root / "big.xls";
    std::ofstream(big.string()).close();
    // One byte more than the cap is the smallest size that must be refused.
    std::filesystem::resize_file(big, kWorkbookFileCap.maxBytes + 1); // sparse
    EXPECT_EQ(ReadWorkbookFile(big.string(), sheet, &message), ReadStatus::kCannotOpen);
    // The message carries the label given in kWorkbookFileCap.
    EXPECT_NE(message.find("workbook"), std::string::npos) << message;
    // Rows past the format's last are not made.
    const S far = S::Book({}, {{0x0203, S::Cell(65535, 255, S::Double(1))}});
    ASSERT_EQ(ReadWorkbookStream(far.bytes, sheet), ReadStatus::kOk);
    // Rows count from 0, so 65535 is the last one allowed and the sheet reaches exactly its full
    // height.
    EXPECT_EQ(sheet.RowCount(), kMaxRows);
}

} // namespace
} // namespace qc::workbook
