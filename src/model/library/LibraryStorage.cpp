/*
 * Writes a resource library into a keyed storage and reads it back. Saving walks the categories in
 * order and gives each marked resource or placeholder the next number, which names its sub-storage
 * and is listed in the library section; packed fonts go beside them as streams named by id.
 * Opening follows that list, creates each object by its stored type and hands the outcome to
 * TakeOpenedResource, which picks a category list, a merge or the placeholders. When a medium is
 * missing, a question-and-dialog loop can run first, using one process-wide chooser kept under a
 * lock. RecoverFonts is a separate step that takes font ids such as those OpenLibrary hands back.
 */
#include "model/library/LibraryStorage.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "base/digest/Hashes.h"
#include "base/fonts/PrivateFontFiles.h"
#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/streams/StreamHelper.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourcePlaceholder.h"
#include "platform/win/Log.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::library {

// Part of the file format: SaveLibrary writes under this id and OpenLibrary looks for it. If it
// changed, libraries saved earlier would open as empty, since a section that is not found counts
// as success.
const FMTID kLibrarySectionFmtid = {
    0x759A78FA, 0xEE9B, 0x42F8, {0x98, 0xCA, 0x1A, 0xBD, 0xF4, 0xA3, 0xCF, 0x0C}};

namespace {

// The lock and the pointer are function-local statics, built on first use, so installing a chooser
// during static initialisation does not depend on the order of source files.
std::mutex& ChooserLock() {
    static std::mutex lock;
    return lock;
}
std::shared_ptr<IResourceFileChooser>& Chooser() {
    static std::shared_ptr<IResourceFileChooser> chooser;
    return chooser;
}

} // namespace

void SetResourceFileChooser(std::shared_ptr<IResourceFileChooser> chooser) {
    std::lock_guard guard(ChooserLock());
    Chooser() = std::move(chooser);
}
// Returns a copy of the shared pointer, taken under the lock. A caller can keep a dialog open
// without holding the lock, and its chooser stays alive even if another one is installed
// meanwhile.
std::shared_ptr<IResourceFileChooser> GetResourceFileChooser() {
    std::lock_guard guard(ChooserLock());
    return Chooser();
}

bool IsGuidFolderName(const std::string& name) {
    return GuidFromString(name).has_value();
}

// Returns a reference to a static string, which stays valid for the rest of the run. A type with
// no filter gets the empty string, so callers need no null check.
const std::string& GetResourceFilter(int type) {
    // Titles and pattern lists alternate, separated by a bar, and a double bar ends the text. A
    // new format belongs in two places: its own entry and the combined entry at the front, which
    // is the one listed first.
    static const std::string kImage =
        "All Image "
        "Files|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif;*.gif;*.png;*.ico;*.cur;*.tiff;*.tif;*."
        "tga;*.pcx;*.wbm;*.wmf;*.emf;*.jp2;*.j2k;*.jpc;*.j2c;*.pgx;*.ras;*.pnm;*.pgm;*.ppm;*.jbg;*."
        "ska;*.psd;*.svg;*.webp;*.heic;*.heif;*.dng;*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*.orf;*."
        "raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;*.kdc;*.raw;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;*."
        "erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*.x3f|"
        "Bitmap files (*.bmp;*.dib)|*.bmp;*.dib|"
        "Jpeg files (*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif|"
        "Jpeg2000 files (*.jp2;*.j2k)|*.jp2;*.j2k|"
        "PNG files (*.png)|*.png|"
        "GIF files (*.gif)|*.gif|"
        "SVG files (*.svg)|*.svg|"
        "Web pictures (*.webp)|*.webp|"
        "HEIF files (*.heic;*.heif)|*.heic;*.heif|"
        "Icon files (*.ico;*.cur)|*.ico;*.cur|"
        "TIFF files (*.tiff;*.tif)|*.tiff;*.tif|"
        "TGA files (*.tga)|*.tga|"
        "PCX files (*.pcx)|*.pcx|"
        "WBM files (*.wbm)|*.wbm|"
        "WMF files (*.wmf;*.emf)|*.wmf;*.emf|"
        "JPC files (*.jpc;*.j2c)|*.jpc;*.j2c|"
        "PGX files (*.pgx)|*.pgx|"
        "RAS files (*.ras)|*.ras|"
        "PNM files (*.pnm;*.pgm;*.ppm)|*.pnm;*.pgm;*.ppm|"
        "JBG files (*.jbg)|*.jbg|"
        "SKA files (*.ska)|*.ska|"
        "PSD files (*.psd)|*.psd|"
        "RAW files "
        "|*.dng;*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*.orf;*.raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;*."
        "kdc;*.raw;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;*.erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*."
        "x3f|"
        "All Files (*.*)|*.*||";
    // The second entry lists video files, so a sound can also be replaced by a film that has a
    // sound track.
    static const std::string kAudio =
        "All Audio "
        "Files|*.mp3;*.mp2;*.m2a;*.wma;*.asf;*.m4a;*.mp4;*.aac;*.wav;*.flac;*.ogg;*.aif;*.aiff;*."
        "afc;*.aifc;*.amr;*.mpc;*.rm;*.ra;*.voc;*.wv;*.oma;*.weba;*.mxf|"
        "All Video "
        "Files|*.avi;*.divx;*.xvid;*.div;*.ifo;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*.dat;*.wmv;*."
        "asf;*.dvr-ms;*.ms-dvr;*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*.3gpp;*.3gp;*."
        "3g2;*.gvi;*.mkv;*.flv;*.f4v;*.f4p;*.ogg;*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;*.mts;*.m2ts;*."
        "m2t;*.mod;*.tod;*.ts;*.tp;*.webm;*.braw;*.mxf|"
        "MPEG Audio (*.mp3;*.mp2;*.m2a)|*.mp3;*.mp2;*.m2a|"
        "QuickTime Audio (*.m4a;*.aac;*.mp4)|*.m4a;*.aac;*.mp4|"
        "Window Media Audio (*.wma;*.asf)|*.wma;*.asf|"
        "Free Lossless Audio Codec (*.flac)|*.flac|"
        "WAV Audio (*.wav)|*.wav|"
        "Ogg Vorbis (*.ogg)|*.ogg|"
        "WebA Audio (*.weba)|*.weba|"
        "Audio IFF (*.aif;*.aiff;*.afc;*.aifc)|*.aif;*.aiff;*.afc;*.aifc|"
        "3gpp Audio (*.amr)|*.amr|"
        "Musepack (*.mpc)|*.mpc|"
        "Real Media (*.rm;*.ra)|*.rm;*.ra|"
        "Creative Voice (*.voc)|*.voc|"
        "WavPack (*.wv)|*.wv|"
        "Sony OpenMG (*.oma)|*.oma|"
        "MXF Files (*.mxf)|*.mxf|"
        "All Files (*.*)|*.*||";
    static const std::string kVideo =
        "All Video "
        "Files|*.avi;*.divx;*.xvid;*.div;*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*."
        "dat;*.wmv;*.asf;*.dvr-ms;*.ms-dvr;*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*."
        "3gpp;*.3gp;*.3g2;*.gvi;*.mkv;*.flv;*.f4v;*.f4p;*.ogg;*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;*."
        "gif;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp;*.264;*.webm;*.braw;*.mxf|"
        "QuickTime Video (*.mov;*.qt;*.m4v;*.mp4)|*.mov;*.qt;*.m4v;*.mp4|"
        "Matroska Video (*.mkv)|*.mkv|"
        "AVI Video (*.avi;*.divx;*.xvid;*.div)|*.avi;*.divx;*.xvid;*.div|"
        "MTS Files (*.mts;*.m2ts;*.m2t)|*.mts;*.m2ts;*.m2t|"
        "Camcorders Files "
        "(*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod)|*.ifo;*.vob;*.vro;*.mpg;*."
        "mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod|"
        "HDTV Files "
        "(*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp)|*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*."
        "mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp|"
        "MXF Files (*.mxf)|*.mxf|"
        "DVD Video (*.ifo)|*.ifo|"
        "MPEG Video (*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v)|*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v|"
        "VOB Video (*.vob;*.vro)|*.vob;*.vro|"
        "CD Video (*.dat)|*.dat|"
        "WebM Video (*.webm)|*.webm|"
        "Blackmagic RAW Video (*.braw)|*.braw|"
        "Windows Media Video (*.wmv;*.asf;*.dvr-ms)|*.wmv;*.asf;*.dvr-ms;*.ms-dvr|"
        "Real Media Video (*.rv;*.rm;*.rmvb;*.ram)|*.rv;*.rm;*.rmvb;*.ram|"
        "Mobile Video (*.3gp2;*.3gpp;*.3gp;*.3g2)|*.3gp2;*.3gpp;*.3gp;*.3g2|"
        "Google Video (*.gvi)|*.gvi|"
        "FLV Video (*.flv;*.f4v;*.f4p)|*.flv;*.f4v;*.f4p|"
        "OGM Files (*.ogg;*.ogm;*.ogv)|*.ogg;*.ogm;*.ogv|"
        "AMV Video (*.amv)|*.amv|"
        "MTV Video (*.mtv)|*.mtv|"
        "SWF Video (*.swf)|*.swf|"
        "DV Files (*.dv)|*.dv|"
        "GIF files (*.gif)|*.gif|"
        "Raw Video (*.m2v;*.mvv;*.264)|*.m2v;*.mvv;*.264|"
        "All Files (*.*)|*.*||";
    static const std::string kMoveMap =
        "Movement map project file (*.mproj)|*.mproj|Any files (*.*) |*.*||";
    static const std::string kLUT =
        "LUTs (*.cube;*.3dl;*.m3d;*.dat;*.1dlut)|*.cube;*.3dl;*.m3d;*.dat;*.1dlut|Any files (*.*) "
        "|*.*||";
    static const std::string kTelemetry = "GPX telemetry files (*.gpx)|*.gpx||";
    static const std::string kNone;
    switch (type) {
    case kResourceImage:
        return kImage;
    case kResourceAudio:
        return kAudio;
    case kResourceVideo:
        return kVideo;
    case kResourceMoveMap:
        return kMoveMap;
    case kResourceLUT:
        return kLUT;
    case kResourceTelemetry:
        return kTelemetry;
    default:
        return kNone;
    }
}

} // namespace qc::library

using namespace qc::library;

namespace {

// "<drive><folder>" of a path.
std::string FolderOf(const std::string& path) {
    std::string drive, folder;
    qc::fsutil::SplitPath(path, &drive, &folder, nullptr, nullptr);
    return drive + folder;
}
std::string FileNameOf(const std::string& path) {
    std::string name, extension;
    qc::fsutil::SplitPath(path, nullptr, nullptr, &name, &extension);
    return name + extension;
}

// The answer starts at 0 and callers compare it with kAnswerYes, so any other result counts as a
// refusal.
INT_PTR AskFindFile(const std::string& path) {
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessageT<msg::kYes | msg::kNo | 0x100, 1>(24029), nullptr,
                           path.c_str());
    return answer;
}
INT_PTR AskTryAnother(const std::string& path) {
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessageT<msg::kYes | msg::kNo | 0x200, 1>(24028), nullptr,
                           path.c_str());
    return answer;
}
void TellOpenError(const std::string& path) {
    INT_PTR answer = 0;
    msg::ShowMessageFormat(answer, msg::CMessageT<msg::kOk | 0x200, 1>(24027), nullptr,
                           path.c_str());
}
// The Windows IDYES value, as returned by a message box with Yes and No buttons.
constexpr INT_PTR kAnswerYes = 6;

// Offers to find a missing file: asks, shows the dialog from the kind's last folder and calls load
// with each chosen path until it succeeds (true) or the user gives up (false). A failed load names
// reported (the chosen path when null) in its question.
bool FindMissingFile(const std::string& missing, const std::string* reported,
                     std::string& lastFolder, const std::string& filter,
                     const std::function<bool(const std::string&)>& load) {
    if (AskFindFile(missing) != kAnswerYes)
        return false;
    // The name offered stays that of the missing file through all rounds; only the folder in front
    // of it follows the user.
    const std::string name = FileNameOf(missing);
    const std::shared_ptr<IResourceFileChooser> chooser = GetResourceFileChooser();
    // With no chooser installed the loop is not entered and the result is false, the same as when
    // the user gives up.
    while (chooser) {
        const std::optional<std::string> chosen =
            chooser->ChooseFile(lastFolder + name, filter, kFindFileFlags);
        if (!chosen)
            return false;
        // Remembered before the load is tried, so a wrong pick still moves the next dialog there.
        // The caller owns lastFolder, so later missing files of the same kind start in this folder
        // too. For example, after D:/new/a.png is picked for a.png, a missing b.png is first
        // offered as D:/new/b.png.
        lastFolder = FolderOf(*chosen);
        if (load(*chosen))
            return true;
        // The text behind reported is read anew in each round, so the question shows what the load
        // left in it.
        if (AskTryAnother(reported ? *reported : *chosen) != kAnswerYes)
            return false;
    }
    return false;
}

// Whether a sound of the save already carries the video's bytes: the same MD5 text and, since
// sounds and videos are fingerprinted, the same content byte for byte.
bool SoundCarriesVideo(const std::vector<ResourceObjectRef>& sounds, const CResourceObject& video) {
    // Two empty digests would compare equal, so a video without one never counts as carried.
    if (video.m_strMD5.empty())
        return false;
    // Only sounds with a non-zero usage count matter, because the others are not written to this
    // file. The cheap digest comparison comes first and the files are read only when it matches.
    for (const ResourceObjectRef& sound : sounds)
        if (sound->m_nUsageCount != 0 && sound->m_strMD5 == video.m_strMD5 &&
            SameFileContent(sound->m_strCachedFile, video.m_strCachedFile))
            return true;
    return false;
}

// Packs the files of the fonts; returns the ids to list.
std::vector<std::uint64_t> PackFonts(CStorageWriter& writer, const std::vector<UsedFont>& fonts) {
    std::vector<std::uint64_t> packed;
    for (const UsedFont& font : fonts) {
        std::vector<std::string> paths;
        // A font without private files is not an error: it is passed over and its id is not
        // listed, so the file does not promise a stream that is absent.
        if (!qc::fonts::GetPrivateFontFiles(font.description, paths) || paths.empty())
            continue;
        const std::string name = "Font_" + std::to_string(font.id);
        std::uint64_t size = 0;
        bool filled = false;
        // Only the first file of a font is packed. A missing file or one above 256 MiB (268435456
        // bytes) leaves filled false and takes the same way out as a failed read.
        if (qc::fsutil::FileExistsWithSize(paths.front(), &size) && size <= kMaxFontFileBytes) {
            CStorageStream stream = writer.CreateStream(name);
            if (stream.IsFailed())
                continue; // the font gets no stream
            filled = stream.LoadHeldStreamFromFile(paths.front()) >= 0;
        }
        if (!filled) {
            // A partial stream would be taken for the font: it is removed and not listed.
            QC_LOG_ERROR("Failed to read font to stream: %s", paths.front().c_str());
            // The stream object has gone out of scope by now, so the element is no longer held
            // open here when it is destroyed.
            if (writer.GetStorage())
                writer.GetStorage()->DestroyElement(name);
            // Ends the packing altogether. Fonts packed before this one remain and are still
            // returned for listing.
            break;
        }
        packed.push_back(font.id);
    }
    return packed;
}

} // namespace

// A sub-storage that cannot be created or saved, or a cancel, returns false at once and leaves the
// modified state as it was. Failed property writes do not stop the work; they gather in the
// section's result, which is checked at the end. The storage is not committed here, so that is
// left to the caller.
bool CResourceLibrary::SaveLibrary(const std::string& projectPath, CStorageWriter& writer,
                                   LibrarySaveOptions& context, IResourceScene* scene,
                                   bool clearModified) {
    // Must come before the loops below, which skip resources whose usage count is 0.
    MarkResourcesToSave(context.onlyUsedResources, scene);
    auto section = writer.CreateProperties(kLibrarySectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    if (context.pack)
        section.UpdateResult(section.WriteInt("PackedLibrary", 1));

    // Counts saved objects and moves on only after a successful save, so the numbers have no gaps.
    // It serves as index, id value and storage name at once: the third object gives ObjectID2 = 2
    // and Object2. The resource's own m_nObjectID plays no part in this.
    int n = 0;
    const auto saveOne = [&](const ResourceObjectRef& resource, int type) {
        section.UpdateResult(section.WriteInt("ObjectID" + std::to_string(n), n));
        CStorageWriter sub = writer.CreateStorage("Object" + std::to_string(n));
        if (sub.IsFailed())
            return false;
        if (context.progress && context.progress->WantsText())
            context.progress->SetTextThrottled(
                resource->GetNameWithID() + "\n" +
                qc::base::CLanguageManager::Instance().GetStringById(20301, "Type") + ": " +
                GetCategoryCaption(type));
        // A copy per resource, so that switching off pack for one video does not affect those
        // after it.
        ResourceSaveOptions options = context;
        // The bytes are already packed with the sound, and a second copy would only make the file
        // larger.
        if (type == kResourceVideo && options.pack &&
            SoundCarriesVideo(m_Lists[kResourceAudio], *resource))
            options.pack = false;
        const bool saved = resource->SaveObject(sub, options);
        // The step is counted even for a failed save, and a cancel is noticed only between
        // objects, never in the middle of one.
        if (context.progress)
            context.progress->StepIt();
        if (!saved || (context.progress && context.progress->IsCancelled()))
            return false;
        sub.Close();
        ++n;
        return true;
    };
    // Saves the placeholders whose type matches, under the same numbering as live resources.
    // Returns false as soon as one of them fails.
    const auto placeholdersOf = [&](const std::function<bool(int)>& match) {
        for (const ResourceObjectRef& p : m_Placeholders)
            if (match(p->GetObjectType()) && !saveOne(p, p->GetObjectType()))
                return false;
        return true;
    };
    for (int type = 0; type < kResourceCategoryCount; ++type) {
        // Iterates over a copy, so a change to the category list during a save cannot invalidate
        // the loop.
        const List list = m_Lists[std::size_t(type)];
        for (const ResourceObjectRef& resource : list)
            if (resource->m_nUsageCount != 0 && !saveOne(resource, type))
                return false;
        if (!placeholdersOf([type](int t) { return t == type; }))
            return false;
    }
    // Placeholders of types outside the category range are not reached by the loop above. Without
    // this pass their records would vanish from the saved file.
    if (!placeholdersOf([](int t) { return t < 0 || t >= kResourceCategoryCount; }))
        return false;

    if (context.pack && context.packUserFonts && !context.usedFonts.empty()) {
        const std::vector<std::uint64_t> packed = PackFonts(writer, context.usedFonts);
        if (!packed.empty())
            section.UpdateResult(
                section.WriteUInt64ArrayAsArray("UsedFonts", packed.data(), packed.size()));
    }
    // Written last because the total is known only now. OpenLibrary uses it as the upper end of
    // its index loop.
    section.UpdateResult(section.WriteInt("ObjectsCount", n));
    // Proxy data is kept outside the project file, so its outcome does not affect the result of
    // the save. Packed saves and saves without a project path leave it alone.
    if (!context.pack && m_pProxyManager && m_pProject && !projectPath.empty()) {
        m_pProxyManager->AddProxyFolder(m_pProject->GetProxyFolder());
        if (m_pProxyManager->UpdateProjectProxies(projectPath, m_Lists[kResourceVideo]))
            m_pProxyManager->SaveProxyInfo(GetAppDataFolder() + "Proxies.xml");
    }
    // Read before the section is closed. The modified state is cleared only if every write
    // reported to the section succeeded.
    const bool ok = section.GetResult();
    section.CloseProperties();
    if (clearModified && ok)
        m_nModified = 0;
    return ok;
}

// The single place where a read object enters the library. An empty reference is ignored, so
// callers can pass on the result of KeepAsPlaceholder unchecked.
void CResourceLibrary::TakeOpenedResource(const ResourceObjectRef& resource, bool merge) {
    if (!resource)
        return;
    if (resource->IsPlaceholder()) {
        // Its ObjectID is renumbered like any other merged resource; its stored id stays.
        if (merge)
            resource->m_nObjectID = GetNextObjectID();
        AddPlaceholder(resource);
        return;
    }
    if (!merge) {
        AppendToCategory(resource->GetObjectType(), resource);
        return;
    }
    // A merge may return a different object in place of the new one. That object then takes over
    // the stored id from the file being merged, so the id still leads to a resource in the
    // library.
    const ResourceObjectRef kept = AddResource(resource, true);
    if (kept && kept.Get() != resource.Get())
        kept->m_nStoredObjectID = resource->m_nStoredObjectID;
}

namespace {

// A placeholder of a record that its kind could not open, so that the next save keeps it.
ResourceObjectRef KeepAsPlaceholder(CStorageReader& storage, CResourceLibrary& library) {
    // Reads the same storage a second time, now as a bare record, after the real kind failed or
    // was not available.
    auto placeholder =
        ResourceObjectRef::Adopt(new CResourcePlaceholder(library.shared_from_this()));
    if (!placeholder->OpenObject(storage, {}))
        return {};
    return placeholder;
}

} // namespace

// Tries three outcomes in turn: a normal open, a load from a file the user picks, and a
// placeholder. The first two return early, so the end of the method is reached only when both have
// failed.
void CResourceLibrary::AddResourceToLibrary(int type, CStorageReader& storage,
                                            std::string& lastFolder,
                                            const ResourceLoadOptions& options, bool merge) {
    ResourceObjectRef resource = CreateResourceObject(type, shared_from_this());
    if (resource && resource->OpenObject(storage, options)) {
        TakeOpenedResource(resource, merge);
        return;
    }
    QC_LOG_WARNING("Resource open failed");
    // Auxiliary projects never ask the user; their failures go straight to the placeholder.
    if (resource && m_pProject && !m_pProject->IsAuxiliary()) {
        // A copy, because the load callback works on the resource and may change m_strCachedFile,
        // while the question and the offered name must keep the original path. If the file is
        // there, its location is not the problem, so the user is only told.
        const std::string path = resource->m_strCachedFile;
        if (PathFileExists(path)) {
            TellOpenError(path);
        } else if (FindMissingFile(
                       path, &resource->m_strCachedFile, lastFolder, GetResourceFilter(type),
                       [&](const std::string& chosen) { return resource->LoadFromFile(chosen); })) {
            // The medium now comes from another path than the stored one, so the library counts as
            // modified although it was only just opened.
            SetModifiedFlag(true);
            TakeOpenedResource(resource, merge);
            return;
        }
    }
    // Out of the lists, but its record is saved back and the next open tries it again. The
    // placeholder names the medium it stands for, so a user of the library can say which is lost.
    ResourceObjectRef placeholder = KeepAsPlaceholder(storage, *this);
    if (placeholder && resource)
        placeholder->m_strCachedFile = resource->m_strCachedFile;
    TakeOpenedResource(placeholder, merge);
}

// Returns false only without a project. A missing section means there is nothing to load, and a
// resource that fails becomes a matter for placeholders, so neither makes the open fail.
bool CResourceLibrary::OpenLibrary(CStorageReader& reader, LibraryLoadOptions& context,
                                   bool merge) {
    // Cleared at the start and not at the end, so that the flag set when a moved file is found
    // survives the open.
    m_nModified = 0;
    if (!m_pProject)
        return false;
    CPropertiesReader section = reader.OpenProperties(kLibrarySectionFmtid);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t packed = 0;
    section.ReadInt("PackedLibrary", &packed);
    // Holds the stored value only while the resources are being opened; it is set back to 0 before
    // the normal return.
    m_nPacked = packed;
    QC_LOG_INFO("Packed library: %i", packed);
    std::int32_t count = 0;
    section.ReadInt("ObjectsCount", &count);
    QC_LOG_INFO("Resources count: %i", count);

    // The count is outside data: bounded by the sub-storages present.
    std::vector<STATSTG> elements;
    if (reader.GetStorage())
        reader.GetStorage()->EnumElements(&elements);
    std::size_t storages = 0;
    for (const STATSTG& st : elements)
        storages += st.type == STGTY_STORAGE ? 1 : 0;
    // The signed 64-bit type keeps a negative count negative, so the loop does not run at all. A
    // count of 5000000 is cut to 1000000, and with three sub-storages present the loop ends once
    // three have been opened.
    const std::int64_t limit = std::min<std::int64_t>(count, kMaxStoredResources);

    // One folder per category, each starting at the project's own. A pick for a missing video thus
    // does not move the dialog for images.
    std::array<std::string, kResourceCategoryCount> lastFolder;
    lastFolder.fill(FolderOf(m_pProject->GetProjectFilePath()));
    std::set<std::int32_t> read;
    std::size_t opened = 0;
    for (std::int64_t i = 0; i < limit && opened < storages; ++i) {
        std::int32_t id = -1;
        section.ReadInt("ObjectID" + std::to_string(i), &id);
        // Two values naming one sub-storage read it once.
        if (id < 0 || !read.insert(id).second)
            continue;
        CStorageReader sub = reader.OpenStorage("Object" + std::to_string(id));
        if (sub.IsFailed())
            continue;
        ++opened;
        std::int32_t type = -1;
        sub.OpenProperties(kResourceSectionFmtid).ReadInt("ObjectType", &type);
        QC_LOG_INFO("Resource type: %d", type);
        // The type comes from the file. It must pass this test before it is used to create an
        // object or to index lastFolder.
        if (!IsMadeByRegisteredKind(type)) {
            TakeOpenedResource(KeepAsPlaceholder(sub, *this), merge);
            continue;
        }
        // These two kinds go into the library whatever their open returned. An animation consists
        // of many files, so its missing frames are looked for one by one instead of through
        // AddResourceToLibrary.
        if (type == kResourceAnimation || type == kResourceMulticam) {
            ResourceObjectRef resource = CreateResourceObject(type, shared_from_this());
            const bool ok = resource->OpenObject(sub, context);
            if (type == kResourceAnimation && !ok) {
                QC_LOG_WARNING("CResourceAnimation open failed");
                if (!m_pProject->IsAuxiliary()) {
                    // Each missing frame gets its own question, and refusing one does not end the
                    // search for the others. All of them share the animation folder, so frames
                    // moved together are found quickly after the first pick.
                    const std::vector<std::string> frames = resource->GetFramePaths();
                    for (std::size_t f = 0; f < frames.size(); ++f)
                        if (!frames[f].empty() && !PathFileExists(frames[f]) &&
                            FindMissingFile(frames[f], nullptr, lastFolder[kResourceAnimation],
                                            GetResourceFilter(kResourceImage),
                                            [&](const std::string& chosen) {
                                                return resource->RelocateFrame(f, chosen);
                                            }))
                            SetModifiedFlag(true);
                }
            }
            TakeOpenedResource(resource, merge);
            continue;
        }
        AddResourceToLibrary(type, sub, lastFolder[std::size_t(type)], context, merge);
    }

    std::vector<std::uint64_t> fonts;
    if (section.ReadUInt64Array("UsedFonts", &fonts) && !fonts.empty()) {
        QC_LOG_INFO("Used fonts count: %d", int(fonts.size()));
        // Only the ids are handed back here; the font data stays in the file until RecoverFonts
        // reads it.
        context.fontIds = std::move(fonts);
    } else {
        QC_LOG_INFO("No used fonts found");
    }
    m_nPacked = 0;
    QC_LOG_INFO("Resources loaded");
    return true;
}

// Writes each packed font to the cache as <id>.font with its digest in <id>.md5. One bad font
// makes the result false but does not stop the others.
bool CResourceLibrary::RecoverFonts(CStorageReader& reader, const std::string& name,
                                    const std::vector<std::uint64_t>& ids) {
    // The name becomes part of a path below. GUID text holds no separators or dots, so a name such
    // as ../x cannot lead out of the Fonts folder.
    if (!IsGuidFolderName(name)) {
        QC_LOG_ERROR("Font folder name refused: not a GUID");
        return false;
    }
    const std::string folder = GetAppDataFolder() + "FileCache/Fonts/" + name + "/";
    bool ok = true;
    for (std::uint64_t id : ids) {
        CStorageStream stream = reader.OpenStream("Font_" + std::to_string(id));
        // An id without a stream is passed over and does not count as a failure.
        if (stream.IsFailed())
            continue;
        if (stream.GetHeldStreamSize() > kMaxFontFileBytes) {
            ok = false;
            continue;
        }
        std::error_code error;
        // The error code form does not throw. If the folder could not be made, the write below
        // fails and reports it.
        std::filesystem::create_directories(folder, error);
        const std::string fontFile = folder + std::to_string(id) + ".font";
        const std::string md5File = folder + std::to_string(id) + ".md5";
        const std::string md5 = qc::hashes::StreamMD5Full(stream.GetStream());
        if (md5.empty()) {
            ok = false;
            continue;
        }
        // The small digest file is checked first. Only if it does not match is the font file
        // itself hashed, and a match then renews the digest file without writing the font again.
        if (PathFileExists(fontFile)) {
            if (qc::hashes::CompareFileMD5(md5File, md5))
                continue;
            if (qc::hashes::GetFileMD5(fontFile, false) == md5) {
                qc::hashes::SaveMD5(md5File, md5);
                continue;
            }
        }
        if (SaveStreamToFile(stream.GetStream(), fontFile) < 0) {
            QC_LOG_ERROR("Failed to write font to file: %s", fontFile.c_str());
            ok = false;
        } else {
            // Written only after the font file succeeded, so a failed write does not record a
            // digest for contents that never arrived.
            qc::hashes::SaveMD5(md5File, md5);
        }
    }
    return ok;
}
