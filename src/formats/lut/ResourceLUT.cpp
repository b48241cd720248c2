/*
 * Loads colour lookup tables from files or streams, bakes colour-web adjustments into the 3D ones,
 * exports the result and keeps the settings in a stored property section. Loading parses the table
 * just for its type, size and digests and then drops it; GetTables reads it again when it is
 * needed and bakes the adjustments at that point. A resource caches either a 3D or a 1D table,
 * guarded by a recursive lock, and the cache may be dropped since it can be rebuilt. An empty LUT
 * has no file behind it and starts from a generated identity table.
 */
#include "formats/lut/ResourceLUT.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "base/digest/Hashes.h"
#include "base/lut/CubeFile.h"
#include "base/streams/StreamHelper.h"
#include "base/sysinfo/MemoryStatus.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::formats {

using colorweb::CColorWeb;
using colorweb::CColorWebData;
using colorweb::CColorWebStage;
using colorweb::ColorWebStageMapper;

namespace {

// OpenObject and SaveObject both find the section by this id; with another value, sections already
// stored would be passed over when read.
const FMTID kLutSectionFmtid = *GuidFromString("{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");

// 512 MiB, shared by all LUT resources. It is atomic because ReleaseCachedData reads it under the
// lock of one resource, which does not guard a value common to all.
std::atomic<std::uint64_t> g_LowMemoryThreshold{std::uint64_t(512) << 20};

// The first stage has no number in its keys: LUT_rays, then LUT_rays1, LUT_rays2. Stored data
// depends on this naming.
std::string Suffix(std::size_t stage) {
    return stage == 0 ? "" : std::to_string(stage);
}

// Six values: the stored ones, the missing ones from the defaults.
void SixFrom(std::vector<double>& values, const std::array<double, 6>& defaults) {
    for (std::size_t i = values.size(); i < 6; ++i)
        values.push_back(defaults[i]);
    // The loop has already brought the list to at least six, so this only cuts a longer one.
    values.resize(6);
}

// The scalar keys and the bounds of one stage, with its point and pin counts.
struct StoredStage {
    // Zero counts are the defaults, so a stage stored without them skips its point and pin lists.
    std::int32_t rays = 6, circles = 6, points = 0, pins = 0;
    std::vector<double> bounds, boundsC;
};

// Loading and saving share this list, which keeps keys and defaults the same both ways. The fields
// point into s, so s must outlive them.
std::vector<qc::keyed::Field> StageFields(StoredStage& s, const std::string& sfx) {
    using qc::keyed::Field;
    return {Field("LUT_rays" + sfx, &s.rays, 6),      Field("LUT_circles" + sfx, &s.circles, 6),
            Field("LUT_points" + sfx, &s.points, 0),  Field("LUT_pin" + sfx, &s.pins, 0),
            Field("LUT_hsl_bounds" + sfx, &s.bounds), Field("LUT_hsl_boundsC" + sfx, &s.boundsC)};
}

// The flags leave out the keys of empty lists. The index and the three value lists belong together
// and are therefore read or written as a group.
std::vector<qc::keyed::Field> PointFields(CColorWebStage& stage, const std::string& sfx, bool pins,
                                          bool points) {
    using qc::keyed::Field;
    std::vector<Field> fields;
    if (pins)
        fields.push_back(Field("LUT_pinned" + sfx, &stage.m_PinnedPoints));
    if (points) {
        fields.push_back(Field("LUT_ch_index" + sfx, &stage.m_ChangedPoints));
        fields.push_back(Field("LUT_ch_h" + sfx, &stage.m_ChangedHue));
        fields.push_back(Field("LUT_ch_s" + sfx, &stage.m_ChangedSaturation));
        fields.push_back(Field("LUT_ch_l" + sfx, &stage.m_ChangedLightness));
    }
    return fields;
}

// True just for 0, 1, 0, 1, 0, 1 by exact comparison. A list shorter than six counts as not
// default, and entries past the sixth are ignored.
bool DefaultBounds(const std::vector<double>& b) {
    return b.size() >= 6 && b[0] == 0 && b[1] == 1 && b[2] == 0 && b[3] == 1 && b[4] == 0 &&
           b[5] == 1;
}

std::string TableMD5(const LUT3DContext& t) {
    return LutTableMD5(t);
}

} // namespace

CResourceLUT::CResourceLUT(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceObject(library) {
    m_nObjectType = kResourceLUT;
    m_bObjectInStream = 0;
}

CResourceLUT::~CResourceLUT() = default;

void CResourceLUT::SetLowMemoryThreshold(std::uint64_t bytes) {
    g_LowMemoryThreshold = bytes;
}

// The nodes are not evenly spaced over the whole range: the ends are pinned to 0 and 1, and the
// inner ones are 4/255 apart from 5.5/255 on. Node 1 is about 0.0216 and node 2 about 0.0373.
void CResourceLUT::FillLUTGrid(std::vector<float>& grid) {
    grid.resize(kEmptyLutSize);
    grid[0] = 0.0f;
    for (int k = 1; k < kEmptyLutSize - 1; ++k)
        grid[std::size_t(k)] = float((4.0 * k + 1.5) / 255.0);
    grid[kEmptyLutSize - 1] = 1.0f;
}

// Leaves a table of another size, or one without storage, untouched. Red is the slowest index and
// blue the fastest, an order that the baking and export loops share.
void CResourceLUT::FillEmptyIdentity(LUT3DContext& table) const {
    if (table.size != kEmptyLutSize || !table.table)
        return;
    std::vector<float> grid;
    FillLUTGrid(grid);
    for (int r = 0; r < kEmptyLutSize; ++r)
        for (int g = 0; g < kEmptyLutSize; ++g)
            for (int b = 0; b < kEmptyLutSize; ++b)
                table.table[(r * kEmptyLutSize + g) * kEmptyLutSize + b] = {
                    grid[std::size_t(r)], grid[std::size_t(g)], grid[std::size_t(b)]};
}

// --- loading

bool CResourceLUT::LoadFromFile(const std::string& path) {
    QC_LOG_INFO("Opening LUT file: %s", path.c_str());
    ResetFileData();
    m_strCachedFile = m_strSourceFile = path;
    m_MediaStream.reset();
    CloseFileHandle();
    // Held read-only while the resource is bound to the file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // O_NONBLOCK above keeps the open from waiting on a FIFO that has no writer; such a file, like
    // a directory, is turned away here. The descriptor is not adopted yet, so it must be closed by
    // hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    AdoptFileHandle(fd);
    m_nMediaSize = std::int64_t(st.st_size);
    UpdateVolumeNumber();
    // Must be set before AssignLUT, which takes the extension from it when the file carries a
    // title: "a.cube" titled "Warm" ends up as "Warm.cube".
    m_strFileName = std::filesystem::path(path).filename().string();
    return AssignLUT(true, true);
}

// A null stream still records the name before the call fails. AssignLUT goes by m_strCachedFile,
// so the name serves as a path there, while the memory clone is what ExportLUT can write out.
bool CResourceLUT::LoadFromStream(IStream* stream, const std::string& name) {
    QC_LOG_INFO("Opening LUT stream: %s", name.c_str());
    ResetFileData();
    if (stream) {
        m_nMediaSize = std::int64_t(GetStreamSize(stream));
        m_strSourceFile = name;
    }
    m_strCachedFile = name;
    m_MediaStream.reset();
    if (!stream || CloneStreamToMemory(stream, &m_MediaStream) < 0 || !m_MediaStream)
        return false;
    UpdateVolumeNumber();
    m_strFileName = name;
    return AssignLUT(true, true);
}

// With loadOnly the table is parsed for type, size and digests and then discarded; without it the
// table is kept, and a 3D one goes through BakeColorWeb. Parsing comes before this method takes
// the lock, though GetTables calls it with the lock already held.
bool CResourceLUT::AssignLUT(bool loadOnly, bool applyAdjustments) {
    const bool empty = IsEmptyLUT();
    // Provisional values, which remain if the read fails: type -1 marks a LUT whose kind is not
    // known.
    m_nLUTType = -1;
    m_nLUTSize = empty ? kEmptyLutSize : 128;
    // Computed only once, so rebuilding a dropped table does not hash the file again.
    if (m_strMD5.empty())
        m_strMD5 =
            empty ? std::string(kEmptyLutMD5) : qc::hashes::GetFileMD5(m_strCachedFile, false);
    QC_LOG_INFO("MD5Hash=%s", m_strMD5.c_str());
    auto lut3d = std::make_shared<LUT3DContext>();
    std::shared_ptr<LUT1DContext> lut1d;
    bool ok = false;
    std::string title;
    int type = 0;
    if (empty) {
        // Gives the table its storage only. BakeColorWeb fills in the identity, and a loadOnly
        // call needs no contents because the empty LUT has a fixed digest.
        ok = ResizeLUT3DContext(*lut3d, kEmptyLutSize);
        type = kLutKindCube;
    } else {
        lut1d = std::make_shared<LUT1DContext>(); // zero-filled
        const LutLoadResult read = LoadLutFile(m_strCachedFile, *lut3d, *lut1d);
        ok = read.ok;
        title = read.info.name;
        type = read.info.kind;
        if (!ok)
            QC_LOG_ERROR("%s", read.error.c_str());
    }
    // Both tables are dropped, so a failed reload cannot leave the former contents in use.
    if (!ok) {
        std::lock_guard lock(m_Lock);
        m_3D.reset();
        m_1D.reset();
        return false;
    }
    if (!empty && !title.empty())
        m_strFileName = title + std::filesystem::path(m_strFileName).extension().string();
    m_nLUTType = type;
    m_nLUTSize = std::uint32_t(type == kLutKind1D ? lut1d->size : lut3d->size);
    // Taken here from the table as read. When a 3D table is about to be baked it is left out,
    // because BakeColorWeb sets the digest from the baked entries.
    if (m_strLUTMD5.empty() && (loadOnly || !applyAdjustments)) {
        m_strLUTMD5 = empty                ? std::string(kEmptyLutMD5)
                      : type == kLutKind1D ? LUT1DDataMD5(*lut1d)
                                           : TableMD5(*lut3d);
        QC_LOG_INFO("LUTMD5=%s", m_strLUTMD5.c_str());
    }
    std::lock_guard lock(m_Lock);
    if (loadOnly) {
        m_3D.reset();
        m_1D.reset();
        return true;
    }
    if (type == kLutKind1D) {
        m_1D = std::move(lut1d);
        m_3D.reset();
    } else {
        m_3D = std::move(lut3d);
        m_1D.reset();
        // Takes m_Lock a second time on this thread, which works because the mutex is recursive.
        BakeColorWeb(applyAdjustments);
    }
    return true;
}

// --- baking

void CResourceLUT::BakeColorWeb(bool apply) {
    std::lock_guard lock(m_Lock);
    if (!m_3D)
        return;
    LUT3DContext& table = *m_3D;
    const bool empty = IsEmptyLUT();
    // A table read from a file is already right without adjustments; the empty one has had nothing
    // but its storage set up and still needs the identity.
    if (!apply) {
        if (empty) {
            FillEmptyIdentity(table);
            m_strMD5 = kEmptyLutMD5;
        }
        return;
    }
    // With a single stage the grid values go straight into the mapper, with no need to write the
    // identity first. Several stages need the intermediate table, and so does a LUT from a file;
    // with no stage at all, BakeColorWebStages just leaves the identity.
    if (empty && m_Adjustments.m_Stages.size() == 1) {
        CColorWeb web(m_Adjustments, 0);
        const ColorWebStageMapper mapper = ColorWebStageMapper::Prepare(web, true);
        std::vector<float> grid;
        FillLUTGrid(grid);
        // Must equal kEmptyLutSize, the length of grid. AssignLUT sizes the empty table that way.
        const int n = table.size;
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) {
                    const auto out = mapper.MapRgb(
                        {grid[std::size_t(r)], grid[std::size_t(g)], grid[std::size_t(b)]});
                    table.table[(r * n + g) * n + b] = {out[0], out[1], out[2]};
                }
    } else {
        BakeColorWebStages(table);
    }
    // Describes the table after baking, so it changes along with the adjustments.
    m_strLUTMD5 = TableMD5(table);
}

// Applies this resource's stages to a copy of the other one's table. The copy matters, since
// GetTables hands out the source's cached table itself and baking in place would alter it. A 1D
// source fails, as it yields no 3D table.
bool CResourceLUT::BakeOverSource(CResourceLUT& source) {
    if (&source == this)
        return false;
    auto table = std::make_shared<LUT3DContext>();
    {
        std::shared_ptr<LUT3DContext> from;
        std::shared_ptr<LUT1DContext> unused;
        if (!source.GetTables(from, unused) || !from || from->size < 2 || !from->table)
            return false;
        if (!ResizeLUT3DContext(*table, from->size))
            return false;
        std::copy(from->table, from->table + std::size_t(from->size) * from->size * from->size,
                  table->table);
    }
    // Taken only after GetTables has released the source's lock, so this method does not hold both
    // at once. The new table stays local until it is complete.
    std::lock_guard lock(m_Lock);
    BakeColorWebStages(*table);
    m_strLUTMD5 = TableMD5(*table);
    m_nLUTType = source.m_nLUTType;
    m_nLUTSize = std::uint32_t(table->size);
    m_3D = std::move(table);
    m_1D.reset();
    return true;
}

// Runs the stages in order over the table, each one starting from the entries the previous one
// left.
void CResourceLUT::BakeColorWebStages(LUT3DContext& table) {
    const bool empty = IsEmptyLUT();
    if (empty)
        FillEmptyIdentity(table);
    const int n = table.size;
    // Below two nodes the division by n - 1 would have no meaning.
    if (n < 2 || !table.table)
        return;
    std::vector<double> u(static_cast<std::size_t>(n));
    // Position of a node on its axis: with 33 nodes, node 16 is 16 / 32 = 0.5.
    for (int i = 0; i < n; ++i)
        u[std::size_t(i)] = double(i) / double(n - 1);
    const std::size_t count = m_Adjustments.m_Stages.size();
    for (std::size_t s = 0; s < count; ++s) {
        CColorWeb web(m_Adjustments, int(s));
        // The flag marks the last stage; the single-stage path in BakeColorWeb passes true for the
        // same reason.
        const ColorWebStageMapper mapper = ColorWebStageMapper::Prepare(web, s + 1 == count);
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) {
                    LUT3DEntry& e = table.table[(r * n + g) * n + b];
                    const std::array<float, 3> current{e.x, e.y, e.z};
                    double h, sat, l;
                    // For an empty LUT the hue, saturation and lightness come from the entry's
                    // present colour, so a later stage sees the result of the earlier one. For a
                    // LUT with contents they come from the node's position, the input colour, in
                    // each stage, while the entry itself is passed along as the current value.
                    if (empty)
                        colorweb::RgbToHslDouble(e.x, e.y, e.z, h, sat, l);
                    else
                        colorweb::RgbToHslDouble(u[std::size_t(r)], u[std::size_t(g)],
                                                 u[std::size_t(b)], h, sat, l);
                    const auto out = mapper.MapWithInput(h, sat, l, current, empty);
                    e = {out[0], out[1], out[2]};
                }
    }
}

// --- tables

bool CResourceLUT::GetTables(std::shared_ptr<LUT3DContext>& lut3d,
                             std::shared_ptr<LUT1DContext>& lut1d) {
    // Held across the load, so a second caller waits and then finds the table instead of reading
    // the file again. On success one of the two results is set and the other is null; on failure
    // the arguments are left alone.
    std::lock_guard lock(m_Lock);
    if (!m_3D && !m_1D && !AssignLUT(false, true))
        return false;
    lut3d = m_3D;
    lut1d = m_1D;
    return true;
}

// Drops only this object's references: a table that a caller got from GetTables lives on. The next
// GetTables rebuilds it with the adjustments then in force.
void CResourceLUT::ReleaseCachedTables() {
    std::lock_guard lock(m_Lock);
    m_3D.reset();
    m_1D.reset();
}

std::int64_t CResourceLUT::ReleaseCachedData() {
    std::lock_guard lock(m_Lock);
    // Memory is queried only if there is something to release. The result is 1 when a table was
    // dropped and 0 otherwise.
    if ((m_3D || m_1D) && qc::sysinfo::IsLowMemory(g_LowMemoryThreshold.load())) {
        m_3D.reset();
        m_1D.reset();
        return 1;
    }
    return 0;
}

// A type not yet known, -1, is answered as 3 too.
int CResourceLUT::GetLUTDimension() const {
    return m_nLUTType == kLutKind1D ? 1 : 3;
}

// May read and bake the table despite being const. The pointer is borrowed: it lasts only as long
// as the cache or another owner holds the table, so use GetTables to keep it longer. Null for a 1D
// LUT.
const LUT3DContext* CResourceLUT::GetLUT3D() const {
    std::shared_ptr<LUT3DContext> t3;
    std::shared_ptr<LUT1DContext> t1;
    if (!const_cast<CResourceLUT*>(this)->GetTables(t3, t1))
        return nullptr;
    return t3.get();
}

// The same borrowed lifetime as GetLUT3D applies; null when the LUT is a 3D one.
const LUT1DContext* CResourceLUT::GetLUT1D() const {
    std::shared_ptr<LUT3DContext> t3;
    std::shared_ptr<LUT1DContext> t1;
    if (!const_cast<CResourceLUT*>(this)->GetTables(t3, t1))
        return nullptr;
    return t1.get();
}

// --- the colour-web record

void CResourceLUT::GetAdjustments(CColorWebData& out) {
    std::lock_guard lock(m_Lock);
    out = m_Adjustments;
}

// Does not touch the cached table, which keeps the adjustments it was baked with until it is
// dropped and built again.
void CResourceLUT::SetAdjustments(CColorWebData&& record) {
    std::lock_guard lock(m_Lock);
    m_Adjustments.m_CurrentStage = record.m_CurrentStage;
    m_Adjustments.m_Stages = std::move(record.m_Stages);
    m_Adjustments.m_Coefficients = std::move(record.m_Coefficients);
}

bool CResourceLUT::HasColorWebPoints() const {
    std::lock_guard lock(const_cast<std::recursive_mutex&>(m_Lock));
    for (const CColorWebStage& stage : m_Adjustments.m_Stages)
        if (stage.HasPoints())
            return true;
    return false;
}

bool CResourceLUT::HasColorWebChanges(const CColorWebData* compare) const {
    bool result = true;
    for (const CColorWebStage& stage : m_Adjustments.m_Stages)
        result = result && stage.HasPoints();
    // The ranges come from the record to compare with, if there is one, and otherwise from this
    // resource. One stage with ranges other than 0 to 1 is enough for a change.
    const CColorWebData& bounds = compare ? *compare : m_Adjustments;
    for (const CColorWebStage& stage : bounds.m_Stages)
        if (!DefaultBounds(stage.m_Ranges))
            result = true;
    // The full comparison is made only if nothing before it has already settled the answer.
    if (!result && compare)
        result = !compare->IsEqual(m_Adjustments, true);
    return result;
}

bool CResourceLUT::ColorWebEquals(const CColorWebData& other) const {
    return other.IsEqual(m_Adjustments, true);
}

// --- export

bool CResourceLUT::WriteCubeFile(const std::string& path, const std::string& title,
                                 const LUT3DContext& table, const char* format) {
    const int n = table.size;
    if (n < 2 || !table.table)
        return false;
    std::vector<float> data(std::size_t(n) * std::size_t(n) * std::size_t(n) * 3);
    std::size_t i = 0;
    // The cube format wants red to vary fastest, while the table has it slowest, so the loops run
    // in the opposite order to the index. With n = 2 the second triple written is red 1, green 0,
    // blue 0, from table index 4.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const LUT3DEntry& e = table.table[(r * n + g) * n + b];
                data[i++] = e.x;
                data[i++] = e.y;
                data[i++] = e.z;
            }
    return qc::WriteCubeFile(path, n, data, title, format);
}

bool CResourceLUT::ExportLUT(const std::string& path, const std::string& title,
                             const CColorWebData* compare) {
    // An unchanged LUT is copied as it is, which keeps its own precision and text instead of
    // writing the values anew.
    if (!IsEmptyLUT() && !HasColorWebChanges(compare)) {
        if (m_bObjectInStream)
            return SaveStreamToFile(m_MediaStream.get(), path) >= 0;
        return qc::CopyFileReplacing(m_strCachedFile, path);
    }
    std::shared_ptr<LUT3DContext> table;
    bool prepared = false;
    {
        std::lock_guard lock(m_Lock);
        if (!m_3D) {
            AssignLUT(false, true);
            prepared = true;
        }
        // This reference keeps the table alive while the file is written outside the lock, even if
        // the cache is released meanwhile.
        table = m_3D;
    }
    // Null after a failed load and also for a 1D LUT, as only 3D tables are written.
    if (!table)
        return false;
    const bool ok = WriteCubeFile(path, title, *table, "%.6f %.6f %.6f");
    // A table built just for this export is dropped again, so exporting does not fill the cache.
    if (prepared) {
        std::lock_guard lock(m_Lock);
        m_3D.reset();
    }
    return ok;
}

// --- the stored record

bool CResourceLUT::OpenObject(CStorageReader& storage,
                              const qc::library::ResourceLoadOptions& options) {
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    using qc::keyed::Field;
    CPropertiesReader section = storage.OpenProperties(kLutSectionFmtid);
    // A missing section is no error: the members keep their values and the digests are still
    // completed below.
    if (!section.IsPropertiesFailed()) {
        std::int32_t type = 2, size = 128, stages = 1;
        std::string lutMD5;
        std::vector<double> coefficients(colorweb::kNeutralCoefficients.begin(),
                                         colorweb::kNeutralCoefficients.end());
        bool hasCoefficients = false;
        const std::vector<Field> head{
            Field("LUTType", &type, 2), Field("LUTSize", &size, 128), Field("LUTMD5", &lutMD5, ""),
            Field("LUTAdjustments", &coefficients).Found(&hasCoefficients),
            Field("LUTStages", &stages, 1)};
        qc::keyed::LoadFields(section, head);
        m_nLUTType = type;
        m_nLUTSize = std::uint32_t(size);
        m_strLUTMD5 = lutMD5;
        if (coefficients.size() != 6) {
            // A short list keeps the neutral values of the missing coefficients.
            SixFrom(coefficients, colorweb::kNeutralCoefficients);
            // Applies to a list of any length but six. A single stored value v gives v, four
            // neutral values and 0; a longer list is cut and its sixth value replaced by 0.
            coefficients[5] = 0;
        }
        CColorWebData record;
        record.m_Coefficients = coefficients;
        record.m_CurrentStage = 0;
        // The count comes from storage: a negative one would turn into a huge size, and a large
        // one would allocate without need.
        record.m_Stages.resize(std::size_t(std::clamp(stages, 0, kMaxLutStages)));
        for (std::size_t i = 0; i < record.m_Stages.size(); ++i) {
            CColorWebStage& stage = record.m_Stages[i];
            const std::string sfx = Suffix(i);
            StoredStage s;
            qc::keyed::LoadFields(section, StageFields(s, sfx));
            stage.m_Rays = s.rays;
            stage.m_Circles = s.circles;
            if (!s.bounds.empty())
                stage.m_Ranges = s.bounds;
            SixFrom(stage.m_Ranges, colorweb::kDefaultRanges);
            if (!s.boundsC.empty())
                stage.m_Fades = s.boundsC;
            SixFrom(stage.m_Fades, {0, 0.5, 0, 0, 0, 0});
            // Storage holds the hue fade as width and balance, while the first two entries of
            // m_Fades hold the two sides. Width 0.4 and balance 0.25 give 0.3 and 0.1, which add
            // up to the width. Both values must be copied out before the entries are overwritten.
            stage.m_HueFadeWidth = stage.m_Fades[0];
            stage.m_HueFadeBalance = stage.m_Fades[1];
            stage.m_Fades[0] = stage.m_HueFadeWidth * (1 - stage.m_HueFadeBalance);
            stage.m_Fades[1] = stage.m_HueFadeWidth * stage.m_HueFadeBalance;
            // Added in 64 bits, since two large stored counts could overflow 32.
            if (std::int64_t(s.points) + s.pins > 0)
                qc::keyed::LoadFields(section, PointFields(stage, sfx, s.pins > 0, s.points > 0));
        }
        // The record is built locally and moved in at once, so a reader holding the lock does not
        // meet a half-loaded one.
        std::lock_guard lock(m_Lock);
        m_Adjustments = std::move(record);
    }
    // Digests already present are kept; the file is read only for those the stored data did not
    // supply.
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(m_strCachedFile, false);
    if (m_strLUTMD5.empty())
        m_strLUTMD5 = LutFileMD5(m_strCachedFile);
    return true;
}

bool CResourceLUT::SaveObject(CStorageWriter& storage,
                              const qc::library::ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    using qc::keyed::Field;
    CPropertiesWriter section = storage.CreateProperties(kLutSectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    // The fields below point into this copy, so writing needs no lock and later changes to the
    // resource do not mix into the stored record.
    CColorWebData record;
    GetAdjustments(record);
    std::int32_t size = std::int32_t(m_nLUTSize), type = m_nLUTType,
                 stages = std::int32_t(record.m_Stages.size());
    std::string lutMD5 = m_strLUTMD5;
    const std::vector<Field> head{Field("LUTSize", &size, 128), Field("LUTType", &type, 2),
                                  Field("LUTMD5", &lutMD5, ""), Field("LUTStages", &stages, 1),
                                  Field("LUTAdjustments", &record.m_Coefficients)};
    qc::keyed::SaveFields(section, head);
    for (std::size_t i = 0; i < record.m_Stages.size(); ++i) {
        CColorWebStage& stage = record.m_Stages[i];
        const std::string sfx = Suffix(i);
        StoredStage s;
        s.rays = stage.m_Rays;
        s.circles = stage.m_Circles;
        s.points = std::int32_t(stage.m_ChangedPoints.size());
        s.pins = std::int32_t(stage.m_PinnedPoints.size());
        s.bounds = stage.m_Ranges;
        s.boundsC = stage.m_Fades;
        // Ensures that the two entries written next exist, even if the stage has no fades.
        s.boundsC.resize(std::max<std::size_t>(s.boundsC.size(), 2));
        // Undoes the split made by OpenObject. Storing the sides 0.3 and 0.1 would make the next
        // load take them for width and balance and arrive at 0.27 and 0.03.
        s.boundsC[0] = stage.m_HueFadeWidth;
        s.boundsC[1] = stage.m_HueFadeBalance;
        qc::keyed::SaveFields(section, StageFields(s, sfx));
        if (std::int64_t(s.points) + s.pins > 0)
            qc::keyed::SaveFields(section, PointFields(stage, sfx, s.pins > 0, s.points > 0));
    }
    return section.GetResult();
}

// The cached tables are not copied; the new object builds its own on the first GetTables.
ResourceObjectRef CResourceLUT::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceLUT>::Adopt(new CResourceLUT(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

// For an object of another kind only the base part is copied. The lock taken is that of the
// source, whose adjustments might be replaced during the copy.
void CResourceLUT::CopyFrom(const CResourceObject& other) {
    if (const auto* lut = dynamic_cast<const CResourceLUT*>(&other)) {
        m_nLUTType = lut->m_nLUTType;
        m_nLUTSize = lut->m_nLUTSize;
        m_strLUTMD5 = lut->m_strLUTMD5;
        m_bEmptyLUT = lut->m_bEmptyLUT;
        std::lock_guard lock(const_cast<std::recursive_mutex&>(lut->m_Lock));
        m_Adjustments = lut->m_Adjustments;
    }
    CResourceObject::CopyFrom(other);
}

// Supplies the factory by which objects of kind kResourceLUT are made for a library, so it has to
// run before the first one is asked for.
void RegisterLutResourceKind() {
    RegisterResourceKind(kResourceLUT, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CResourceLUT(library));
    });
}

} // namespace qc::formats
