/*
 * Applies colour lookup tables to pictures for two effects: CLUTEffect2 takes its table from a
 * library resource, and CLUTEffect from a file in the user's LUT list, remembered by identifier.
 * Both load tables at the first draw that needs them, keep them in m_Tables under m_TablesLock and
 * drop them when the LUT or an interpolation changes. DrawLutTables is their common drawing path,
 * with a shader pass for three-dimensional tables that fit and a CPU kernel for both kinds. The
 * user list, the file chooser and the editor hooks are shared by the whole program and can be
 * replaced from outside.
 */
#include "effects/color/LutEffects.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/digest/Hashes.h"
#include "base/fsutil/ShellFolders.h"
#include "base/lut/LutFiles.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "formats/lut/ResourceLUT.h"
#include "gl/device/OpenGL.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/color/LutKernels.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc;
using namespace qc::effects;
using namespace qc::effects::color;
using qc::pixel::CEffectsDrawHelper;

namespace qc::effects::color {

// Pairs of caption and patterns separated by bars and closed by a double bar, the form Windows
// file dialogs take in MFC.
const char* const kLutFileFilter =
    "LUTs (*.cube;*.3dl;*.m3d;*.dat;*.1dlut)|*.cube;*.3dl;*.m3d;*.dat;"
    "*.1dlut|Any files (*.*) |*.*||";

namespace {

// The sizes are compared first, so std::equal cannot read past the end of b. The casts matter
// because std::tolower is undefined for negative char values.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The list the program keeps until the settings install theirs.
class CMemoryUserLutList : public IUserLutList {
public:
    std::vector<UserLutEntry>& Entries() override { return m_Entries; }
    // Reports success although nothing is written: these entries last only as long as the list
    // object.
    bool Save() override { return true; }
    // Empty when there is no user data folder, in which case ImportUserLUTs copies and adds
    // nothing. "LUTs/" is appended directly, so the data folder has to end in a separator.
    std::string LutFolder() const override {
        const std::string data = qc::fsutil::GetUserDataFolder();
        return data.empty() ? std::string() : data + "LUTs/";
    }

private:
    std::vector<UserLutEntry> m_Entries;
};

// Guards the pointers g_List and g_Chooser while they are read or replaced.
std::mutex g_Mutex;
std::shared_ptr<IUserLutList> g_List;
std::shared_ptr<ILutFileChooser> g_Chooser;
LutEditorHooks g_Hooks;

// Copies a file into the folder under its own name, never over an existing file: written under a
// temporary name in the folder first, then linked to the final name (which fails when it exists).
bool CopyWithoutOverwrite(const std::string& from, const std::filesystem::path& to) {
    std::error_code ec;
    if (std::filesystem::exists(to, ec))
        return false;
    std::filesystem::path temporary = to;
    // The process id keeps two running copies of the program from writing to the same temporary
    // file.
    temporary += ".part" + std::to_string(::getpid());
    // copy_options::none makes the copy fail if the temporary file already exists. The file is
    // removed on failure, so a partial copy does not stay in the folder.
    if (!std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::none, ec)) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::create_hard_link(temporary, to, ec);
    const bool ok = !ec;
    // Removes just the temporary name. After a successful link the data lives on under the final
    // name; after a failed one it goes away.
    std::filesystem::remove(temporary, ec);
    return ok;
}

} // namespace

// Creates the in-memory list on first use if none was installed. The caller gets a plain
// reference, so it must not be kept across a call of SetUserLutList, which may release the list
// behind it.
IUserLutList& GetUserLutList() {
    std::lock_guard lock(g_Mutex);
    if (!g_List)
        g_List = std::make_shared<CMemoryUserLutList>();
    return *g_List;
}

// Passing null is allowed: the next GetUserLutList then starts a new, empty in-memory list.
void SetUserLutList(std::shared_ptr<IUserLutList> list) {
    std::lock_guard lock(g_Mutex);
    g_List = std::move(list);
}

// Returns the index of the first entry with this identifier, ignoring case, or -1 for an empty or
// unknown one. The index doubles as the value of the "LUT" row in CLUTEffect, so the order of the
// list matters.
int FindUserLut(const std::string& id) {
    if (id.empty())
        return -1;
    const auto& entries = GetUserLutList().Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (EqualsNoCase(entries[i].id, id))
            return int(i);
    return -1;
}

void SetLutFileChooser(std::shared_ptr<ILutFileChooser> chooser) {
    std::lock_guard lock(g_Mutex);
    g_Chooser = std::move(chooser);
}

// Hands out a shared pointer, so the chooser stays alive while its dialog is open even if another
// one is installed meanwhile.
std::shared_ptr<ILutFileChooser> GetLutFileChooser() {
    std::lock_guard lock(g_Mutex);
    return g_Chooser;
}

void SetLutEditorHooks(LutEditorHooks hooks) {
    g_Hooks = std::move(hooks);
}

// Lets the user choose LUT files, parses them and adds the new ones either to the given library
// or, without one, to the user's list after copying them into its folder. False means that there
// was no chooser or the dialog was cancelled; true says nothing about how many were added, which
// may be none.
bool ImportUserLUTs(CParameterEnum* parameter, bool refresh, std::string* idOut,
                    std::string* dataHashOut, CResourceLibrary* library) {
    const auto chooser = GetLutFileChooser();
    // Open, several files, path and file must exist.
    const auto chosen = chooser ? chooser->ChooseFiles(kLutFileFilter, 0x1A00) : std::nullopt;
    if (!chosen)
        return false;
    std::vector<LutFileInfo> parsed;
    {
        // Both contexts are scratch space shared by all chosen files. The tables go away with this
        // block and just the parsed descriptions are kept.
        auto lut1d = std::make_unique<LUT1DContext>();
        LUT3DContext lut3d;
        for (const std::string& path : *chosen)
            (void)ImportLutFile(path, parsed, lut3d, *lut1d);
    }
    std::vector<UserLutEntry> fresh;
    for (const LutFileInfo& info : parsed)
        fresh.push_back({info.path, info.name, info.fileMD5, info.dataMD5, info.kind, false});
    // Done before the known entries are removed, so choosing a file that is already in the list
    // still reports its identifier and the caller can select it. With several files the outputs
    // stay untouched.
    if (chosen->size() == 1 && fresh.size() == 1) {
        if (idOut)
            *idOut = fresh[0].id;
        if (dataHashOut)
            *dataHashOut = fresh[0].dataHash;
    }
    IUserLutList& list = GetUserLutList();
    // What is already in the list is neither copied nor listed a second time.
    std::erase_if(fresh, [](const UserLutEntry& e) { return FindUserLut(e.id) >= 0; });
    if (library) {
        // The library takes the file itself, so on this path the user's list and folder are left
        // alone.
        std::erase_if(fresh, [&](const UserLutEntry& e) { return !library->GetOrAddLUT(e.path); });
    } else {
        const std::filesystem::path folder = list.LutFolder();
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::create_directories(folder, ec);
        // The index the next added entry will have. With 3 entries present, the first new one gets
        // the value 3 and the caption "4. name".
        int n = int(list.Entries().size());
        for (UserLutEntry& e : fresh) {
            // The chosen file's own plain name, never a stored path.
            const std::filesystem::path name = std::filesystem::path(e.path).filename();
            const std::filesystem::path to = folder / name;
            e.copied = !folder.empty() && !name.empty() && CopyWithoutOverwrite(e.path, to);
            // Skips the increment of n as well. Entries that were not copied are erased below, so
            // counting them would shift the picker values away from the list indexes.
            if (!e.copied)
                continue;
            // From here on the entry refers to the copy, so the chosen file may be moved or
            // deleted.
            e.path = to.string();
            if (parameter) {
                // Longer names are cut: snprintf stays within the buffer and terminates the text.
                char caption[600];
                std::snprintf(caption, sizeof caption, "%i. %s", n + 1, e.name.c_str());
                parameter->AddItem(caption, n);
                parameter->AddParamItemConstraint(caption, n);
            }
            ++n;
        }
        std::erase_if(fresh, [](const UserLutEntry& e) { return !e.copied; });
        if (!fresh.empty()) {
            list.Entries().insert(list.Entries().end(), fresh.begin(), fresh.end());
            (void)list.Save();
        }
    }
    // The grid is refreshed only if something was added and the object being edited is one of the
    // two LUT effects, since no other grid shows these items.
    if (!fresh.empty() && refresh && g_Hooks.currentObject && g_Hooks.refreshProperties)
        if (CBaseObject* current = g_Hooks.currentObject())
            if (current->GetClassId() == CLUTEffect::kClass.id ||
                current->GetClassId() == CLUTEffect2::kClass.id)
                g_Hooks.refreshProperties();
    return true;
}

// Draws one table over the source, or returns false before drawing if the picture is empty, the
// table is missing or it has fewer than two points, too few to interpolate between. Both callers
// answer false by releasing their picture. The tables must stay alive during the call, because the
// shader pass points straight into them.
bool DrawLutTables(CAdjustmentsEffect& effect, CBufferedImage& source, const LutTables& tables,
                   int interpolation1D, int interpolation3D, int maxGpuEdge, bool cubeLayout,
                   std::string* shaderText, const char* className) {
    const PreparedPicture& result = effect.Result();
    // Sizes carry 12 fraction bits: a stored width of 409600 is 100 pixels.
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    const bool oneD = tables.dimension == 1;
    if (width <= 0 || height <= 0 || (oneD ? !tables.lut1d : !tables.lut3d) ||
        (oneD ? tables.lut1d->size < 2 : tables.lut3d->size < 2 || !tables.lut3d->table))
        return false;
    // Three-dimensional tables go to the GL device when it is asked for and the cube fits.
    ShaderPass pass;
    bool gl = false;
    if (!oneD) {
        // 64 bits keep the cube of n from overflowing: 1291 points per axis already give
        // 2,151,685,171 entries, more than a 32-bit int holds.
        const std::int64_t n = tables.lut3d->size;
        if (n <= maxGpuEdge) {
            gl = true;
            pass = EffectPass(effect, 1012, "GL_SHADER_LUT", shaderText);
            pass.ints = {{"iMode", interpolation3D}, {"iLUT", 3}};
            // Two ways to lay the cube out as an image. The cube layout is n × n wide and n high,
            // so 33 points give 1089 × 33. The other fills rows of 512 texels and rounds the row
            // count up: 35,937 entries need (35,937 + 511) / 512 = 71 rows.
            const float w = cubeLayout ? float(n * n) : 512.0f;
            const float h = cubeLayout ? float(n) : float((n * n * n + 511) / 512);
            pass.vectors = {{"v3Lut", float(n * n), float(n), 1.0f},
                            {"v3Mul", w, h, float(std::max<std::int64_t>(n - 1, 1))}};
            pass.data = &tables.lut3d->table->x;
            // In the row layout this field carries the edge length n and not the 512 texels of a
            // row; the row count travels in tableRows.
            pass.dataWidth = cubeLayout ? std::int32_t(n * n) : std::int32_t(n);
            pass.tableRows = cubeLayout ? std::int32_t(n) : std::int32_t(h);
            pass.dataName = cubeLayout ? &tables.md5 : nullptr;
            // The operation has to match the layout chosen above, since each comes with its own
            // meaning of width and rows.
            pass.operation =
                cubeLayout ? qc::opengl::kOpEffectRgbTable : qc::opengl::kOpEffectLut3D;
        } else if (DrawsOnGL(effect)) {
            // Logged only when the effect would have drawn on GL. Since gl stays false, the
            // picture is then drawn by the CPU kernel.
            QC_LOG_ERROR("LUTEffect effect opengl 3D size fail: %i",
                         int(cubeLayout ? n * 512 : (n * n * n + 511) / 512 * 512));
        }
    }
    // The pass is given only for a cube that fits; otherwise the kernel below is the one way to
    // draw. One-dimensional tables therefore go through the kernel whatever the processing mode.
    DrawAdjustment(
        effect, source,
        {className, "LUTEffect effect", gl ? &pass : nullptr,
         [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
             const qc::pixel::StripeOptions options =
                 CEffectsDrawHelper::DefaultStripeOptions(threads);
             const auto& s = kernel.source;
             const auto& t = kernel.target;
             if (oneD)
                 qc::pixel::ApplyLUT1D(t.lowestRow, t.pitch, s.lowestRow, s.pitch, t.workWidth,
                                       t.workHeight, tables.lut1d.get(), interpolation1D, &options);
             else
                 qc::pixel::ApplyLUT3D(t.lowestRow, t.pitch, s.lowestRow, s.pitch, t.workWidth,
                                       t.workHeight, tables.lut3d.get(), interpolation3D, &options);
             // Must come after the table has been applied, because it mixes that result with the
             // source by the effect's strength.
             CEffectsDrawHelper::OpacityMix(kernel);
         }});
    return true;
}

} // namespace qc::effects::color

// ---- the LUT effect over a library resource -----------------------------------------------------

namespace {

// Names the storage section of both effects. The library effect keeps "ObjectID" in it and the
// user effect "CurrentMD5". Saved settings are found by this value, so it must not change.
const FMTID kLutSection = {
    0xE4683F0C, 0xF91D, 0x45C5, {0x98, 0xE2, 0xF0, 0x8C, 0x36, 0xB8, 0x1E, 0x76}};
// Identifies the browse button inside the "LUT" row. OnPropertyChanged compares m_PressedButton
// with it, where 0 means that no button was pressed.
constexpr int kBrowseButton = 1002;
CLUTEffect2::EditLutHook g_EditLut;

// The resource's tables: a library LUT prepares and shares them; any other LUT source lends them
// for as long as the resource lives.
LutTables TablesOf(const ResourceRef& resource) {
    // Starts without tables and is returned that way if the resource cannot supply any;
    // DrawLutTables then refuses to draw.
    LutTables t;
    if (auto* lut = dynamic_cast<qc::formats::CResourceLUT*>(resource.Get())) {
        std::shared_ptr<LUT3DContext> t3;
        std::shared_ptr<LUT1DContext> t1;
        if (!lut->GetTables(t3, t1))
            return t;
        t.lut3d = t3;
        t.lut1d = t1;
        t.dimension = lut->GetLUTDimension();
        t.md5 = lut->GetLUTMD5();
    } else if (auto* source = dynamic_cast<ILUTTablesSource*>(resource.Get())) {
        // Each table pointer below shares ownership with this reference while pointing at the
        // table itself. The resource therefore lives at least as long as any copy of the returned
        // tables.
        auto keep = std::make_shared<ResourceRef>(resource);
        t.dimension = source->GetLUTDimension();
        if (const LUT3DContext* c = source->GetLUT3D())
            t.lut3d = std::shared_ptr<const LUT3DContext>(keep, c);
        if (const LUT1DContext* c = source->GetLUT1D())
            t.lut1d = std::shared_ptr<const LUT1DContext>(keep, c);
        // Such a source offers no hash, so the table's address and size form the name that is
        // handed to the shader pass.
        if (t.lut3d)
            t.md5 = "table:" + std::to_string(reinterpret_cast<std::uintptr_t>(t.lut3d->table)) +
                    ":" + std::to_string(t.lut3d->size);
    }
    return t;
}

using namespace qc::params;

struct LutValues {
    int interop1D = 0, interop3D = 0;
};
// The "no LUT" item, with the value -1. FillPropertyGrid puts the library's LUTs after it.
constexpr ParamChoice kNoLut[] = {ChoiceId(26696, -1)};
// The values 0 to 4 match the clamp in both DrawAdjustments methods, as 0 to 2 do for the list
// below. A new mode needs both places changed.
constexpr ParamChoice kInterpolations1D[] = {ChoiceId(28732, 0), ChoiceId(28733, 1),
                                             ChoiceId(28734, 2), ChoiceId(28735, 3),
                                             ChoiceId(28736, 4)};
constexpr ParamChoice kInterpolations3D[] = {ChoiceId(28732, 0), ChoiceId(28737, 1),
                                             ChoiceId(28738, 2)};
// The two LUT effects' rows: the LUT chosen (its items come from the library or the user's list),
// the interpolations of one- and three-dimensional tables.
constexpr ParamDeclaration Settings() {
    return Category("LUTSettings").Texts(28730, "LUT effect settings");
}
constexpr ParamDeclaration Picker(std::int32_t value) {
    return Choice("LUT", value).Texts(28731, "LUT");
}
constexpr ParamDeclaration Interop1D(std::int32_t value) {
    return Choice("LUTInterop1D", value)
        .Texts(20327, "Interpolation")
        .Choices(kInterpolations1D)
        .Into<&LutValues::interop1D>();
}
// Has the same caption as the one-dimensional row. That is not confusing in the grid, because
// UpdateInterpolationItems shows at most one of the two.
constexpr ParamDeclaration Interop3D(std::int32_t value) {
    return Choice("LUTInterop3D", value)
        .Texts(20327, "Interpolation")
        .Choices(kInterpolations3D)
        .Into<&LutValues::interop3D>();
}
// Starts with no LUT (-1) and interpolation mode 1. Here the picker's value is a library object
// id, whereas in kUserLut it is an index into the user's list.
constexpr ParamDeclaration kLibraryLut[] = {
    Settings(),
    ProcessingMode(kProcessingAuto),
    Picker(-1).Choices(kNoLut),
    Interop1D(1),
    Interop3D(1),
    Button("LUTEditLUT", 1).Caption("Edit LUT...").TextKey("Common.EditLUT"),
};

constexpr const ParamDeclaration& kLibraryPicker = RowOf(kLibraryLut, "LUT");
constexpr const ParamDeclaration& kEditLut = RowOf(kLibraryLut, "LUTEditLUT");
// The picker starts at 0, the first entry of the user's list, and both interpolations at mode 0.
constexpr ParamDeclaration kUserLut[] = {
    Settings(), ProcessingMode(kProcessingAuto), Picker(0), Interop1D(0), Interop3D(0),
};
constexpr const ParamDeclaration& kUserPicker = RowOf(kUserLut, "LUT");

} // namespace

const ObjectClass CLUTEffect2::kClass{.id = kClassLutEffect2,
                                      .name = "CLUTEffect2",
                                      .kind = {.flags = 0x10A,
                                               .command = 35355,
                                               .nameString = 28739,
                                               .name = "LUT",
                                               .icon = 2,
                                               .color1 = 0x75DBFF,
                                               .order = 60},
                                      .placement = EffectPlacement::Whole};

CLUTEffect2::CLUTEffect2() : CEffectMember(kClass, kLibraryLut, nullptr, true) {}

void CLUTEffect2::SetEditLutHook(EditLutHook hook) {
    g_EditLut = std::move(hook);
}

ResourceRef CLUTEffect2::GetResource(int index) const {
    return index == 0 ? m_Resource : CAdjustmentsEffect::GetResource(index);
}

// Index 0 is the LUT; other indexes belong to the base class. The drawn picture and the tables are
// dropped first in every case. Null clears the LUT and succeeds, while a resource of another kind
// also clears it but returns false.
bool CLUTEffect2::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CAdjustmentsEffect::SetResource(index, resource);
    GetBufferedImage().Release();
    DropTables();
    if (!resource) {
        m_Resource = {};
        return true;
    }
    if (resource->GetKind() != IResource::kLut) {
        m_Resource = {};
        return false;
    }
    m_Resource = resource;
    return true;
}

// Takes the lock because DrawAdjustments may be filling or copying the tables at the same moment.
void CLUTEffect2::DropTables() {
    std::lock_guard lock(m_TablesLock);
    m_Tables = {};
}

void CLUTEffect2::InvalidateCache(bool withChildren) {
    CAdjustmentsEffect::InvalidateCache(withChildren);
    DropTables();
}

// The LUT goes through SetResource, not a plain assignment, so that the tables of the previous one
// are dropped too. It is taken over with flags 0 or when bit 8 is set; copying from itself is
// skipped.
void CLUTEffect2::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CLUTEffect2*>(source);
        other && other != this && (flags == 0 || (flags & 8)))
        SetResource(0, other->m_Resource);
}

// Returns true on every path: a missing section, an id that is not positive or a LUT that cannot
// be found leaves the effect without a new LUT but does not fail the load. Without a container the
// stored id is not looked up.
bool CLUTEffect2::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLutSection);
    if (section.IsPropertiesFailed() || !GetContainer())
        return true;
    std::int32_t id = 0;
    (void)section.ReadInt("ObjectID", &id);
    section.CloseProperties();
    if (id <= 0)
        return true;
    // During a project open the stored ids map through the load context; else the library's own.
    ResourceRef found;
    if (context && context->Resources) {
        found = context->Resources->FindResourceByStoredID(IResource::kLut, id);
    } else if (const auto library = GetResourceLibrary()) {
        if (CResourceLibrary* store = library->GetResourceStore())
            found = ResourceRef(store->FindResourceByStoredID(id, 0, IResource::kLut).Get());
    }
    if (found && found->GetKind() == IResource::kLut) {
        SetResource(0, found);
        // Writes the id the resource has now, which may differ from the stored one after the
        // mapping through the context.
        SetLutValue(found->GetObjectID());
    }
    return true;
}

bool CLUTEffect2::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kLutSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(
            section.WriteInt("ObjectID", m_Resource ? m_Resource->GetObjectID() : -1));
    // The outcome of the base class is combined with that of this section, so a failure in either
    // reaches the caller. An effect without a LUT stores -1, which Load treats as none.
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

// 0 means that there is no LUT or that its type gives no dimension. Both interpolation rows are
// then hidden.
int CLUTEffect2::Dimension() {
    if (!m_Resource)
        return 0;
    if (auto* lut = dynamic_cast<qc::formats::CResourceLUT*>(m_Resource.Get()))
        return lut->GetLUTDimension();
    if (auto* source = dynamic_cast<ILUTTablesSource*>(m_Resource.Get()))
        return source->GetLUTDimension();
    return 0;
}

void CLUTEffect2::UpdateInterpolationItems() {
    const int d = Dimension();
    SetParameterItemHidden(Declared(RowOf(kLibraryLut, "LUTInterop1D")), d != 1);
    SetParameterItemHidden(Declared(RowOf(kLibraryLut, "LUTInterop3D")), d == 0 || d == 1);
}

// Sets the parameter and its grid row together. OnPropertyChanged compares the row with the
// assigned LUT, so a row left behind would look like a new choice by the user.
void CLUTEffect2::SetLutValue(std::int32_t value) {
    if (CBaseParameter* p = Declared(kLibraryPicker)) {
        p->SetKeyValue(0, value);
        SetParamItemEnumValue(p, value);
    }
}

void CLUTEffect2::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    const auto library = GetResourceLibrary();
    CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
    auto* picker = dynamic_cast<CParameterEnum*>(Declared(kLibraryPicker));
    if (store && picker) {
        AddParamInplaceButton(picker, kBrowseButton, 20110, 114);
        // The items are rebuilt on each refresh because the library's LUTs may have changed since
        // the last one.
        picker->ClearItems();
        picker->AddItemById(26696, -1);
        std::vector<CResourceLibrary::Constraint> entries;
        store->AddResourceConstraints(&entries, IResource::kLut);
        for (const auto& e : entries)
            picker->AddItem(e.text, std::int32_t(e.data));
        // Comes after all items have been added, so the row shows the complete list. The selection
        // is then set again from the assigned LUT.
        picker->FillGridItem();
        SetLutValue(m_Resource ? m_Resource->GetObjectID() : -1);
    }
    UpdateInterpolationItems();
}

// The button id is passed on through a member that is set just for the duration of the call. If it
// stayed set, later property changes would open the file dialog again.
bool CLUTEffect2::OnInplaceButton(CBaseParameter* item, int buttonId) {
    m_PressedButton = buttonId;
    const bool result = OnPropertyChanged(item);
    m_PressedButton = 0;
    return result;
}

// Handles, in this order, the edit button, a loaded preset, a new choice or the browse button in
// the "LUT" row, and changed interpolations. The assigned resource is the reference: the row
// counts as changed when its value differs from the resource's id.
bool CLUTEffect2::OnPropertyChanged(CBaseParameter* item) {
    CBaseParameter* picker = Declared(kLibraryPicker);
    std::int32_t before = -1;
    // Read before the base class runs, since that call may store the new value. It is needed to
    // put the row back if the file dialog is cancelled.
    if (picker)
        picker->GetKeyValue(0, &before);
    bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    CBaseParameter* edit = Declared(kEditLut);
    // One-dimensional LUTs are not offered to the editor; for them the press is passed over.
    if (edit && edit->IsChanged() && m_Resource && Dimension() != 1) {
        // The editor works in the current project; without one nothing happens.
        if (!GetProject() || !g_EditLut)
            return false;
        if (g_EditLut(*this, m_Resource)) {
            // The editor changed the table behind the same resource, so the cached copy is out of
            // date although the id is the same.
            DropTables();
            if (const auto library = GetResourceLibrary())
                library->SetModifiedFlag(true);
        }
        result = true;
    }
    CBaseParameter* preset = GetPresetParameter();
    // A preset may carry the id of some other LUT. The row is set back to the assigned one, so a
    // preset does not change the LUT.
    if (preset && preset->IsChanged())
        SetLutValue(m_Resource ? m_Resource->GetObjectID() : -1);
    const std::int32_t current = m_Resource ? m_Resource->GetObjectID() : -1;
    // The row's value; without a row, the parameter's.
    std::int32_t keyValue = current;
    if (picker)
        picker->GetKeyValue(0, &keyValue);
    const std::int32_t e = GetParamItemEnumValue(picker).value_or(keyValue);
    const bool browse = m_PressedButton == kBrowseButton;
    if (picker && (e != current || browse)) {
        const auto library = GetResourceLibrary();
        CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
        if (e >= 1 && !browse) {
            ResourceObjectRef found =
                store ? store->FindResourceByID(e, IResource::kLut) : ResourceObjectRef{};
            SetResource(0, ResourceRef(found.Get()));
            // If the id is no longer in the library, the resource has just been cleared, and the
            // row follows with -1.
            picker->SetKeyValue(0, found ? e : std::int32_t(-1));
            result = true;
        } else if (e < 0 && !browse) {
            SetResource(0, {});
            SetLutValue(-1);
        } else {
            // Reached by the browse button, or by a row value of 0, which is neither a library id
            // nor "no LUT".
            const auto chooser = GetLutFileChooser();
            const auto chosen = chooser ? chooser->ChooseFiles(kLutFileFilter, 4100) : std::nullopt;
            if (chosen && !chosen->empty() && store) {
                // Just the first chosen file is used. It becomes the effect's LUT through the
                // library; if the library cannot take it, the hook is told and the current LUT
                // stays.
                if (ResourceObjectRef lut = store->GetOrAddLUT(chosen->front())) {
                    SetResource(0, ResourceRef(lut.Get()));
                    SetLutValue(lut->GetObjectID());
                    result = true;
                } else if (g_Hooks.unrecognizedLut) {
                    g_Hooks.unrecognizedLut(chosen->front());
                }
            } else if (!chosen) {
                // A cancelled dialog leaves the resource alone, so the row returns to its earlier
                // value.
                SetLutValue(before);
            }
        }
        if (m_Resource)
            UpdateInterpolationItems();
        DropTables();
    }
    for (CBaseParameter* p : {preset, Declared(RowOf(kLibraryLut, "LUTInterop1D")),
                              Declared(RowOf(kLibraryLut, "LUTInterop3D"))})
        if (p && p->IsChanged())
            DropTables();
    return result;
}

void CLUTEffect2::DrawAdjustments(CBufferedImage& source) {
    if (!m_Resource) {
        GetBufferedImage().Release();
        return;
    }
    LutTables tables;
    {
        // The lock is held while the tables are fetched, so drawings running at once fetch them
        // one time and share them. The local copy keeps them alive after the lock is released,
        // even if DropTables runs during the drawing.
        std::lock_guard lock(m_TablesLock);
        if (!m_Tables.lut1d && !m_Tables.lut3d)
            m_Tables = TablesOf(m_Resource);
        tables = m_Tables;
    }
    // A LUT that cannot give its tables passes the picture through, as one not assigned.
    const LutValues v = EvaluateDeclared<LutValues>(kLibraryLut, CurrentFrame());
    // Clamped because stored or animated values may lie outside the declared choices. Cubes with
    // up to 128 points per axis may go to the shader here, in the cube layout.
    if (!DrawLutTables(*this, source, tables, std::clamp(v.interop1D, 0, 4),
                       std::clamp(v.interop3D, 0, 2), 128, true, &m_ShaderText, kClassName))
        GetBufferedImage().Release();
}

// ---- the LUT effect over the user's LUTs --------------------------------------------------------

const ObjectClass CLUTEffect::kClass{.id = 1125, .name = "CLUTEffect", .noKind = true};

CLUTEffect::CLUTEffect() : CEffectMember(kClass, kUserLut) {}

void CLUTEffect::DropTables() {
    std::lock_guard lock(m_TablesLock);
    m_Tables = {};
}

// The identifier must be stored before SelectCurrent, which looks it up. An unknown identifier is
// kept, but the row becomes -1 and nothing is drawn.
void CLUTEffect::SetCurrentMD5(const std::string& md5) {
    m_CurrentMD5 = md5;
    SelectCurrent();
    DropTables();
}

void CLUTEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CLUTEffect*>(source); other && other != this)
        m_CurrentMD5 = other->m_CurrentMD5;
}

void CLUTEffect::UpdateInterpolationItems() {
    const int i = FindUserLut(m_CurrentMD5);
    // The kind comes from the list entry, so the rows can be updated without reading the LUT file.
    // 0 stands for an identifier that is not in the list and hides both rows.
    const int kind = i < 0 ? 0 : GetUserLutList().Entries()[std::size_t(i)].kind;
    SetParameterItemHidden(Declared(RowOf(kUserLut, "LUTInterop1D")), kind != 1);
    SetParameterItemHidden(Declared(RowOf(kUserLut, "LUTInterop3D")), kind == 0 || kind == 1);
}

// The "LUT" value follows the identifier: its index in the list, or -1.
void CLUTEffect::SelectCurrent() {
    const std::int32_t i = FindUserLut(m_CurrentMD5);
    if (CBaseParameter* p = Declared(kUserPicker)) {
        p->SetKeyValue(0, i);
        SetParamItemEnumValue(p, i);
    }
    UpdateInterpolationItems();
}

bool CLUTEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLutSection);
    if (!section.IsPropertiesFailed()) {
        std::string md5;
        if (section.ReadString("CurrentMD5", &md5))
            m_CurrentMD5 = md5;
        section.CloseProperties();
    }
    // The index is worked out again from the identifier, because the list may have changed since
    // saving: a LUT stored at index 2 may now be at 0.
    SelectCurrent();
    DropTables();
    return true;
}

bool CLUTEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kLutSection);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteString("CurrentMD5", m_CurrentMD5));
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CLUTEffect::FillPropertyGrid(const GridRefreshContext& context) {
    auto* picker = dynamic_cast<CParameterEnum*>(Declared(kUserPicker));
    const auto& entries = GetUserLutList().Entries();
    // The items are rebuilt only if their number differs from the list's. This is done before the
    // base class fills the grid, so the grid gets the current items.
    if (picker && picker->GetItemCount() != int(entries.size())) {
        picker->ClearItems();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            char caption[600];
            std::snprintf(caption, sizeof caption, "%i. %s", int(i + 1), entries[i].name.c_str());
            picker->AddItem(caption, std::int32_t(i));
        }
        const int current = FindUserLut(m_CurrentMD5);
        // An identifier that is missing from a list with entries selects -1. With an empty list
        // the stored value is left as it is.
        if (current >= 0 || !entries.empty())
            picker->SetKeyValue(0, std::int32_t(current));
    }
    CAdjustmentsEffect::FillPropertyGrid(context);
    UpdateInterpolationItems();
    AddParamInplaceButton(picker, kBrowseButton, 20110, 114);
}

bool CLUTEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    m_PressedButton = buttonId;
    const bool result = OnPropertyChanged(item);
    m_PressedButton = 0;
    return result;
}

bool CLUTEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    auto* picker = dynamic_cast<CParameterEnum*>(Declared(kUserPicker));
    // A press of the browse button also arrives here but is not a choice from the list, so it is
    // left to the import below.
    if (picker && picker->IsChanged() && m_PressedButton != kBrowseButton) {
        std::int32_t i = -1;
        picker->GetKeyValue(0, &i);
        const auto& entries = GetUserLutList().Entries();
        // An index outside the list gives an empty identifier, which FindUserLut answers with -1.
        m_CurrentMD5 =
            i >= 0 && std::size_t(i) < entries.size() ? entries[std::size_t(i)].id : std::string();
        UpdateInterpolationItems();
        DropTables();
    }
    for (CBaseParameter* p :
         {Declared(RowOf(kUserLut, "LUTInterop1D")), Declared(RowOf(kUserLut, "LUTInterop3D"))})
        if (p && p->IsChanged())
            DropTables();
    if (m_PressedButton == kBrowseButton) {
        std::string id;
        if (ImportUserLUTs(picker, true, &id, nullptr, nullptr)) {
            // The identifier is filled in only when a single file was chosen and recognised. After
            // choosing several, the current LUT stays selected.
            if (!id.empty()) {
                m_CurrentMD5 = id;
                DropTables();
            }
            // Also needed when the current LUT stays the same, as the import may have added items
            // to the picker. If the identifier is not in the list, the row is not touched.
            if (FindUserLut(m_CurrentMD5) >= 0)
                SelectCurrent();
        }
    }
    return result;
}

void CLUTEffect::DrawAdjustments(CBufferedImage& source) {
    std::int32_t i = -1;
    if (CBaseParameter* p = Declared(kUserPicker))
        p->GetKeyValue(0, &i);
    const auto& entries = GetUserLutList().Entries();
    if (i < 0 || std::size_t(i) >= entries.size()) {
        GetBufferedImage().Release();
        return;
    }
    // A copy, so the path and the kind used below do not depend on the list after this point.
    const UserLutEntry entry = entries[std::size_t(i)];
    // Held while the file is read, so that two drawings do not load it twice, and released before
    // the drawing itself.
    std::unique_lock lock(m_TablesLock);
    LutTables tables = m_Tables;
    if (!tables.lut1d && !tables.lut3d) {
        // An unreadable file leaves the identity table of 32 points per axis.
        if (entry.kind == kLutKind1D) {
            auto t = std::make_shared<LUT1DContext>();
            // The identity is used only if loading failed and also left fewer than two points. A
            // table that is usable despite a reported failure is kept.
            if (!Load1DLutFile(entry.path, *t) && t->size < 2)
                InitIdentityLUT1D(*t, 32);
            tables.lut1d = t;
            tables.dimension = 1;
        } else {
            // Every kind other than the one-dimensional one is loaded as a cube.
            auto t = std::make_shared<LUT3DContext>();
            LutFileInfo info;
            info.path = entry.path;
            info.kind = entry.kind;
            if (!Load3DLutFile(info, *t) && t->size < 2)
                InitIdentityLUT3D(*t, 32);
            tables.lut3d = t;
            tables.dimension = 3;
        }
        // An identity table is kept as well, so an unreadable file is not tried again at each
        // frame but only after DropTables.
        m_Tables = tables;
    }
    lock.unlock();
    // Operation 5 uploads the cube on every job: cubes up to 64 points (262,144 texels).
    const LutValues v = EvaluateDeclared<LutValues>(kUserLut, CurrentFrame());
    if (!DrawLutTables(*this, source, tables, std::clamp(v.interop1D, 0, 4),
                       std::clamp(v.interop3D, 0, 2), 64, false, &m_ShaderText, kClassName))
        GetBufferedImage().Release();
}

void RegisterLutEffectClasses(CObjectFactory& factory) {
    factory.Register<CLUTEffect2>();
    factory.Register<CLUTEffect>();
}
