#pragma once
// The two LUT effects and the user's LUT list.
//
// CLUTEffect2 (1126) draws its parent's picture through a LUT resource of the project's library
// (kind 5), shared with other effects and objects; CLUTEffect (1125) through one of the user's own
// LUTs, chosen by its file digest. One-dimensional tables run on the CPU; three-dimensional ones
// on the GL device (GL_SHADER_LUT) or the CPU. ImportUserLUTs adds chosen files to the user list
// (copied into the user's "LUTs" folder) or to a library.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/lut/LutReaders.h"
#include "effects/color/ToneEffects.h"

class CObjectFactory;
class CParameterEnum;
class CResourceLibrary;

namespace qc::effects::color {

// One entry of the user's LUT list.
struct UserLutEntry {
    std::string path;     // full path of the LUT file
    std::string name;     // the table's title, else the file name
    std::string id;       // MD5 of the file (hex); entries match by it, ignoring case
    std::string dataHash; // MD5 of the parsed table
    int kind = 0;         // 1 one-dimensional; 2 ".cube", 3 ".dat", 4 ".3dl", 5 ".m3d"
    bool copied = false;  // copied into the user's "LUTs" folder by the import
};

// The user's LUT list as the application settings keep it.
class IUserLutList {
public:
    virtual ~IUserLutList() = default;
    virtual std::vector<UserLutEntry>& Entries() = 0;
    // Writes the list where the settings keep it; true on success.
    virtual bool Save() = 0;
    // The folder imported files are copied into (ends in "/").
    virtual std::string LutFolder() const = 0;
};
// The list in use: the one installed, else an in-memory list over the user data folder.
IUserLutList& GetUserLutList();
void SetUserLutList(std::shared_ptr<IUserLutList> list);
// The index of the entry with this identifier (ignoring case), or -1.
int FindUserLut(const std::string& id);

// The open-file dialog the LUT commands ask: the filter ("title|patterns|...||") and the dialog
// flags; the chosen paths in order, or nothing when cancelled.
class ILutFileChooser {
public:
    virtual ~ILutFileChooser() = default;
    virtual std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                                std::uint32_t flags) = 0;
};
void SetLutFileChooser(std::shared_ptr<ILutFileChooser> chooser);
std::shared_ptr<ILutFileChooser> GetLutFileChooser();
extern const char* const kLutFileFilter;

// What the import and the LUT effects ask of the editor: the object the editor page shows, a
// refresh of the properties window, and the "cannot open" message for a path.
struct LutEditorHooks {
    std::function<CBaseObject*()> currentObject;
    std::function<void()> refreshProperties;
    std::function<void(const std::string& path)> unrecognizedLut;
};
void SetLutEditorHooks(LutEditorHooks hooks);

// Lets the user choose LUT files and adds the new ones to the user list (or, with a library, to
// the library only). Returns false when the chooser was cancelled (or none is installed).
bool ImportUserLUTs(CParameterEnum* parameter, bool refresh, std::string* idOut,
                    std::string* dataHashOut, CResourceLibrary* library);

// The prepared tables of a LUT: shared, so a frame in flight keeps them.
struct LutTables {
    std::shared_ptr<const LUT1DContext> lut1d;
    std::shared_ptr<const LUT3DContext> lut3d;
    int dimension = 0; // 1 one-dimensional, else three-dimensional
    std::string md5;   // the data texture's key
};

// Draws the tables from the source into the effect's own image: 1-D always on the CPU, 3-D on
// the device when the processing mode resolves to OpenGL and the cube fits, else on the CPU.
// maxGpuEdge: the largest edge the GPU path takes. False when nothing was drawn.
bool DrawLutTables(CAdjustmentsEffect& effect, CBufferedImage& source, const LutTables& tables,
                   int interpolation1D, int interpolation3D, int maxGpuEdge, bool cubeLayout,
                   std::string* shaderText, const char* className);

} // namespace qc::effects::color

// The LUT effect over a LUT resource of the library (resource slot 0; slot 1 is the object
// base's own LUT).
class CLUTEffect2 : public CEffectMember<CLUTEffect2, CToneEffect> {
public:
    static constexpr const char* kClassName = "CLUTEffect2";
    static const ObjectClass kClass;
    CLUTEffect2();
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int index) const override;
    // Slot 0: the LUT (false and cleared for a resource of another kind).
    bool SetResource(int index, const ResourceRef& resource) override;
    void InvalidateCache(bool withChildren = false) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    // The grid's in-place button (1002: Browse) was pressed on the item.
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;
    // Where "Edit LUT..." goes: the editor dialog on the resource (true when it changed the LUT).
    using EditLutHook = std::function<bool(CLUTEffect2& effect, const ResourceRef& lut)>;
    static void SetEditLutHook(EditLutHook hook);

private:
    int Dimension();
    void UpdateInterpolationItems();
    void SetLutValue(std::int32_t value);
    void DropTables();
    ResourceRef m_Resource;
    // The tables the frames share; dropped from the UI thread while a frame may be fetching them.
    std::mutex m_TablesLock;
    qc::effects::color::LutTables m_Tables;
    int m_PressedButton = 0;
};

// The LUT effect over the user's own LUTs, chosen by file digest ("CurrentMD5").
class CLUTEffect : public CEffectMember<CLUTEffect, CToneEffect> {
public:
    static constexpr const char* kClassName = "CLUTEffect";
    static const ObjectClass kClass;
    CLUTEffect();
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& storage, CSaveContext* context) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    bool OnPropertyChanged(CBaseParameter* item) override;
    bool OnInplaceButton(CBaseParameter* item, int buttonId) override;
    void DrawAdjustments(CBufferedImage& source) override;
    const std::string& CurrentMD5() const { return m_CurrentMD5; }
    void SetCurrentMD5(const std::string& md5);

private:
    void UpdateInterpolationItems();
    void SelectCurrent();
    void DropTables();
    std::string m_CurrentMD5;
    // The tables the frames share; dropped from the UI thread while a frame may be fetching them.
    std::mutex m_TablesLock;
    qc::effects::color::LutTables m_Tables;
    int m_PressedButton = 0;
};

void RegisterLutEffectClasses(CObjectFactory& factory);
