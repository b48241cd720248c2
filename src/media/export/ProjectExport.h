#pragma once
// The export of a project: one conversion source per exported scene, or one for the whole project,
// each served by a media source that plays the project (a file emulator); the job list built from
// them with the split and join choices and the project's markers; the run through the conversion
// driver; and the driver's questions answered: output names, tags and ".xmp" side files, 360 and 3D
// values, the first chapter and the first error.
//
// Owns: its sources (with their file emulators and destination descriptors) and the state of the
// run in progress; the project is only borrowed. Undo: an export changes nothing in the project;
// the files it wrote stay (GetWrittenFiles, GetSideFiles), a side file is written beside its name
// and renamed over it, so a failed write leaves the old one whole; an output closed by a failed
// or stopped item is incomplete and removed. Results: Convert returns 0 when
// every job ran, E_ABORT when stopped, another failure with its message in GetFailureMessage.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/xmp/ProjectMetaTags.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/export/OutputNames.h"
#include "model/filedesc/FileDesc.h"
#include "platform/win/RefCounted.h"

namespace qc::project {
class CProject;
class CProjectSettings;
class CSceneSettings;
} // namespace qc::project

namespace qc::exporting {

// Choices of the additional settings; the three optional ones default to the project's.
struct ExportSettings {
    bool join = false;           // all scenes into one output (without a given scene)
    bool splitBySize = false;    // with sizeLimitKiB
    bool splitByMarkers = false; // at the project's split markers
    std::int64_t sizeLimitKiB = 0;
    std::optional<bool> includeMarkers;  // chapters from the project's chapter markers
    std::optional<bool> saveMetadata;    // the project's save-metadata flag
    std::optional<std::int32_t> xmpMode; // xmp::XmpExportMode
    bool embed360 = false;
    bool embed3D = false;
    std::string extension = ".mp4"; // of the output container, with its point
    int outputType = 0;
    // Empty: the application's default output folder or the project's own, as the project says.
    std::string outputFolder;
    bool useHardwareEncoder = false;
    std::int32_t deinterlacingMode = 0;
    // Every item analysed for camera shake before it is encoded and its frames stabilised (the
    // stabilisation tool's runs), with the application's stabilisation settings.
    bool stabilize = false;
};

// One conversion source.
struct ExportSource {
    TRef<CFileDesc> desc;
    const project::CSceneSettings* scene = nullptr; // none: every exported scene in turn
    std::string outputName;
    std::int32_t jobIndex = -1;
    // The objects the outputs carry: tags document, spherical mapping (360) and stereo (3D).
    media::Ref<media::IPropertyBag> tags;
    media::Ref<media::Object> spherical;
    media::Ref<media::Object> stereo;
    // The descriptor is the caller's (a file of the converter's list): the export never closes
    // it, so the list reads it again in the next run.
    bool borrowed = false;
};

// Completes what an output profile leaves open (0) from the project: the frame size and rate of
// its first video stream, the sample rate and channels (with their default speaker mask) of its
// first audio stream.
void CompleteOutputProfile(media::IPropertyBag& profile, const project::CProject& project);
// The same from a source's first video and audio formats (what it does not have stays open).
void CompleteOutputProfile(media::IPropertyBag& profile, media::Object* videoFormat,
                           media::Object* audioFormat);

// A medium of the project's library that an export cannot read: its path (or, for a record that
// no longer names one, the resource's name) and why ("missing", "not a regular file", ...).
struct UnreadableSource {
    std::string path;
    std::string reason;
};
// The pictures, sounds, clips and animation frames of the project's library that are missing,
// not regular files (a folder, FIFO or device), unreadable, or were not opened when the project
// was. Media packed into the project are read from it and never listed.
std::vector<UnreadableSource> FindUnreadableSources(const project::CProject& project);

// What a run of these settings asks of the conversion driver: the size at which outputs split (0
// unless splitting by size) and the encoder choices. A run keeps them to itself: nothing goes into
// the process-wide media configuration.
ConvertRunSettings MakeRunSettings(const ExportSettings& settings);

// Hands the device and then the format command of the project's export preset to the window's
// command handler; the project keeps its preset word and its modified state. False when the
// project stores no preset to apply.
bool ApplyProjectExportPreset(project::CProjectSettings& project,
                              const std::function<void(int command)>& onCommand);

class CProjectExport : public CConverterEvents {
public:
    // Plays the project, or one scene of it, as a media source (an IMediaSource); null when it
    // cannot.
    using SourceFactory = std::function<media::Ref<media::Object>(
        project::CProject& project, const project::CSceneSettings* scene)>;

    CProjectExport(IFileDescProfileManager* profileManager, ExportSettings settings);
    ~CProjectExport() override;

    // Rebuilds the sources from the project: one per given scene or exported scene when the
    // outputs are separate, one for the whole project otherwise. The number of sources.
    std::size_t ApplyFileEmulatorFile(project::CProject& project,
                                      const project::CSceneSettings* scene,
                                      const SourceFactory& factory);
    void CloseAllFiles();

    bool IsSeparate() const { return m_Separate; }
    const std::vector<ExportSource>& GetSources() const { return m_Sources; }
    std::vector<ExportSource>& Sources() { return m_Sources; }
    const std::string& GetOutputName(std::size_t index) const;
    void SetOutputName(std::size_t index, std::string name);

    // Builds the jobs (with the destination profile document and container) and runs them. 0 on
    // success; a failure leaves its message in GetFailureMessage.
    HRESULT Convert(media::IPropertyBag* profile, std::int32_t container);

    // The questions a window asks the user; unset answers refuse (Cancel, no other folder, stop
    // on a full disk).
    std::function<OverwriteAnswer(const std::string& path)> askOverwrite;
    // After No to the overwrite question: the path picked instead (empty: ask again).
    std::function<std::string(const std::string& path)> askSavePath;
    std::function<std::string(const std::string& path)> askOtherFolder;
    // Free MiB left: true stops the run.
    std::function<bool(std::int64_t freeMiB)> askDiskFull;
    // Free bytes of the folder of a path (tests replace it).
    std::function<bool(const std::string& path, std::uint64_t& bytes)> freeSpace;

    std::int32_t GetErrorCode() const { return m_nErrorCode; }
    std::int32_t GetErrorSubcode() const { return m_nErrorSubcode; }
    bool WasAborted() const { return m_Abort; }
    const std::string& GetFailureMessage() const { return m_Failure; }
    const std::vector<std::string>& GetWrittenFiles() const { return m_Written; }
    const std::vector<std::string>& GetSideFiles() const { return m_SideFiles; }
    // The driver of the run under way (null between runs).
    CFormatsConverterEx* GetConverter() const { return m_pConverter; }

    // ---- CConverterEvents
    HRESULT QueryCancel(StopFlag& stop) override;
    HRESULT QueryCancelItem(std::int32_t& value, StopFlag& stop) override;
    HRESULT OnPrepareOutput(media::Object* writer, media::IPropertyBag* destination,
                            media::Object* extra, std::string& fileName,
                            std::vector<CMarkerRecord>& chapters) override;
    HRESULT OnOutputClosed(StopFlag& stop) override;
    HRESULT GetSplitOutputFileName(const std::string& markerName,
                                   std::optional<std::string>& fileName, StopFlag& stop) override;
    HRESULT OnBeforeOpenOutput(media::IPropertyBag* open, std::int32_t pass, std::int32_t outputs,
                               StopFlag& stop) override;
    HRESULT OnProgress(double itemPosition, double done, double itemDuration, double total,
                       std::int32_t reserved1, std::int32_t reserved2, std::int32_t& request,
                       StopFlag& stop) override;
    HRESULT OnError(std::int32_t code, HRESULT result, StopFlag& stop) override;
    HRESULT GetDefaultChapterInfo(std::optional<std::string>& name,
                                  std::optional<std::string>& description) override;

    // The metadata record of an output (the project's, completed from a tags document).
    xmp::ProjectMetaTags MakeMetaRecord(const media::IPropertyBag* tags) const;
    // The side file of an output: its extension replaced by (or, without one, completed with)
    // ".xmp".
    static std::string SideFileName(const std::string& output);

private:
    // The source of the driver's current item; null when it has none.
    ExportSource* CurrentSource();
    void Stop(StopFlag& stop);
    // Asks before replacing a side file this run did not make, and keeps the packet for the
    // output's end; SaveSideFile writes it once the output is written.
    void WriteSideFile(const std::string& path, const std::string& packet);
    void SaveSideFile(const std::string& path, const std::string& packet);
    // The path of the output being written (empty before the first).
    std::string CurrentOutputName() const;

    IFileDescProfileManager* m_pProfileManager;
    ExportSettings m_Settings;
    project::CProject* m_pProject = nullptr;
    bool m_Separate = true;
    bool m_IncludeMarkers = false;
    bool m_SaveMetadata = true;
    std::int32_t m_XmpMode = xmp::XmpIntoOutput;
    std::vector<ExportSource> m_Sources;

    // Run state.
    CFormatsConverterEx* m_pConverter = nullptr;
    std::map<std::int32_t, std::size_t> m_mapJobs;
    std::vector<std::string> m_vecUsedOutputNames;
    std::vector<std::string> m_Written;
    std::vector<std::string> m_SideFiles; // side files this run created
    struct PendingSideFile {
        std::string path, packet;
    };
    std::optional<PendingSideFile> m_PendingSide; // the open output's, saved with it
    bool m_bError = false;
    bool m_Abort = false;
    std::int32_t m_nErrorCode = 0;
    // Why the writer could not make the output as asked (UnwritableOutputReason).
    std::string m_WriterReason;
    std::int32_t m_nErrorSubcode = 0;
    std::string m_Failure;
};

} // namespace qc::exporting
