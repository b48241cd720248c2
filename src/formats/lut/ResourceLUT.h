#pragma once
// The LUT resource (kind 5): one colour look-up table, bound to a LUT file (".cube", ".3dl",
// ".m3d", ".dat", ".1dlut") or empty (a 64-node identity that only carries colour-web edits).
// Both carry a colour-web record (CColorWebData) whose stages are baked into the 3-D table when the
// table is prepared. Tables are prepared lazily (GetTables), handed out as shared handles, so a
// renderer keeps its table alive after the resource drops it, and dropped when memory runs low.
// Two digests identify a LUT: the resource MD5 (of the file, or kEmptyLutMD5) and the LUT MD5 (of
// the effective table's raw floats). The record adds the section
// {5273A190-1DA3-4B97-BDD8-1C47D9E5D276} with the type, size, LUT MD5 and the colour web.
//
// The tables, the record and the install are guarded by the base's recursive mutex; parsing and
// digests run outside it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/lut/LutFiles.h"
#include "model/colorweb/ColorWeb.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseEffectsParams.h"

namespace qc::formats {

// Most stages read from a project.
constexpr std::int32_t kMaxLutStages = 16;
// Nodes per axis of an empty LUT.
constexpr int kEmptyLutSize = 64;

class CResourceLUT : public CResourceObject, public ILUTTablesSource {
public:
    explicit CResourceLUT(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceLUT() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    // Drops the tables when one is prepared and memory is low; 1 when dropped.
    std::int64_t ReleaseCachedData() override;
    std::string GetFileExtension(int /*format*/) const override { return ".cube"; }

    bool LoadFromFile(const std::string& path) override;
    // The table is read from the file the name names; the stream is kept as the stored stream.
    bool LoadFromStream(IStream* stream, const std::string& name) override;
    // Reads the LUT (or makes the empty identity), sets type, size, names and digests, then drops
    // the tables (loadOnly) or installs them, baking the colour web when applyAdjustments is set.
    bool AssignLUT(bool loadOnly, bool applyAdjustments);
    // The web baked over the 3-D table of source (a copy of this LUT prepared without its web)
    // instead of reading the file again; false when source has no 3-D table.
    bool BakeOverSource(CResourceLUT& source);
    // Both handles under the lock (one of them empty), prepared first when both are empty.
    bool GetTables(std::shared_ptr<LUT3DContext>& lut3d, std::shared_ptr<LUT1DContext>& lut1d);
    void ReleaseCachedTables() override;

    void GetAdjustments(colorweb::CColorWebData& out);
    void SetAdjustments(colorweb::CColorWebData&& record);
    bool IsEmptyLUT() const { return m_bEmptyLUT != 0; }
    void SetEmptyLUT(bool empty) { m_bEmptyLUT = empty ? 1 : 0; }
    std::string GetLUTMD5() const override { return m_strLUTMD5; }
    void SetLUTMD5(const std::string& md5) { m_strLUTMD5 = md5; }
    int GetLUTType() const { return m_nLUTType; }
    std::uint32_t GetLUTSize() const { return m_nLUTSize; }
    int GetStageCount() const { return int(m_Adjustments.m_Stages.size()); }
    bool HasColorWebPoints() const override;
    // Whether the record changes colours: every stage holds points, or a stage of compare (the own
    // record when null) narrows its bounds, or compare differs from the own record.
    bool HasColorWebChanges(const colorweb::CColorWebData* compare) const;
    bool ColorWebEquals(const colorweb::CColorWebData& other) const;
    // Writes the LUT as a ".cube" file: an unchanged file LUT is copied; otherwise the 3-D table
    // is written (false for a 1-D LUT).
    bool ExportLUT(const std::string& path, const std::string& title,
                   const colorweb::CColorWebData* compare = nullptr);
    // The table in ".cube" order (red fastest), each entry printed with format.
    static bool WriteCubeFile(const std::string& path, const std::string& title,
                              const LUT3DContext& table, const char* format);
    // The 64 grid nodes of an empty LUT: 0, (4k + 1.5)/255 for k = 1..62, 1.
    static void FillLUTGrid(std::vector<float>& grid);

    // The library's hooks.
    bool IsNeutral() const override { return IsEmptyLUT(); }
    void AssignNeutralLUT() override { AssignLUT(true, false); }

    // The object base's LUT slot: the prepared tables (prepared on first use).
    int GetLUTDimension() const override;
    const LUT3DContext* GetLUT3D() const override;
    const LUT1DContext* GetLUT1D() const override;
    bool IsChanged() const override { return m_bChanged; }
    void SetChanged(bool changed) override { m_bChanged = changed; }

    static void SetLowMemoryThreshold(std::uint64_t bytes);

private:
    void BakeColorWeb(bool apply);
    void BakeColorWebStages(LUT3DContext& table);
    void FillEmptyIdentity(LUT3DContext& table) const;

    std::shared_ptr<LUT3DContext> m_3D;
    std::shared_ptr<LUT1DContext> m_1D;
    std::int32_t m_nLUTType = -1;
    std::uint32_t m_nLUTSize = 128;
    std::string m_strLUTMD5;
    colorweb::CColorWebData m_Adjustments;
    bool m_bChanged = false;
};

// Registers the LUT kind with the resource library.
void RegisterLutResourceKind();

} // namespace qc::formats
