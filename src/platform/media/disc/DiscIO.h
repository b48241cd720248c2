#pragma once
// The disc I/O object: the drives of the machine and the image recorder (an ISO file written like a
// disc, listed last with an empty path), the disc in the current drive, erasing and writing the
// compilation image. Detection, disc reading, erasing and writing run on the object's one worker
// thread, joined when the object goes; their ends are events:
//   dispatch id 1 (kind, code): 1 the current drive's disc is known or changed (the code is the
//     selection's number, GetInfoSerial), 2 the drives are
//     found (code 10), 7 an erase ended (code 10 success), 8 a session was imported (10 success),
//     11 an operation ended;
//   dispatch id 2 (operation 11, state, blocks written, cancel by reference): a write's progress,
//     states 9/10 lead-in, 11 writing, 12/13 lead-out; a sink setting cancel to true stops it.
// Result codes: 10 success, 1 failed, 2 cancelled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/MediaFile.h"
#include "platform/media/core/Object.h"
#include "platform/media/disc/DiscImage.h"

namespace media {

inline constexpr GUID CLSID_DiscIO{
    0x0641004A, 0xC56C, 0x4518, {0x98, 0x43, 0xA9, 0x81, 0xE9, 0x29, 0xBC, 0x53}};
inline constexpr GUID IID_IDiscIO{
    0x27F0784A, 0xFBFE, 0x4A86, {0xA8, 0x64, 0x4E, 0x04, 0x7B, 0x43, 0x69, 0xF6}};
inline constexpr GUID IID_IDiscIOEvents{
    0xA43D47A7, 0x7A1F, 0x4148, {0xAC, 0xD1, 0x87, 0xB0, 0x04, 0x2A, 0x50, 0x1F}};

constexpr std::int32_t kDiscEventDetect = 0, kDiscEventInfo = 1, kDiscEventDrives = 2,
                       kDiscEventErased = 7, kDiscEventImported = 8, kDiscEventDone = 11;
constexpr std::int32_t kDiscDispatchEvent = 1, kDiscDispatchProgress = 2;
constexpr std::int32_t kDiscOk = 10, kDiscFailed = 1, kDiscCancelled = 2;
constexpr std::int32_t kDiscOperationWrite = 11;
constexpr std::int32_t kDiscMediaImageFile = 120;

// A drive as its provider lists it.
struct DiscDrive {
    std::string path; // empty for the image recorder
    std::string vendor, product, revision;
};

// The disc in a drive.
struct DiscStatus {
    std::int32_t media = 0;           // the profile number; 0 no disc, 255 unknown
    std::int32_t state = -1;          // 0 blank, 1 appendable, 2 full or closed, -1 unknown
    std::int64_t capacityBlocks = -1; // free 2048-byte blocks, -1 when not known
    std::int64_t usedBlocks = 0;      // blocks written already
    std::int32_t sessions = 0;
    std::vector<std::int32_t> speeds; // bytes per second
    std::string sessionImage;         // where the sessions are read: an image file or the drive
};

// A write's progress: state and blocks written; true stops the write.
using DiscProgress = std::function<bool(std::int32_t state, std::int64_t blocks)>;

// Where the drives come from: libburn's drives on a machine, a script in tests.
class IDiscDriveProvider {
public:
    virtual ~IDiscDriveProvider() = default;
    virtual std::vector<DiscDrive> Scan() = 0;
    virtual DiscStatus Inspect(const DiscDrive& drive) = 0;
    // Result codes as above.
    virtual std::int32_t Erase(const DiscDrive& drive, std::int32_t method, std::int32_t speed) = 0;
    virtual std::int32_t Write(const DiscDrive& drive, IDiscImage& image, std::int32_t speed,
                               bool close, const DiscProgress& progress) = 0;
};

// libburn's optical drives.
std::unique_ptr<IDiscDriveProvider> CreateBurnDriveProvider();

class IDiscIO : public virtual Object, public IEventSource {
public:
    static constexpr GUID IID = IID_IDiscIO;
    // The image written by WriteImage.
    virtual Result AttachImage(IDiscImage* image) = 0;
    virtual Result GetImage(Ref<IDiscImage>* image) = 0;
    virtual Result GetResult(std::int32_t* result) = 0;
    virtual Result GetBusy(std::int16_t* busy) = 0;
    virtual Result DetectDrives() = 0;
    virtual Result GetDriveCount(std::int32_t* count) = 0;
    virtual Result GetCurrentDrive(std::int32_t* index) = 0;
    virtual Result SelectDrive(std::int32_t index) = 0;
    // Each selection's number: its disc event (kind 1) carries it as the code, so a listener can
    // leave out the readings of selections that a newer one replaced.
    virtual Result GetInfoSerial(std::int32_t* serial) = 0;
    // 4 path (empty for the image recorder), 5 vendor, 6 product, 7 revision.
    virtual Result GetDriveString(std::int32_t property, std::string* out) = 0;
    virtual Result GetSessionCount(std::int32_t* count) = 0;
    virtual Result ImportSession(std::int32_t session) = 0;
    // 8 media type, 9 disc state, 12 capacity in blocks (-1 unknown), 13 blocks in use.
    virtual Result GetDiscProperty(std::int32_t property, std::int32_t* out) = 0;
    virtual Result GetSpeedCount(std::int32_t* count) = 0;
    virtual Result SelectSpeed(std::int32_t index) = 0;
    virtual Result GetSpeed(std::int32_t* bytesPerSecond) = 0;
    // 0 quick, 1 full.
    virtual Result EraseDisc(std::int32_t method, bool byUser) = 0;
    // flag 0: the disc is finalized (or overburned), 1: left open for another session.
    virtual Result WriteImage(std::int32_t flag) = 0;
    virtual Result SetImageFile(const std::string& path) = 0;
    virtual std::string GetLastError() = 0;
};

// Drives from the provider (libburn's when null) and the image recorder last.
Ref<IDiscIO> CreateDiscIO(std::unique_ptr<IDiscDriveProvider> provider = nullptr);

// The last session of an ISO file (or of the disc in a drive, by its address) read into the image
// as imported items (property 6 = 1) under the root. Names that are not valid UTF-8 come with
// replacement characters. E_FAIL, the image unchanged, when the file cannot be read as an image.
Result ImportIsoSession(IDiscImage& image, const std::string& isoPath);

// The image recorder's target check: not a directory or system file (links followed), its folder
// writable. The reason when refused, else empty.
std::string CheckImageTarget(const std::string& path);

} // namespace media
