/*
 * Holds what library resources of different kinds share: identity, file data, copying, writing to
 * a file and thumbnails, along with a process-wide icon store and application data folder behind
 * one mutex. A thumbnail starts as PNG data in m_ThumbnailStream, is decoded, goes into the icon
 * store, and the resource keeps just the returned ids, with -1 for none. ResetFileData drops the
 * state tied to the current file and has to run before another file is taken on. At the end,
 * ConvertTo32Image turns palette or three-byte pictures into four-byte pixels through a table of
 * sixteen loop variants.
 */
#include "model/library/ResourceObject.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/digest/Hashes.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/streams/StreamHelper.h"
#include "model/entities/EntityServices.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

using qc::text::EqualsNoCase;
using qc::text::Format;
using qc::text::ToLower;

using namespace qc::library;

const FMTID kResourceSectionFmtid = *GuidFromString("{7F36DF05-8B6B-445D-9FAF-DA7E77DABE39}");

namespace qc::library {

namespace {

// Keeps every picture for the life of the program.
class CMemoryIconStore : public IResourceIconStore {
public:
    // The id is the position in the list, so the first picture gets 0. Nothing is ever removed,
    // which keeps issued ids valid. The pixels are moved out of the argument, so the caller must
    // be finished with the picture.
    int AddIcon(CBufferedImage& picture) override {
        std::lock_guard lock(m_mutex);
        auto kept = std::make_unique<CBufferedImage>();
        kept->MoveFrom(picture);
        m_icons.push_back(std::move(kept));
        return int(m_icons.size()) - 1;
    }

private:
    // Guards m_icons, so that adding a picture and working out its id happen as one step.
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CBufferedImage>> m_icons;
};

// The one mutex guards both the store pointer and the folder.
struct ServiceState {
    std::mutex mutex;
    std::shared_ptr<IResourceIconStore> icons;
    std::string appData;
};

ServiceState& State() {
    // Built on first use, so code that runs during static initialization can already call it; the
    // language makes that first call thread-safe.
    static ServiceState state;
    return state;
}

} // namespace

std::shared_ptr<IResourceIconStore> GetResourceIconStore() {
    std::lock_guard lock(State().mutex);
    // Check and creation happen under one lock, so two threads calling for the first time get the
    // same store.
    if (!State().icons)
        State().icons = std::make_shared<CMemoryIconStore>();
    return State().icons;
}

void SetResourceIconStore(std::shared_ptr<IResourceIconStore> store) {
    std::lock_guard lock(State().mutex);
    // A null store makes the next GetResourceIconStore create a new one in memory. Ids that
    // resources already hold came from the former store.
    State().icons = std::move(store);
}

std::string GetAppDataFolder() {
    std::lock_guard lock(State().mutex);
    // An empty string means no folder was set, and the user's data folder is used.
    if (State().appData.empty())
        return fsutil::GetUserDataFolder();
    return State().appData;
}

void SetAppDataFolder(std::string folder) {
    // Adds the closing slash, so "/tmp/x" becomes "/tmp/x/". An empty folder stays empty, which
    // brings back the default.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::lock_guard lock(State().mutex);
    State().appData = std::move(folder);
}

} // namespace qc::library

std::string MakeResourceUID() {
    std::string text = ToLower(GuidToString(NewGuid()));
    std::string uid;
    // Strips braces and dashes from the lower-case GUID text, so "{7F36DF05-8B6B-..." becomes
    // "7f36df058b6b...", 32 digits in all.
    for (char c : text)
        if (c != '-' && c != '{' && c != '}' && c != ' ')
            uid += c;
    // Text that does not have the expected digest form gives an empty UID, not a malformed one.
    return IsHexDigestName(uid) ? uid : std::string();
}

bool HasPngSignature(IStream* stream) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::uint8_t head[8] = {};
    if (!stream || GetStreamSize(stream) <= sizeof head) // the signature and at least one byte
        return false;
    const bool ok = ReadStreamBytes(stream, head, sizeof head) >= 0 &&
                    std::memcmp(head, kSignature, sizeof head) == 0;
    // Rewinds so that the next reader starts at the first byte; the early return above leaves the
    // position alone.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return ok;
}

CResourceObject::CResourceObject(const std::shared_ptr<CResourceLibrary>& library)
    : m_strResourceUID(MakeResourceUID()), m_Library(library) {}

CResourceObject::~CResourceObject() {
    m_MediaStream.reset();
    m_ThumbnailStream.reset();
    CloseFileHandle();
    m_WaveformData.Reset();
    m_ListRecord.Reset();
    // Needs m_strMD5, which is still intact here; the in-memory waveform data has been released
    // before its file is removed.
    DeleteWaveformFile();
}

void CResourceObject::CloseFileHandle() {
    // 0 is a valid descriptor, so just negative values mean that no file is open. After the reset
    // to -1 a repeated call does nothing.
    if (m_hFile >= 0)
        ::close(m_hFile);
    m_hFile = -1;
}

void CResourceObject::DeleteWaveformFile() const {
    // The MD5 is stored text: only a 32-digit name reaches the file system.
    if (auto path = GetWaveformPath(m_strMD5)) {
        // With an error code a missing file or a failed removal is ignored instead of thrown,
        // which matters because the destructor calls this.
        std::error_code ec;
        std::filesystem::remove(*path, ec);
    }
}

ResourceObjectRef CResourceObject::CreateCopy() const {
    // Makes a plain CResourceObject; a derived class has to override this, as the movement map
    // does, or its copies lose the derived part.
    auto copy = ResourceObjectRef::Adopt(new CResourceObject(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

void CResourceObject::CopyFrom(const CResourceObject& other) {
    m_Library = other.m_Library;
    m_nObjectID = other.m_nObjectID;
    // The copy takes over the UID and the object ID too, so it stands for the same resource and
    // not for a new one.
    m_strResourceUID = other.m_strResourceUID;
    m_nObjectType = other.m_nObjectType;
    m_bObjectInStream = other.m_bObjectInStream;
    m_strMD5 = other.m_strMD5;
    m_strFileName = other.m_strFileName;
    m_nVolumeNumber = other.m_nVolumeNumber;
    m_strSourceFile = other.m_strSourceFile;
    m_strCachedFile = other.m_strCachedFile;
    m_nCloudID = other.m_nCloudID;
    m_nMediaSize = other.m_nMediaSize;
    m_nWaveformState = other.m_nWaveformState;
    m_ThumbnailSize = other.m_ThumbnailSize;
    m_nThumbnailImageID = other.m_nThumbnailImageID;
    m_nSmallThumbnailImageID = other.m_nSmallThumbnailImageID;
    // The media stream is cloned, so each object reads at its own position; without one in the
    // source, the copy has none either.
    m_MediaStream.reset();
    if (other.m_MediaStream)
        CloneStreamToMemory(other.m_MediaStream.get(), &m_MediaStream);
    // Shared, not cloned: both objects move the same read position, so a reader has to seek first,
    // as CreateThumbnailFromStream does.
    m_ThumbnailStream = other.m_ThumbnailStream;
}

const CResourceMediaInfo& CResourceObject::GetMediaInfo() const {
    // Static because a reference is returned; the empty value has to outlive the call.
    static const CResourceMediaInfo empty;
    return empty;
}

std::string CResourceObject::GetFileExtension(int /*format*/) const {
    std::string ext;
    qc::fsutil::SplitPath(m_strFileName, nullptr, nullptr, nullptr, &ext);
    return ext;
}

std::shared_ptr<IResourceIconStore> CResourceObject::GetImageManager() const {
    return GetResourceIconStore();
}

std::string CResourceObject::GetNameWithID() const {
    return Format("%s; ID=%i", m_strFileName.c_str(), m_nObjectID);
}

void CResourceObject::ReplaceEverywhere(const ResourceObjectRef& old) {
    // Does nothing when the resource has no library. Otherwise the library gets a reference to
    // this object, to take the place of the old one.
    if (auto library = GetLibrary())
        library->ReplaceResource(old, ResourceObjectRef(this));
}

bool CResourceObject::IsSameUID(const std::string& uid) const {
    return EqualsNoCase(m_strResourceUID, uid);
}

std::string CResourceObject::GetFileMD5ForType(int type, const std::string& path) {
    // Movement maps are not hashed: they all get the same text, so it cannot tell two maps apart.
    // It is not a 32-digit name either, so DeleteWaveformFile finds nothing to remove for it.
    if (type == kResourceMoveMap)
        return "empty";
    return qc::hashes::GetFileMD5(path, UseQuickMD5(type));
}

int CResourceObject::IsAutoRemovable() const {
    // A LUT with colour web points is kept even when it was created automatically.
    if (m_nObjectType == kResourceLUT && HasColorWebPoints())
        return 0;
    return m_nAutoCreated;
}

void CResourceObject::ResetFileData() {
    // Has to precede the clearing of m_strMD5, from which the file name is made.
    DeleteWaveformFile(); // of the MD5 the resource had
    m_strMD5.clear();
    m_strFileName.clear();
    m_strCachedFile.clear();
    m_WaveformData.Reset();
    m_nWaveformState = 0;
    m_MediaStream.reset();
    CloseFileHandle();
    // -1 marks both pictures as missing, so the next CreateThumbnailImages builds them again. The
    // UID, type, source path and media size are left as they are.
    m_nThumbnailImageID = -1;
    m_nSmallThumbnailImageID = -1;
    m_ThumbnailStream.reset();
}

std::uint32_t CResourceObject::UpdateVolumeNumber() {
    // Goes by the source path, not the cached file, so m_strSourceFile must be set first.
    m_nVolumeNumber = GetPathVolumeSerial(m_strSourceFile);
    return m_nVolumeNumber;
}

bool CResourceObject::CopyToFile(const std::string& path) const {
    // Written beside the target under a fresh name and renamed over it: a failed write leaves an
    // existing file as it was.
    const std::filesystem::path target(path);
    // A bare name such as "a.mp4" has no parent, so the current folder is used. The temporary file
    // has to be in the target's folder because rename does not work across file systems.
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ".qc-copy-XXXXXX").string();
    // mkstemp creates the file and replaces the six X's in place, so from here on pattern holds
    // the real name.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::close(fd);
    bool ok = false;
    if (m_bObjectInStream) {
        ok = SaveStreamToFile(m_MediaStream.get(), pattern) >= 0;
    } else {
        std::error_code ec;
        // Overwriting has to be allowed, as mkstemp has already created an empty file under this
        // name.
        std::filesystem::copy_file(m_strCachedFile, pattern,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ok = !ec;
    }
    // The rename runs just after a complete write; if either step fails, the temporary file is
    // deleted and the target is untouched.
    ok = ok && ::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

std::string CResourceObject::GetThumbnailKey() const {
    // The kinds listed here use a fixed key, so resources of one kind share it. Other kinds go by
    // their content's MD5, which is empty after ResetFileData.
    switch (m_nObjectType) {
    case kResourceAudio:
        return "AUDIO";
    case kResourceAnimation:
        return "ANIMATION";
    case kResourceMoveMap:
        return "MOVEMAP";
    case kResourceLUT:
        return "LUTS";
    case kResourceTelemetry:
        return IsCameraTelemetry() ? "GOPRO" : "GPX";
    default:
        return m_strMD5;
    }
}

bool CResourceObject::CreateThumbnailImages() {
    // An image that already has an id is not made again.
    const bool wantSmall = m_nSmallThumbnailImageID == -1;
    const bool wantMain = m_nThumbnailImageID == -1;
    auto store = GetImageManager();
    ThumbnailIds ids = CreateThumbnailFromStream(
        store.get(), wantMain, wantSmall ? std::optional(std::pair{32, 24}) : std::nullopt, {});
    // An id of -1 means that no picture was made, so it must not overwrite the stored one.
    if (ids.smallId != -1)
        m_nSmallThumbnailImageID = ids.smallId;
    if (ids.mainId != -1)
        m_nThumbnailImageID = ids.mainId;
    return ids.ok;
}

CResourceObject::ThumbnailIds
CResourceObject::CreateThumbnailFromStream(IResourceIconStore* store, bool makeMain,
                                           std::optional<std::pair<int, int>> smallSize,
                                           const ResizeCallable& resize) const {
    ThumbnailIds ids;
    if (!m_ThumbnailStream || !store || (!makeMain && !smallSize))
        return ids;
    CBufferedImage decoded;
    // The stream may be shared with copies of this resource, so its position can be anywhere.
    m_ThumbnailStream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (!decoded.LoadFromStream(false, m_ThumbnailStream.get())) {
        // Data the reader does not take as PNG is no failure; PNG it cannot decode is.
        ids.ok = !HasPngSignature(m_ThumbnailStream.get());
        return ids;
    }
    const bool hasPixels = decoded.Width() > 0 && decoded.Height() > 0;
    if (smallSize && hasPixels) {
        // Screen scaling can enlarge the requested size but not shrink it: for a width of 32, a
        // scaled value of 64 gives 64, and 24 still gives 32.
        const int w = std::max(smallSize->first, ScaleToScreenX(smallSize->first));
        const int h = std::max(smallSize->second, ScaleToScreenY(smallSize->second));
        CBufferedImage small;
        // If the small bitmap cannot be created, just the small picture is skipped; the main one
        // below is still made.
        if (small.Create(w, h, 32, true) >= 0 && small.Width() == w) {
            if (resize)
                resize(decoded, small);
            else
                decoded.StretchTo(small, 8);
            ids.smallId = store->AddIcon(small);
            QC_LOG_INFO("SmallThumbnailImageID=%d", ids.smallId);
        }
    }
    // Must stay after the small picture: the in-memory store moves the pixels out of decoded,
    // leaving nothing to shrink.
    if (makeMain && hasPixels) {
        ids.mainId = store->AddIcon(decoded);
        QC_LOG_INFO("ThumbnailImageID = %d", ids.mainId);
    }
    return ids;
}

// ---- ConvertTo32Image
// ----------------------------------------------------------------------------

namespace {

// One loop body; the sixteen cases of the kit's picture differ only in these four switches.
template <bool kAlphaChannel, bool kGlobalAlpha, bool kTransparent, bool kPaletteAlpha>
void ConvertRows(const KitPicture& p, std::uint8_t* target, std::ptrdiff_t step) {
    const int m = p.globalAlpha;
    for (int y = 0; y < p.height; ++y) {
        // Turns the picture upright: with height 3, output row 0 reads source row 2. The alpha
        // plane is read in the same order with its own step.
        const int sourceRow = p.height - 1 - y; // the kit keeps rows bottom-up
        const std::uint8_t* src = p.pixels + sourceRow * p.rowStep;
        const std::uint8_t* alphaRow = kAlphaChannel ? p.alpha + sourceRow * p.alphaStep : nullptr;
        std::uint8_t* out = target + y * step;
        for (int x = 0; x < p.width; ++x, out += 4) {
            int paletteA = 255;
            int index = -1;
            if (p.palette) {
                index = src[x];
                // Each palette entry has four bytes, three of colour and one of alpha, so index 5
                // starts at byte 20.
                const std::uint8_t* entry = p.paletteEntries + 4 * index;
                out[0] = entry[0];
                out[1] = entry[1];
                out[2] = entry[2];
                paletteA = entry[3];
            } else {
                // Without a palette a pixel takes three bytes, copied in the order they have.
                out[0] = src[3 * x];
                out[1] = src[3 * x + 1];
                out[2] = src[3 * x + 2];
            }
            int a = kAlphaChannel ? alphaRow[x] : 255;
            // Adding 1 lets the shift by 8 stand in for a division by 255. With m = 127, a channel
            // value of 200 gives 128 * 200 >> 8 = 100, and a picture without a channel gets 127.
            if constexpr (kGlobalAlpha)
                a = kAlphaChannel ? ((m + 1) * a) >> 8 : (m * 255 + 255) >> 8;
            if (p.palette) {
                // A transparent pixel stays at 0, because the palette step below multiplies that
                // 0.
                if (kTransparent && index == p.transparentIndex)
                    a = 0;
                // A palette alpha of 255 leaves a unchanged; 128 turns 255 into 255 * 129 >> 8 =
                // 128.
                if (kPaletteAlpha)
                    a = (a * (paletteA + 1)) >> 8;
            }
            // The colour bytes are not multiplied by alpha, so the result is straight alpha.
            out[3] = std::uint8_t(a);
        }
    }
}

using ConvertFn = void (*)(const KitPicture&, std::uint8_t*, std::ptrdiff_t);

template <int kCase> constexpr ConvertFn CaseFn() {
    // Bits 1, 2, 4 and 8 switch on the alpha channel, global alpha, transparent index and palette
    // alpha; case 5 has the channel and the transparent index. ConvertTo32Image must build its
    // index from the same bits.
    return &ConvertRows<(kCase & 1) != 0, (kCase & 2) != 0, (kCase & 4) != 0, (kCase & 8) != 0>;
}

template <int... kCases> constexpr auto MakeTable(std::integer_sequence<int, kCases...>) {
    return std::array<ConvertFn, sizeof...(kCases)>{CaseFn<kCases>()...};
}

// Filled at compile time, with entry n holding case n.
constexpr auto kConvertTable = MakeTable(std::make_integer_sequence<int, 16>{});

} // namespace

void ConvertTo32Image(const KitPicture& picture, std::uint8_t* target, std::ptrdiff_t step) {
    // A null target is logged as an error, whereas a picture without usable data returns silently
    // below and leaves the target as it was. The target needs 4 * width bytes in each row, with
    // rows step bytes apart.
    if (!target) {
        qc::log::Write(qc::log::Error, __FILE__, __LINE__, "ConvertTo32Image",
                       "Buffer mapping failed");
        return;
    }
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0 ||
        (picture.palette && !picture.paletteEntries))
        return;
    // The palette bits are set just for palette pictures. One with transparent index 0, global
    // alpha 128, no alpha channel and no palette alpha gives 2 | 4 = 6. A global alpha of 255
    // changes nothing and sets no bit.
    const int index = (picture.alpha ? 1 : 0) | (picture.globalAlpha < 255 ? 2 : 0) |
                      (picture.palette && picture.transparentIndex >= 0 ? 4 : 0) |
                      (picture.palette && picture.paletteAlpha ? 8 : 0);
    kConvertTable[std::size_t(index)](picture, target, step);
}
