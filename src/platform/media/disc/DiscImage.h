#pragma once
// The compilation image: the folders and files that are to be written to a disc or an ISO file,
// as a tree of items addressed by integer indexes (the root is item 0, indexes are never reused
// within one image). A file item keeps its source path; its name on the disc starts as the
// source's file name. The size is that of the ISO 9660 image (Rock Ridge and Joliet names) libisofs
// makes of the tree, in 2048-byte blocks, file system included.
//
// Item properties (GetItemProperty):
//   1 the parent's index (-1 for the root), 2 the name (a folder's ends with a backslash),
//   3 the size in KB (whole, rounded down), 5 1 for a folder, else 0, 6 1 for an item of an
//   imported session, else 0, 7 the last-write time as an OLE date (days since 1899-12-30).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/media/core/Object.h"
#include "platform/media/core/Value.h"

namespace media {

inline constexpr GUID IID_IDiscImage{
    0x057FDC07, 0xA1BF, 0x4093, {0x9E, 0xE4, 0x5C, 0xDE, 0xAD, 0x11, 0x78, 0x4D}};

// Image modes.
constexpr std::int32_t kDiscImageData = 2;
constexpr std::int32_t kDiscImageDvdVideo = 3;

class IDiscImage : public virtual Object {
public:
    static constexpr GUID IID = IID_IDiscImage;
    // 2 data, 3 DVD video; 6 and 7 are kept as values. E_INVALIDARG for others.
    virtual Result SetMode(std::int32_t mode) = 0;
    virtual std::int32_t GetMode() const = 0;
    // The volume name (the root's name).
    virtual Result SetVolumeName(const std::string& name) = 0;
    virtual Result GetItemProperty(std::int32_t property, std::int32_t item, Value* out) = 0;
    // An empty folder under the parent folder. E_INVALIDARG for a parent that is no folder, an
    // empty name or one holding a slash or a NUL.
    virtual Result AddFolderItem(std::int32_t parent, const std::string& name,
                                 std::int32_t* item) = 0;
    // A file under the parent folder, named as the source's file name. E_INVALIDARG as above,
    // E_FAIL when the source is not a regular file (after links).
    virtual Result AddFileItem(std::int32_t parent, const std::string& source,
                               std::int32_t* item) = 0;
    virtual Result RenameItem(std::int32_t item, const std::string& name) = 0;
    // E_INVALIDARG when the new parent is no folder, or the item itself or one of its folders.
    virtual Result MoveItem(std::int32_t item, std::int32_t parent) = 0;
    // The item and everything under it; the root cannot be removed.
    virtual Result RemoveItem(std::int32_t item) = 0;
    // Every item but the root.
    virtual Result ClearItems() = 0;
    // -1 when there is none.
    virtual Result GetFirstChild(std::int32_t parent, std::int32_t* item) = 0;
    virtual Result GetNextSibling(std::int32_t item, std::int32_t* next) = 0;
    // An item of a session already on the disc (read back from it): listed, counted in no file
    // size of its own and not written again.
    virtual Result AddImportedItem(std::int32_t parent, const std::string& name, bool folder,
                                   std::int64_t bytes, std::int64_t modified,
                                   std::int32_t* item) = 0;
    // Forgets the items of an imported session.
    virtual Result DropImported() = 0;
    // The image's size in 2048-byte blocks. E_FAIL (and the reason in GetLastError) when libisofs
    // cannot make the image, e.g. a source file vanished.
    virtual Result GetSizeInBlocks(std::int64_t* blocks) = 0;
    // Writes the image of the tree into an ISO file.
    virtual Result WriteIsoFile(const std::string& path) = 0;
    // Writes the image to a libburn drive address ("stdio:PATH" for a file) at a speed in bytes
    // per second (0 the fastest); close: no further session. progress gets the state (9/10
    // lead-in, 11 writing, 12/13 lead-out) and the blocks written and answers true to cancel.
    // S_OK written, S_FALSE cancelled, E_FAIL failed (the reason in GetLastError).
    virtual Result
    WriteToDrive(const std::string& address, std::int32_t speed, bool close,
                 const std::function<bool(std::int32_t, std::int64_t)>& progress) = 0;
    virtual std::string GetLastError() const = 0;
};

Ref<IDiscImage> CreateDiscImage();

} // namespace media
