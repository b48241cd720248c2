#include "platform/workbook/Workbook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/compound_file/CompoundFile.h"

namespace qc::workbook {

namespace {

// ---- record ids ----
enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kLabelSst = 0x00FD,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
};
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::uint32_t kCreateFileMode =
    cfb::STGM_CREATE | cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kCreateMode = cfb::STGM_READWRITE | cfb::STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kReadMode = cfb::STGM_READ | cfb::STGM_SHARE_EXCLUSIVE;

// ---- UTF-8 and UTF-16 ----
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = std::uint8_t(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6 && i + 1 < s.size())
            cp = (c & 0x1F) << 6 | (std::uint8_t(s[i + 1]) & 0x3F), n = 2;
        else if ((c >> 4) == 14 && i + 2 < s.size())
            cp = (c & 0x0F) << 12 | (std::uint8_t(s[i + 1]) & 0x3F) << 6 |
                 (std::uint8_t(s[i + 2]) & 0x3F),
            n = 3;
        else if ((c >> 3) == 30 && i + 3 < s.size())
            cp = (c & 0x07) << 18 | (std::uint8_t(s[i + 1]) & 0x3F) << 12 |
                 (std::uint8_t(s[i + 2]) & 0x3F) << 6 | (std::uint8_t(s[i + 3]) & 0x3F),
            n = 4;
        i += n;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

// ---- writing ----
class Records {
public:
    void Begin(std::uint16_t id) {
        m_start = m_bytes.size();
        U16(id);
        U16(0);
    }
    void End() {
        const std::size_t length = m_bytes.size() - m_start - 4;
        m_bytes[m_start + 2] = std::uint8_t(length & 0xFF);
        m_bytes[m_start + 3] = std::uint8_t(length >> 8);
    }
    void U8(std::uint32_t v) { m_bytes.push_back(std::uint8_t(v)); }
    void U16(std::uint32_t v) {
        U8(v & 0xFF);
        U8(v >> 8 & 0xFF);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void F64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        U32(std::uint32_t(bits));
        U32(std::uint32_t(bits >> 32));
    }
    // Characters after their flags byte: 8-bit when every unit fits, else UTF-16LE.
    void Chars(const std::u16string& s) {
        const bool wide = std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
        U8(wide ? 1 : 0);
        for (char16_t c : s)
            wide ? U16(c) : U8(c);
    }
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    std::size_t Size() const { return m_bytes.size(); }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_start = 0;
};

void WriteBof(Records& r, std::uint16_t kind) {
    r.Begin(kBof);
    r.U16(0x0600);
    r.U16(kind);
    r.U16(0x0DBB);
    r.U16(0x07CC);
    r.U32(0);
    r.U32(0x06);
    r.End();
}

void WriteFont(Records& r, std::uint16_t weight) {
    r.Begin(kFont);
    r.U16(200);                        // height in twips
    r.U16(weight >= 700 ? 0x0001 : 0); // bold bit (older readers)
    r.U16(0x7FFF);                     // automatic colour
    r.U16(weight);
    r.U16(0); // no super/subscript
    r.U8(0);  // no underline
    r.U8(0);  // family
    r.U8(0);  // character set
    r.U8(0);
    const std::u16string name = u"Arial";
    r.U8(std::uint32_t(name.size()));
    r.Chars(name);
    r.End();
}

void WriteXf(Records& r, std::uint16_t font, bool style) {
    r.Begin(kXf);
    r.U16(font);
    r.U16(0);                       // format: General
    r.U16(style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    r.U8(0x20);                     // bottom aligned
    r.U8(0);
    r.U8(0);
    r.U8(style ? 0xF4 : 0x00);
    r.U32(0);
    r.U32(0);
    r.U16(0x20C0); // pattern colours: automatic
    r.End();
}

constexpr std::uint16_t kPlainXf = 15, kBoldXf = 16, kBoldFont = 5;

} // namespace

// ---- the sheet ----
void Worksheet::Set(int row, int column, Cell cell) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    if (std::size_t(row) >= m_Rows.size())
        m_Rows.resize(std::size_t(row) + 1);
    auto& cells = m_Rows[std::size_t(row)];
    if (std::size_t(column) >= cells.size())
        cells.resize(std::size_t(column) + 1);
    cells[std::size_t(column)] = std::move(cell);
}

void Worksheet::SetNumber(int row, int column, double value) {
    Set(row, column, Cell{Cell::Kind::Number, value, {}});
}

void Worksheet::SetText(int row, int column, const std::string& utf8) {
    Set(row, column, Cell{Cell::Kind::Text, 0, utf8});
}

const Cell* Worksheet::At(int row, int column) const {
    if (row < 0 || column < 0 || std::size_t(row) >= m_Rows.size())
        return nullptr;
    const auto& cells = m_Rows[std::size_t(row)];
    if (std::size_t(column) >= cells.size() || cells[std::size_t(column)].kind == Cell::Kind::Empty)
        return nullptr;
    return &cells[std::size_t(column)];
}

std::vector<std::uint8_t> WriteWorkbookStream(const Worksheet& sheet, bool boldHeader) {
    Records r;
    WriteBof(r, 0x0005);
    r.Begin(kCodepage);
    r.U16(1200);
    r.End();
    for (int i = 0; i < 4; ++i)
        WriteFont(r, 400);
    WriteFont(r, 700); // index 5: index 4 does not exist in the format
    for (int i = 0; i < 15; ++i)
        WriteXf(r, 0, true);
    WriteXf(r, 0, false);
    WriteXf(r, kBoldFont, false);
    r.Begin(kStyle);
    r.U16(0x8000); // built-in style of XF 0: Normal
    r.U8(0);
    r.U8(0xFF);
    r.End();
    r.Begin(kBoundSheet);
    const std::size_t offsetAt = r.Size();
    r.U32(0); // patched below
    r.U16(0);
    const std::u16string name = u"Sheet1";
    r.U8(std::uint32_t(name.size()));
    r.Chars(name);
    r.End();
    r.Begin(kEof);
    r.End();

    r.PatchU32(offsetAt, std::uint32_t(r.Size()));
    WriteBof(r, 0x0010);
    std::size_t columns = 0;
    for (const auto& row : sheet.Rows())
        columns = std::max(columns, row.size());
    r.Begin(kDimensions);
    r.U32(0);
    r.U32(std::uint32_t(sheet.RowCount()));
    r.U16(0);
    r.U16(std::uint32_t(columns));
    r.U16(0);
    r.End();
    for (int row = 0; row < sheet.RowCount(); ++row) {
        const std::uint16_t xf = boldHeader && row == 0 ? kBoldXf : kPlainXf;
        const auto& cells = sheet.Rows()[std::size_t(row)];
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const Cell& c = cells[column];
            if (c.kind == Cell::Kind::Number || c.kind == Cell::Kind::Bool) {
                r.Begin(kNumber);
                r.U16(std::uint32_t(row));
                r.U16(std::uint32_t(column));
                r.U16(xf);
                r.F64(c.number);
                r.End();
            } else if (c.kind == Cell::Kind::Text) {
                std::u16string text = Utf16(c.text);
                if (text.size() > kMaxCellText)
                    text.resize(kMaxCellText);
                r.Begin(kLabel);
                r.U16(std::uint32_t(row));
                r.U16(std::uint32_t(column));
                r.U16(xf);
                r.U16(std::uint32_t(text.size()));
                r.Chars(text);
                r.End();
            }
        }
    }
    r.Begin(kEof);
    r.End();
    return r.Take();
}

bool WriteWorkbookFile(const std::string& path, const Worksheet& sheet, bool boldHeader) {
    const std::vector<std::uint8_t> bytes = WriteWorkbookStream(sheet, boldHeader);
    cfb::IStoragePtr storage;
    if (cfb::StgCreateStorageEx(path, kCreateFileMode, cfb::STGFMT_STORAGE, nullptr, &storage) !=
            S_OK ||
        !storage)
        return false;
    IStreamPtr stream;
    if (storage->CreateStream("Workbook", kCreateMode, &stream) != S_OK || !stream)
        return false;
    ULONG written = 0;
    if (stream->Write(bytes.data(), ULONG(bytes.size()), &written) != S_OK ||
        written != bytes.size())
        return false;
    stream.reset();
    if (storage->Commit(cfb::STGC_DEFAULT) != S_OK)
        return false;
    storage.reset();
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// ---- reading ----
namespace {

struct Record {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> data;
};

class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> s, std::size_t at = 0) : m_s(s), m_at(at) {}
    // The next record; false at the end or on a record that does not fit.
    bool Next(Record& r) {
        if (m_at + 4 > m_s.size())
            return false;
        r.id = std::uint16_t(m_s[m_at] | m_s[m_at + 1] << 8);
        const std::size_t length = std::size_t(m_s[m_at + 2] | m_s[m_at + 3] << 8);
        if (length > kMaxRecordData || m_at + 4 + length > m_s.size()) {
            m_damaged = true;
            return false;
        }
        r.data = m_s.subspan(m_at + 4, length);
        m_at += 4 + length;
        return true;
    }
    // The id of the next record (0 at the end).
    std::uint16_t PeekId() const {
        return m_at + 2 <= m_s.size() ? std::uint16_t(m_s[m_at] | m_s[m_at + 1] << 8) : 0;
    }
    bool Damaged() const { return m_damaged; }

private:
    std::span<const std::uint8_t> m_s;
    std::size_t m_at;
    bool m_damaged = false;
};

std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint16_t(d[at] | d[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t(U16(d, at)) | std::uint32_t(U16(d, at + 2)) << 16;
}
double F64(std::span<const std::uint8_t> d, std::size_t at) {
    const std::uint64_t bits = std::uint64_t(U32(d, at)) | std::uint64_t(U32(d, at + 4)) << 32;
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}
double Rk(std::uint32_t rk) {
    double v = 0;
    if (rk & 2) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// The SST record and its CONTINUE records read as one string table. A string's characters may go
// on in the next piece, which starts with a new flags byte.
class SstReader {
public:
    explicit SstReader(std::vector<std::span<const std::uint8_t>> pieces)
        : m_pieces(std::move(pieces)) {}
    bool Read(std::vector<std::string>& out) {
        std::uint32_t total = 0, unique = 0;
        if (!Bytes(8))
            return false;
        total = U32(Cur(), m_at);
        unique = U32(Cur(), m_at + 4);
        (void)total;
        m_at += 8;
        for (std::uint32_t i = 0; i < unique; ++i) {
            std::string s;
            if (!String(s))
                return true; // fewer strings than counted: those read stand
            out.push_back(std::move(s));
        }
        return true;
    }

private:
    std::span<const std::uint8_t> Cur() const { return m_pieces[m_piece]; }
    // n bytes present at the position, moving to the next piece at a piece's end.
    bool Bytes(std::size_t n) {
        while (m_piece < m_pieces.size() && m_at == Cur().size()) {
            ++m_piece;
            m_at = 0;
        }
        return m_piece < m_pieces.size() && m_at + n <= Cur().size();
    }
    bool Skip(std::size_t n) {
        while (n > 0) {
            if (!Bytes(1))
                return false;
            const std::size_t here = std::min(n, Cur().size() - m_at);
            m_at += here;
            n -= here;
        }
        return true;
    }
    bool String(std::string& out) {
        if (!Bytes(3))
            return false;
        const std::size_t count = U16(Cur(), m_at);
        std::uint8_t flags = Cur()[m_at + 2];
        m_at += 3;
        std::size_t runs = 0, ext = 0;
        if (flags & 0x08) {
            if (!Bytes(2))
                return false;
            runs = U16(Cur(), m_at);
            m_at += 2;
        }
        if (flags & 0x04) {
            if (!Bytes(4))
                return false;
            ext = U32(Cur(), m_at);
            m_at += 4;
        }
        std::u16string text;
        std::size_t left = count;
        while (left > 0) {
            if (m_at == Cur().size()) { // the characters go on in the next piece
                ++m_piece;
                m_at = 0;
                if (m_piece >= m_pieces.size() || Cur().empty())
                    return false;
                flags = Cur()[m_at++];
            }
            const std::size_t width = (flags & 1) ? 2 : 1;
            const std::size_t here = std::min(left, (Cur().size() - m_at) / width);
            if (here == 0)
                return false;
            for (std::size_t i = 0; i < here; ++i)
                text.push_back(width == 2 ? char16_t(U16(Cur(), m_at + 2 * i))
                                          : char16_t(Cur()[m_at + i]));
            m_at += here * width;
            left -= here;
        }
        out = Utf8(text);
        return Skip(4 * runs) && Skip(ext);
    }

    std::vector<std::span<const std::uint8_t>> m_pieces;
    std::size_t m_piece = 0, m_at = 0;
};

// A LABEL's text: count, flags, characters.
bool LabelText(std::span<const std::uint8_t> d, std::size_t at, std::string& out) {
    if (at + 3 > d.size())
        return false;
    const std::size_t count = U16(d, at);
    const bool wide = d[at + 2] & 1;
    at += 3;
    if (at + count * (wide ? 2 : 1) > d.size())
        return false;
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i)
        text.push_back(wide ? char16_t(U16(d, at + 2 * i)) : char16_t(d[at + i]));
    out = Utf8(text);
    return true;
}

} // namespace

ReadStatus ReadWorkbookStream(std::span<const std::uint8_t> stream, Worksheet& sheet) {
    sheet = Worksheet();
    RecordReader globals(stream);
    Record r;
    if (!globals.Next(r) || r.id != kBof || r.data.size() < 4 || U16(r.data, 0) != 0x0600 ||
        U16(r.data, 2) != 0x0005)
        return ReadStatus::kNotWorkbook;
    std::vector<std::string> strings;
    std::int64_t sheetAt = -1;
    bool ended = false;
    while (globals.Next(r)) {
        if (r.id == kEof) {
            ended = true;
            break;
        }
        if (r.id == kBoundSheet && r.data.size() >= 6 && sheetAt < 0 &&
            (r.data[5] & 0x0F) == 0) // the first worksheet
            sheetAt = U32(r.data, 0);
        if (r.id == kSst) {
            std::vector<std::span<const std::uint8_t>> pieces{r.data};
            Record c;
            while (globals.PeekId() == kContinue && globals.Next(c))
                pieces.push_back(c.data);
            if (!SstReader(std::move(pieces)).Read(strings))
                return ReadStatus::kDamaged;
        }
    }
    if (!ended || globals.Damaged())
        return ReadStatus::kDamaged;
    if (sheetAt < 0 || std::size_t(sheetAt) >= stream.size())
        return ReadStatus::kNoWorksheet;

    RecordReader cells(stream, std::size_t(sheetAt));
    if (!cells.Next(r) || r.id != kBof || r.data.size() < 4 || U16(r.data, 2) != 0x0010)
        return ReadStatus::kDamaged;
    const auto place = [&](std::span<const std::uint8_t> d, Cell cell) {
        sheet.Set(U16(d, 0), U16(d, 2), std::move(cell));
    };
    while (cells.Next(r)) {
        const auto d = r.data;
        switch (r.id) {
        case kEof:
            return ReadStatus::kOk;
        case kNumber:
            if (d.size() >= 14)
                place(d, Cell{Cell::Kind::Number, F64(d, 6), {}});
            break;
        case kRk:
            if (d.size() >= 10)
                place(d, Cell{Cell::Kind::Number, Rk(U32(d, 6)), {}});
            break;
        case kMulRk:
            if (d.size() >= 6) {
                const int row = U16(d, 0), first = U16(d, 2);
                const std::size_t n = (d.size() - 6) / 6;
                for (std::size_t i = 0; i < n; ++i)
                    sheet.Set(row, first + int(i),
                              Cell{Cell::Kind::Number, Rk(U32(d, 4 + 6 * i + 2)), {}});
            }
            break;
        case kLabelSst:
            if (d.size() >= 10) {
                const std::uint32_t index = U32(d, 6);
                if (index < strings.size())
                    place(d, Cell{Cell::Kind::Text, 0, strings[index]});
            }
            break;
        case kLabel: {
            std::string text;
            if (d.size() >= 6 && LabelText(d, 6, text))
                place(d, Cell{Cell::Kind::Text, 0, std::move(text)});
            break;
        }
        case kBoolErr:
            if (d.size() >= 8)
                place(d, d[7] ? Cell{Cell::Kind::Error, 0, {}}
                              : Cell{Cell::Kind::Bool, double(d[6] != 0), {}});
            break;
        case kFormula:
            // A cached number unless bytes 6..7 of the result mark another kind.
            if (d.size() >= 20 && !(d[12] == 0xFF && d[13] == 0xFF))
                place(d, Cell{Cell::Kind::Number, F64(d, 6), {}});
            break;
        default:
            break;
        }
    }
    return cells.Damaged() ? ReadStatus::kDamaged : ReadStatus::kOk;
}

ReadStatus ReadWorkbookFile(const std::string& path, Worksheet& sheet, std::string* message) {
    sheet = Worksheet();
    std::uint64_t fileSize = 0;
    if (auto checked = qc::fsutil::CheckRegularFile(path, kWorkbookFileCap, &fileSize); !checked) {
        if (message)
            *message = checked.message;
        return ReadStatus::kCannotOpen;
    }
    cfb::IStoragePtr storage;
    if (cfb::StgOpenStorageEx(path, kReadMode, 0, nullptr, &storage) != S_OK || !storage)
        return ReadStatus::kNotWorkbook;
    IStreamPtr stream;
    if (storage->OpenStream("Workbook", kReadMode, &stream) != S_OK || !stream) {
        if (storage->OpenStream("Book", kReadMode, &stream) != S_OK || !stream)
            return ReadStatus::kNotWorkbook;
    }
    STATSTG stat{};
    // A stream cannot hold more than the file: a larger size is a damaged directory entry.
    if (stream->Stat(&stat, 1) != S_OK || stat.cbSize > fileSize)
        return ReadStatus::kDamaged;
    std::vector<std::uint8_t> bytes(std::size_t(stat.cbSize));
    ULONG read = 0;
    if (!bytes.empty() &&
        (stream->Read(bytes.data(), ULONG(bytes.size()), &read) != S_OK || read != bytes.size()))
        return ReadStatus::kDamaged;
    return ReadWorkbookStream(bytes, sheet);
}

} // namespace qc::workbook
