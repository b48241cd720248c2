/*
 * Holds a project's settings and moves them, with the scenes, resource library, transitions and
 * object defaults, between memory and a keyed storage. Opening checks the signature, fills the
 * plain values from field tables, then reads the library, the scenes, the transitions and the
 * defaults, and deals with missing fonts last. Saving writes the same parts in nearly the same
 * order from the same tables, so a key added to a table is both read and written. Scenes, library
 * and transitions pool do their own reading and writing through interfaces, and the load or save
 * context carries progress and cancellation between them.
 */
#include "model/project/ProjectSettings.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/streams/StreamHelper.h"
#include "model/objectbase/ObjectFactory.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/FieldTable.h"

namespace qc::project {
namespace {

// Shared by all projects of the process and not locked. It numbers the default titles and file
// names given by InitDefaults.
int g_projectCounter = 0;

// Ends in a backslash because stored paths use Windows separators; the two path helpers below
// convert in both directions.
constexpr const char* kAppDataPlaceholder = "%AppDataPath%\\";

// The error code overload turns an unreadable path into false instead of an exception.
bool FolderExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The indexes below count of the sub-storages named prefix + index (decimal, no leading zeros),
// in increasing order.
std::vector<std::int32_t> StoredIndexes(CStorageReader& root, std::string_view prefix,
                                        std::int32_t count) {
    std::vector<std::int32_t> indexes;
    std::vector<STATSTG> elements;
    // A count of zero or less, or a storage that cannot be listed, gives an empty list rather than
    // an error.
    if (count <= 0 || !root.GetStorage() || FAILED(root.GetStorage()->EnumElements(&elements)))
        return indexes;
    for (const STATSTG& e : elements) {
        if (e.type != STGTY_STORAGE || e.name.size() <= prefix.size() ||
            !text::EqualsNoCase(std::string_view(e.name).substr(0, prefix.size()), prefix))
            continue;
        const std::string_view digits = std::string_view(e.name).substr(prefix.size());
        // Ten digits at most keep std::stoll within range. With prefix "Scene" and count 3, the
        // names "Scene0", "scene2", "Scene02" and "Scene7" give 0 and 2: "02" has a leading zero
        // and 7 is not below the count.
        if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long long index = std::stoll(std::string(digits));
        // Compared as a long long before narrowing, so a large number cannot wrap into a valid
        // index.
        if (index < count)
            indexes.push_back(std::int32_t(index));
    }
    // The listing order is not relied on. As the prefix is matched without case, two names can
    // give the same index, and duplicates are dropped so that no part is read twice.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

// On unless the parameter says 0. The same switch governs reading and writing the defaults, so
// with it off they are neither loaded nor saved.
bool UseDefaultObjectSettings() {
    return base::GetAppParameterInt("UseDefaultObjectSettings", 1) != 0;
}

// Used for the log; a time that cannot be converted gives an empty text.
std::string LocalDate(std::int64_t seconds) {
    const time_t t = time_t(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return {};
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

// ---- Helpers
// --------------------------------------------------------------------------------------

std::uint64_t ParseProjectVersion(const std::string& text) {
    // Packs up to four comma-separated numbers into 16 bits each, the first one highest, so that
    // versions compare as plain integers. "2,5" gives 2 * 65536 + 5 = 131077, then moves up by 32
    // bits and equals "2,5,0,0".
    std::uint64_t number = 0;
    int taken = 0;
    std::size_t start = 0;
    while (taken < 4 && start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string part = text.substr(start, comma - start);
        // Empty parts are skipped without taking a place, so "1,,2" reads like "1,2".
        if (!part.empty()) {
            // The mask keeps a part from spilling into its neighbour: 65537 counts as 1.
            number = number * 65536 + (std::strtoull(part.c_str(), nullptr, 10) & 0xFFFF);
            ++taken;
        }
        start = comma + 1;
    }
    // Leaves before the shift below, which for no parts would be by 64 bits and is undefined for
    // this type.
    if (taken == 0)
        return 0;
    return number << (16 * (4 - taken));
}

// Makes a path under the data folder independent of the machine. With the data folder "/data/",
// the path "/data/FileCache/ProxyMedia/" becomes "%AppDataPath%\FileCache\ProxyMedia\". The prefix
// is compared without case, and a path elsewhere is returned unchanged.
std::string AbbreviateAppDataPath(const std::string& path, const std::string& dataFolder) {
    if (dataFolder.empty() || path.size() < dataFolder.size() ||
        !text::EqualsNoCase(std::string_view(path).substr(0, dataFolder.size()), dataFolder))
        return path;
    std::string rest = path.substr(dataFolder.size());
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return kAppDataPlaceholder + rest;
}

std::string ExpandAppDataPath(const std::string& stored, const std::string& dataFolder) {
    const std::string placeholder = kAppDataPlaceholder;
    std::string result = stored;
    // A text that already contains the data folder just loses a leading placeholder; replacing it
    // would put the folder in twice.
    if (!dataFolder.empty() && stored.find(dataFolder) != std::string::npos) {
        if (result.compare(0, placeholder.size(), placeholder) == 0)
            result.erase(0, placeholder.size());
        return result;
    }
    // Noted before the loop, which removes the placeholders. A path that never had one keeps its
    // backslashes.
    const bool abbreviated = result.find(placeholder) != std::string::npos;
    for (std::size_t at; (at = result.find(placeholder)) != std::string::npos;)
        result.replace(at, placeholder.size(), dataFolder);
    // Stored texts keep the separators of the program that wrote them.
    if (abbreviated)
        std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

bool IsGuidShaped(const std::string& text) {
    // The bare form only: braces would not fit where the text names a folder.
    return text.size() == 36 && GuidFromString(text).has_value();
}

// Looks at the header without loading the project. The result is false for a foreign or unfinished
// file, yet the UID may already have been filled in for an unfinished one.
bool ReadProjectHeader(CStorageReader& root, std::string* uid) {
    if (root.IsFailed())
        return false;
    CPropertiesReader section = root.OpenProperties(kProjectSettingsFmtid);
    if (section.IsPropertiesFailed())
        return false;
    std::int32_t signature = 0;
    if (!section.ReadInt("signature", &signature) || signature != kProjectSignature)
        return false;
    std::int32_t complete = 0;
    // A missing key counts as unfinished here, while OpenProject takes a missing key as complete.
    section.ReadIntDef("IsComplete", &complete, 0);
    if (uid)
        section.ReadString("ProjectUID", uid);
    return complete != 0;
}

// ---- The root section's plain keys
// --------------------------------------------------------------------

std::vector<keyed::Field> CProjectSettings::CountFields(ObjectCounts& counts) {
    using keyed::Field;
    return {Field("TotalObjectsCount", &counts.total, 0).Always(),
            Field("ObjectInScenes", &counts.objects, 0).Always(),
            Field("ResourceObjects", &counts.resources, 0).Always()};
}

// The fields hold addresses of this object's members and of v, so v must outlive the returned
// list. Values that need checking or converting go through v; the others are read straight into
// the members.
std::vector<keyed::Field> CProjectSettings::RootHeadFields(StoredRootValues& v) {
    using keyed::Field;
    std::vector<Field> fields{
        Field("InitedAppVersion", &v.initedVersion).Found(&v.hasInitedVersion),
        Field("V1ToV2", &m_V1ToV2, 0),
        Field("ProjectUID", &m_ProjectUID),
        Field("ObjectIDCounter", &m_ObjectIDCounter),
    };
    for (Field& count : CountFields(v.counts))
        fields.push_back(count);
    for (Field field : {
             Field("UseDefaultVideoFolder", &m_Values.useDefaultVideoFolder),
             Field("VideoFolder", &v.videoFolder).Found(&v.hasVideoFolder),
             Field("ProxyPath", &v.proxyPath, ""),
             Field("ProjectType", &m_Values.projectType),
             Field("Title", &m_Meta.title),
             Field("Author", &m_Meta.author),
             Field("Publisher", &m_Meta.publisher),
             Field("Copyright", &m_Meta.copyright),
             Field("Date", &m_Meta.creationTime),
             Field("SaveDate", &m_Meta.useProjectDate, false),
             Field("Description", &m_Meta.description),
             Field("Keywords", &m_Meta.keywords, "").Always(),
             Field("Identifier", &m_Meta.identifiers, ""),
             Field("ISRC", &m_Meta.isrc, ""),
             Field("SaveISRC", &m_Meta.isrcFlag, false),
             Field("IncludeMarkers", &m_Meta.includeMarkers, true),
             Field("ExportXMP", &m_Meta.xmpExportMode, 0),
         })
        fields.push_back(field);
    return fields;
}

// Kept apart from the head fields because the thumbnail is handled between the two lists, both
// when opening and when saving.
std::vector<keyed::Field> CProjectSettings::RootTailFields() {
    using keyed::Field;
    return {
        Field("ThumbnailTitle", &m_Meta.thumbnailTitle, ""),
        Field("SaveThumbnail", &m_Meta.includeThumbnail, false),
        Field("SaveMeta", &m_Values.saveMeta, 1),
        Field("Password", &m_Password),
        Field("BackgroundColor", &m_Values.backgroundColor),
        Field("TransparentLevel", &m_Values.transparentLevel).Range(0, kMaxStoredLevel),
        Field("DstDevice", &m_Values.dstDevice),
        Field("Width", &m_Meta.width).Range(0, kMaxStoredFrameSize),
        Field("Height", &m_Meta.height).Range(0, kMaxStoredFrameSize),
        Field("FrameRate", &m_Meta.frameRate).Range(0, kMaxStoredFrameRate),
        Field("PreviewQuality", &m_Values.previewQuality),
        Field("AudioVolume", &m_Values.audioVolume),
        Field("Frequency", &m_Meta.sampleRate).Signed().Range(0, kMaxStoredSampleRate),
        Field("Channels", &m_Meta.channels).Range(0, kMaxStoredChannels),
    };
}

namespace {

// The thumbnail's size, beside its stream.
std::vector<keyed::Field> ThumbnailFields(xmp::ProjectMetaTags& meta) {
    // Separate from the other tables since these two keys are handled only when there is a
    // thumbnail stream.
    return {keyed::Field("ThumbWidth", &meta.thumbnailWidth, 0),
            keyed::Field("ThumbHeight", &meta.thumbnailHeight, 0)};
}

} // namespace

// ---- CProjectSettings
// -----------------------------------------------------------------------------------

CProjectSettings::CProjectSettings(CDiagramClipboardHandler* clipboard) : m_Clipboard(clipboard) {
    std::string uid = GuidToString(NewGuid());
    // Cuts off the enclosing braces: the UID also names a folder, and IsGuidShaped accepts the
    // bare 36 characters alone.
    m_ProjectUID = uid.substr(1, uid.size() - 2);
    const media::Result hr = media::create(media::CLSID_AudioFormat, m_AudioFormat);
    // A failure is logged and construction goes on; UpdateAudioFormat does nothing while there is
    // no format object.
    if (FAILED(hr))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
    ProjectServices& services = GetProjectServices();
    // Factories must be installed before a project is built, as the choice is made once here. A
    // factory receives a project still under construction, whose folders are set only after this
    // call.
    m_Pool = services.createTransitionsPool ? services.createTransitionsPool(this)
                                            : std::make_unique<CStoredTransitionsPool>(this);
    m_VideoFolder = GetProjectHost().GetDefaultVideoFolder();
    m_ProxyPath = DefaultProxyPath();
}

CProjectSettings::~CProjectSettings() = default;

int CProjectSettings::GetProjectCounter() {
    return g_projectCounter;
}

// The next search for a free file name starts again at "Project 1".
void CProjectSettings::ResetProjectCounter() {
    g_projectCounter = 0;
}

std::string CProjectSettings::DefaultProxyPath() const {
    return GetProjectHost().GetDataFolder() + "FileCache/ProxyMedia/";
}

// Sets the text and the number together so that version comparisons match the stored text.
void CProjectSettings::SetInitedAppVersion(std::string version) {
    m_InitedAppVersion = std::move(version);
    m_VersionNumber = ParseProjectVersion(m_InitedAppVersion);
}

// Puts the project into the state of a new one. The project UID, the library and the transitions
// pool are left as they are.
void CProjectSettings::InitDefaults(bool pickFileName) {
    IProjectHost& host = GetProjectHost();
    m_Modified = false;
    const std::string projects = host.GetProjectsFolder();
    if (pickFileName) {
        std::error_code ec;
        // Counts up before testing: with the counter at 0 and "Project 1.vproj" on disk, the
        // result is 2. The counter is not taken back, so two new projects that are not yet saved
        // get different names. If the test itself fails, exists returns false and the loop ends.
        do {
            ++g_projectCounter;
        } while (std::filesystem::exists(
            projects + text::Format("Project %i.vproj", g_projectCounter), ec));
    }
    m_ObjectIDCounter = 0;
    m_ObjectDefaults.clear();
    m_StoredDefaults.clear();
    m_Scenes.clear();
    m_CurrentScene.Reset();
    m_Values.saveMeta = 1;
    // Replaces the whole block of tags, so the values set below have to come after it.
    m_Meta = xmp::ProjectMetaTags(true);
    m_Meta.creationTime = std::int64_t(std::time(nullptr));
    m_Meta.title = text::Format("Project %i", g_projectCounter);
    m_Meta.filePath = projects + m_Meta.title + ".vproj";
    m_Values.previewQuality = 0;
    m_Values.useDefaultVideoFolder = 1;
    m_VideoFolder = host.GetDefaultVideoFolder();
    m_ProxyPath = DefaultProxyPath();
    m_ExportStrings.clear();
    // Must follow the new tags, since it takes the sample rate and channels from them.
    UpdateAudioFormat();
    m_Values.backgroundColor = 0;
    m_Values.transparentLevel = 100;
    m_Values.audioVolume = 0.0;
}

// The project's own flag is just one of three sources: a changed scene or library also counts.
// Clearing m_Modified alone may therefore still leave the project modified.
bool CProjectSettings::IsModified() const {
    if (m_Modified)
        return true;
    for (const SceneRef& scene : m_Scenes)
        if (scene->IsModified())
            return true;
    return m_Library && m_Library->GetModifiedFlag();
}

// Has to run after each change of the sample rate or channels, because the format object keeps its
// own copy of them.
void CProjectSettings::UpdateAudioFormat() {
    if (!m_AudioFormat)
        return;
    // Starts from the present values so that fields not set here survive.
    media::AudioFormatInfo info = m_AudioFormat->GetInfo();
    info.codecId = 0x10000;
    info.channels = m_Meta.channels;
    info.sampleRate = std::int32_t(m_Meta.sampleRate);
    info.channelMask = 0;
    info.bitsPerSample = 16;
    // Bits per second of 16-bit samples: 48000 Hz with 2 channels gives 1536000.
    info.bitrate = std::int32_t(m_Meta.sampleRate) * m_Meta.channels * 16;
    m_AudioFormat->SetInfo(info);
}

CProjectSettings::ObjectCounts CProjectSettings::CountObjects(bool onlyUsedResources,
                                                              IProjectScene* scene) const {
    ObjectCounts counts;
    // A null scene means the whole project, for the objects here and for the marking of resources
    // below.
    if (scene) {
        counts.objects = scene->GetObjectCount();
    } else {
        for (const SceneRef& s : m_Scenes)
            counts.objects += s->GetObjectCount();
    }
    if (m_Library) {
        if (onlyUsedResources) {
            // The used counts refer to the last marking, so the marking comes first. It changes
            // state in the library although this method is const.
            m_Library->MarkResourcesToSave(scene);
            counts.resources =
                m_Library->GetUsedResourceCount() + m_Library->GetUsedAnimationFrameCount();
        } else {
            counts.resources = m_Library->GetResourceCount() + m_Library->GetAnimationFrameCount();
        }
    }
    counts.total = counts.objects + counts.resources;
    return counts;
}

// ---- Opening
// --------------------------------------------------------------------------------------------

bool CProjectSettings::OpenProject(CStorageReader& root, int* isComplete,
                                   ProjectLoadContext& context) {
    // Values go straight into the members as they are read, so after a false return the project is
    // not back in its former state.
    CPropertiesReader section = root.OpenProperties(kProjectSettingsFmtid);
    std::int32_t signature = 0;
    if (section.IsPropertiesFailed() || !section.ReadInt("signature", &signature) ||
        signature != kProjectSignature) {
        QC_LOG_WARNING("Open project settings: fail");
        return false;
    }
    if (isComplete) {
        // A file without the key counts as complete. The flag is just reported to the caller and
        // does not stop the opening.
        std::int32_t complete = 1;
        section.ReadIntDef("IsComplete", &complete, 1);
        *isComplete = complete;
    }

    // The presence flags tell a missing key from an empty text, so a missing version leaves the
    // present one in place.
    StoredRootValues values;
    keyed::LoadFields(section, RootHeadFields(values));
    if (values.hasInitedVersion)
        SetInitedAppVersion(values.initedVersion);
    // A stored folder that does not exist here is ignored, and the folder set earlier stays.
    if (values.hasVideoFolder && FolderExists(values.videoFolder))
        m_VideoFolder = values.videoFolder;
    m_ProxyPath = values.proxyPath.empty()
                      ? DefaultProxyPath()
                      : ExpandAppDataPath(values.proxyPath, GetProjectHost().GetDataFolder());
    // Dropped first, so that a file without a thumbnail does not keep the one from before.
    m_Meta.thumbnailStream.reset();
    m_Meta.thumbnailWidth = m_Meta.thumbnailHeight = 0;
    CStorageStream thumbnail = root.OpenStream("Thumbnail");
    if (!thumbnail.IsFailed()) {
        // The tags keep their own clone, which does not depend on the stream object that goes away
        // at the end of this block.
        IStreamPtr copy;
        if (SUCCEEDED(thumbnail.CloneHeldStream(&copy)))
            m_Meta.thumbnailStream = copy;
        keyed::LoadFields(section, ThumbnailFields(m_Meta));
    }
    keyed::LoadFields(section, RootTailFields());
    // Waits for the tail fields, which contain the sample rate and the channels.
    UpdateAudioFormat();
    std::int32_t sceneCount = 0;
    section.ReadIntDef("ScenesCount", &sceneCount, 0);

    QC_LOG_INFO("Open project settings: done");
    QC_LOG_INFO("\tUseDefaultVideoFolder=%i, VideoFolder=%s", m_Values.useDefaultVideoFolder,
                m_VideoFolder.c_str());
    QC_LOG_INFO("\tPreviewQuality=%i, AudioVolume=%f", m_Values.previewQuality,
                m_Values.audioVolume);
    QC_LOG_INFO("\tTitle=%s, Author=%s, Publisher=%s, Copyright=%s, CreationDate=%s, "
                "Description=%s",
                m_Meta.title.c_str(), m_Meta.author.c_str(), m_Meta.publisher.c_str(),
                m_Meta.copyright.c_str(), LocalDate(m_Meta.creationTime).c_str(),
                m_Meta.description.c_str());
    QC_LOG_INFO("\tDevice=%i, Resolution=%ix%i, FrameRate=%f, BackgroundColor=%u, "
                "Transperency=%i",
                m_Values.dstDevice, m_Meta.width, m_Meta.height, m_Meta.frameRate,
                m_Values.backgroundColor, m_Values.transparentLevel);
    QC_LOG_INFO("\tFrequncy=%i, Channels=%i", int(m_Meta.sampleRate), m_Meta.channels);
    QC_LOG_INFO("\tScenesCount=%i", sceneCount);

    // Comes before the scenes so that the resources are there when scene objects look for them. A
    // file without a library is accepted, but one whose library cannot be read is refused.
    CStorageReader library = root.OpenStorage("ObjectLibrary");
    if (!library.IsFailed()) {
        if (!m_Library || !m_Library->OpenLibrary(library, context)) {
            QC_LOG_WARNING("Open project library: fail");
            return false;
        }
    }
    library.Close();
    // Movement maps are rebuilt from their projects by the library's movement-map resources.
    context.auxiliary = m_Auxiliary;

    // Scenes: only the indexes whose sub-storage the file holds are visited, so a huge stored
    // count costs no more than the file itself, and no more than the maximum are taken.
    ProjectServices& services = GetProjectServices();
    // A negative stored count is treated as no scenes.
    const std::int32_t count = std::max(sceneCount, 0);
    const std::vector<std::int32_t> sceneIndexes = StoredIndexes(root, "Scene", count);
    if (sceneIndexes.size() > kMaxProjectScenes) {
        QC_LOG_WARNING("Open project settings: fail, %zu scenes, more than the %zu a project may "
                       "hold",
                       sceneIndexes.size(), kMaxProjectScenes);
        return false;
    }
    for (const std::int32_t index : sceneIndexes) {
        const std::string name = "Scene" + std::to_string(index);
        CStorageReader sceneStorage = root.OpenStorage(name);
        // A gap in the numbering or a sub-storage that does not open is passed over; the scenes
        // after it move up in the list.
        if (sceneStorage.IsFailed())
            continue;
        if (context.progress) {
            // Each scene gets an equal part of 100 by its stored index: with a count of 4, scene 2
            // starts at 50 and has a step of 25. The count is above zero here, because otherwise
            // there would be no index to visit.
            const double share = 100.0 / double(count);
            context.progress->SetBase(int(index * share));
            context.progress->SetStep(share);
            context.progress->SetPos(int(index * share));
        }
        SceneRef scene = services.createScene
                             ? services.createScene(this, m_Clipboard, context.sceneCreation)
                             : SceneRef::Adopt(new CStoredScene);
        if (!scene)
            return false;
        // Set before Load, so that notifications are already in the wanted state while the scene's
        // objects are added.
        scene->SetNotifyChanges(m_Editable);
        const bool read = scene->Load(sceneStorage, context);
        // When one particular scene is asked for, a scene that reports false is passed over and
        // the first one that loads ends the loop. If none loads, the list stays empty without
        // failing here.
        if (context.sceneUid) {
            if (!read)
                continue;
            m_Scenes.push_back(std::move(scene));
            break;
        }
        // A scene read part-way would lose its unread objects at the next save: the open fails.
        if (!read || context.cancelled) {
            QC_LOG_WARNING("Open project scene: fail, %s", name.c_str());
            m_Scenes.clear();
            return false;
        }
        m_Scenes.push_back(std::move(scene));
        if (context.progress) {
            // Messages are handled first so that a click on the cancel button is seen by the
            // question that follows.
            context.progress->PumpMessages();
            if (context.progress->IsCancelled()) {
                context.cancelled = true;
                m_Scenes.clear();
                return false;
            }
        }
    }

    if (m_Pool) {
        // A pool that fails leaves no scenes whose transitions were read only in part.
        const int v2 = m_Pool->LoadTransitionsV2(root, section, context);
        // Tries the forms from new to old. A result of 1 is enough; 0 goes on to the links and, if
        // none were read, to the oldest form, whose failure fails the open. A negative result
        // fails at once.
        if (v2 < 0 || (v2 == 0 && m_Pool->LoadTransitionLinks(root, section, context) == 0 &&
                       !m_Pool->LoadTransitions(root, section, context))) {
            m_Scenes.clear();
            return false;
        }
    }

    if (UseDefaultObjectSettings() && !ReadObjectDefaults(root, section))
        return false;

    // Placed after the scenes because loading their text objects is what reports missing fonts.
    // Auxiliary projects skip it and so show no dialog.
    if (!context.missingFonts.empty() && !m_Auxiliary)
        InstallMissingFonts(root, context);

    // Done last, as the steps above may have marked the project while filling it.
    m_Modified = false;
    return true;
}

bool CProjectSettings::ReadObjectDefaults(CStorageReader& root, CPropertiesReader& section) {
    std::int32_t count = 0;
    section.ReadIntDef("ObjectSettingsCount", &count, 0);
    CObjectFactory& factory = CObjectFactory::Instance();
    for (const std::int32_t i : StoredIndexes(root, "ObjectSettings", count)) {
        // Without a class ID the object cannot be created, so the entry is skipped.
        std::int32_t classId = 0;
        if (!section.ReadInt("ObjectSettingsClassID" + std::to_string(i), &classId))
            continue;
        CStorageReader storage = root.OpenStorage("ObjectSettings" + std::to_string(i));
        if (storage.IsFailed())
            continue;
        // The factory gives null for a class it does not know; that entry is then carried along as
        // raw storage instead of being lost.
        ObjectRef object = ObjectRef::Adopt(factory.Create(classId));
        if (!object) {
            // Kept as stored so that the next save writes it back.
            StoredObjectDefault stored;
            stored.classId = classId;
            if (!stored.tree.Read(storage))
                return false;
            m_StoredDefaults.push_back(std::move(stored));
            continue;
        }
        // A default that cannot be loaded is left out and does not fail the open.
        if (object->Load(storage))
            m_ObjectDefaults.push_back(std::move(object));
    }
    return true;
}

void CProjectSettings::InstallMissingFonts(CStorageReader& root, ProjectLoadContext& context) {
    // The folder name comes from the file: only a GUID-shaped UID names a cache folder.
    if (!IsGuidShaped(m_ProjectUID))
        return;
    IProjectHost& host = GetProjectHost();
    const std::string folder = host.GetDataFolder() + "FileCache/Fonts/" + m_ProjectUID + "/";
    bool installed = false;
    // The install call stands before the "or" so that each font is tried; the other way round, the
    // first success would skip the rest.
    for (const MissingFont& font : context.missingFonts)
        installed =
            host.InstallPrivateFont(folder + std::to_string(font.id) + ".font") || installed;
    // Recovery empties the missing list and lets the waiting objects try again, so what the list
    // holds afterwards is what is still missing.
    if (installed)
        RecoverProjectFonts(context);
    if (context.missingFonts.empty())
        return;
    // Narrows the font ids to those still missing, keeping their order, before the dialog gets the
    // context.
    std::vector<std::int64_t> still;
    for (std::int64_t id : context.fontIds)
        if (std::any_of(context.missingFonts.begin(), context.missingFonts.end(),
                        [&](const MissingFont& f) { return f.id == id; }))
            still.push_back(id);
    context.fontIds = std::move(still);
    CStorageReader library = root.OpenStorage("ObjectLibrary");
    host.ShowFontRecovery(m_ProjectUID, library, context);
}

void CProjectSettings::RecoverProjectFonts(ProjectLoadContext& context) {
    GetProjectHost().ReenumerateFonts();
    context.fontsReenumerated = true;
    // The list is moved out first because RecoverFont receives the same context and may add to it,
    // which would invalidate a loop running over the list itself. The clear gives the moved-from
    // list a defined state.
    auto waiting = std::move(context.waitingTextObjects);
    context.waitingTextObjects.clear();
    context.missingFonts.clear();
    for (const auto& object : waiting)
        object->RecoverFont(context);
}

// ---- Saving
// ---------------------------------------------------------------------------------------------

bool CProjectSettings::SaveProject(CStorageWriter& root, const std::string& filePath,
                                   ProjectSaveContext& context) {
    // Failures of single parts are mostly gathered in the writer, and saving goes on; the gathered
    // result is returned at the end. A cancel, a failed library or a failed sole transitions form
    // ends the save at once.
    CPropertiesWriter w = root.CreateProperties(kProjectSettingsFmtid);
    if (w.IsPropertiesFailed())
        return false;
    if (m_InitedAppVersion.empty())
        m_InitedAppVersion = kProjectAppVersion;
    // Counted before anything is written, since the totals belong to the head fields and also set
    // the progress ranges.
    const ObjectCounts counts = CountObjects(context.onlyUsedResources, nullptr);

    w.UpdateResult(w.WriteInt("signature", kProjectSignature));
    // Written as 0, so ReadProjectHeader rejects the file as long as this value stays.
    w.UpdateResult(w.WriteInt("IsComplete", 0));
    w.UpdateResult(w.WriteString("AppVersion", kProjectAppVersion));
    StoredRootValues values;
    values.initedVersion = m_InitedAppVersion;
    values.counts = counts;
    values.videoFolder = m_VideoFolder;
    // An empty proxy path is stored as empty, which OpenProject turns back into the default path.
    if (!m_ProxyPath.empty())
        values.proxyPath = AbbreviateAppDataPath(m_ProxyPath, GetProjectHost().GetDataFolder());
    keyed::SaveFields(w, RootHeadFields(values));
    if (m_Meta.thumbnailStream) {
        CStorageStream stream = root.CreateStream("Thumbnail");
        const bool copied = !stream.IsFailed() &&
                            SUCCEEDED(stream.CopyIntoHeldStream(m_Meta.thumbnailStream.get()));
        // A thumbnail that could not be copied makes the whole save report failure, though the
        // rest is still written.
        w.UpdateResult(copied);
        keyed::SaveFields(w, ThumbnailFields(m_Meta));
    }
    keyed::SaveFields(w, RootTailFields());
    w.UpdateResult(w.WriteInt("ScenesCount", std::int32_t(m_Scenes.size())));

    if (context.progress) {
        context.progress->SetPos(0);
        context.progress->SetRange(int(counts.objects));
    }
    // Scenes are numbered by their present position, so gaps met on loading disappear and the
    // order in the list is what gets stored.
    for (std::size_t i = 0; i < m_Scenes.size(); ++i) {
        CStorageWriter storage = root.CreateStorage("Scene" + std::to_string(i));
        if (storage.IsFailed()) {
            w.UpdateResult(false);
        } else if (!w.UpdateResult(m_Scenes[i]->Save(storage, context))) {
            QC_LOG_ERROR("Scene saving fail: %s", m_Scenes[i]->GetTitle().c_str());
        }
        if (context.progress && context.progress->IsCancelled()) {
            // The properties are closed on this way out too, as on the other early returns below.
            w.CloseProperties();
            return false;
        }
    }

    if (m_Pool) {
        bool v2Written = false;
        // If the version 2 form cannot be written, the project drops to version 1, which the next
        // step then writes. The change is kept in a member and so also applies to later saves.
        if (m_PoolVersion == 2 && context.withProjectData) {
            v2Written = m_Pool->SaveTransitionsV2(root, w, context);
            if (!v2Written)
                m_PoolVersion = 1;
        }
        if (m_PoolVersion == 1 || (m_V1ToV2 && context.withProjectData)) {
            const bool v1 = m_Pool->SaveTransitions(root, w, context);
            // With version 1 as the only form, its failure ends the save.
            if (!v1 && m_PoolVersion == 1) {
                w.CloseProperties();
                return false;
            }
            // When version 1 is an extra beside version 2, a failure is forgiven as long as
            // version 2 was written.
            w.UpdateResult(v1 || (v2Written && m_PoolVersion == 2));
        }
    }

    if (UseDefaultObjectSettings())
        WriteObjectDefaults(root, w);

    // The sub-storage is created even when the project has no library.
    CStorageWriter library = root.CreateStorage("ObjectLibrary");
    if (library.IsFailed()) {
        w.UpdateResult(false);
    } else if (m_Library) {
        if (context.progress) {
            // The bar starts again for the resources, after counting objects during the scenes.
            context.progress->SetPos(0);
            context.progress->SetRange(int(counts.resources));
        }
        if (!m_Library->SaveLibrary(library, filePath, context, !context.keepModified)) {
            QC_LOG_ERROR("Project Library saving fail");
            w.CloseProperties();
            return false;
        }
    }
    library.Close();

    const bool result = w.GetResult();
    // The flag survives a failed save, and also a successful one whose context asks to keep the
    // project modified.
    if (!context.keepModified && result)
        m_Modified = false;
    w.CloseProperties();
    return result;
}

void CProjectSettings::WriteObjectDefaults(CStorageWriter& root, CPropertiesWriter& w) {
    const std::size_t total = m_ObjectDefaults.size() + m_StoredDefaults.size();
    w.UpdateResult(w.WriteInt("ObjectSettingsCount", std::int32_t(total)));
    for (std::size_t i = 0; i < total; ++i) {
        // Live objects come first and the raw entries follow under continuing numbers. With 3 live
        // and 2 raw entries, index 4 is the second raw one: 4 - 3 = 1.
        const bool stored = i >= m_ObjectDefaults.size();
        const int classId = stored ? m_StoredDefaults[i - m_ObjectDefaults.size()].classId
                                   : m_ObjectDefaults[i]->GetClassId();
        w.UpdateResult(w.WriteInt("ObjectSettingsClassID" + std::to_string(i), classId));
        CStorageWriter storage = root.CreateStorage("ObjectSettings" + std::to_string(i));
        if (storage.IsFailed())
            continue;
        if (stored) {
            // Goes back as it was read, so defaults of unknown classes survive an open and a save.
            w.UpdateResult(m_StoredDefaults[i - m_ObjectDefaults.size()].tree.Write(storage));
            continue;
        }
        CBaseObject* object = m_ObjectDefaults[i].Get();
        if (!w.UpdateResult(object->Save(storage)))
            QC_LOG_ERROR("Default object saving fail: %s, %s, ID = %i",
                         object->GetRuntimeClassName(), object->GetTitle().c_str(),
                         object->GetObjectId());
    }
}

} // namespace qc::project

namespace qc::project {

// ---- Setters
// ---------------------------------------------------------------------------------------------

void CProjectSettings::SetChannels(int channels) {
    // Marks the project even when the value is the same. The audio format is brought up to date
    // before the waveforms are refreshed.
    m_Meta.channels = channels;
    m_Modified = true;
    UpdateAudioFormat();
    RefreshWaveforms();
}

void CProjectSettings::SetFrequency(int frequency) {
    // Negative input becomes 0 before the cast, which would otherwise turn it into a huge unsigned
    // rate.
    m_Meta.sampleRate = std::uint32_t(std::max(frequency, 0));
    m_Modified = true;
    UpdateAudioFormat();
    RefreshWaveforms();
}

// Stores the rate alone; starts and lengths counted in frames are not rescaled here.
void CProjectSettings::SetFrameRate(double rate) {
    m_Meta.frameRate = rate;
    m_Modified = true;
}

// Stores the size alone; objects in the scenes keep their rectangles.
void CProjectSettings::SetResolution(int width, int height) {
    m_Meta.width = width;
    m_Meta.height = height;
    m_Modified = true;
}

void CProjectSettings::SetDevice(int device) {
    // Setting the present value again must not mark the project as modified.
    if (m_Values.dstDevice == device)
        return;
    m_Values.dstDevice = device;
    m_Modified = true;
}

void CProjectSettings::SetPreviewQuality(int quality) {
    if (m_Values.previewQuality == quality)
        return;
    m_Values.previewQuality = quality;
    m_Modified = true;
}

void CProjectSettings::SetVideoFolder(const std::string& folder) {
    if (folder == m_VideoFolder)
        return;
    m_VideoFolder = folder;
    // A folder chosen by hand ends the use of the default one. The early return above keeps the
    // flag when the folder is the same.
    m_Values.useDefaultVideoFolder = 0;
    m_Modified = true;
}

// A null stream removes the thumbnail: SaveProject then writes neither the stream nor its size.
void CProjectSettings::SetThumbnail(IStreamPtr stream, std::int32_t width, std::int32_t height) {
    m_Meta.thumbnailStream = std::move(stream);
    m_Meta.thumbnailWidth = width;
    m_Meta.thumbnailHeight = height;
    m_Modified = true;
}

void CProjectSettings::SetProxyPath(const std::string& path) {
    if (path == m_ProxyPath)
        return;
    m_ProxyPath = path;
    m_Modified = true;
}

} // namespace qc::project
