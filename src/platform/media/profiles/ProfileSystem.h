#pragma once
// The profile system: an ordered list of output profiles (property documents) that loads from and
// saves to one profile file. The list holds the documents themselves: a profile got from it and
// edited is edited in the list.
//
// The file is one property document (the document's XML form) whose root is "ProfileList" and
// which holds each profile, in list order, as a child document "Profile". It is outside input: the
// document's reader takes only a regular file within its size cap, nesting within its depth cap.
//
// Results: S_OK; E_INVALIDARG for an index outside the list or a null profile. Load replaces the
// list; when the file is missing (STG_E_FILENOTFOUND), unreadable or not a regular file
// (STG_E_ACCESSDENIED, STG_E_READFAULT), too large (E_OUTOFMEMORY) or damaged (E_INVALIDARG: not
// XML, another root, a "Profile" entry that is not a document, a value out of its range) the list
// is left empty. Save writes a temporary file beside the target and renames it over the target, so
// a failed save (STG_E_WRITEFAULT) leaves the previous file as it was.

#include <cstdint>
#include <filesystem>

#include "platform/media/core/PropertyBag.h"

namespace media {

// profile-system object
inline constexpr GUID CLSID_ProfileSystem{
    0xA344D606, 0x303B, 0x462C, {0xAA, 0x3D, 0xBE, 0x49, 0xB6, 0x4E, 0x3C, 0xAB}};
inline constexpr GUID IID_IProfileSystem{
    0xE0E666A9, 0x5C05, 0x4081, {0x9B, 0x27, 0x57, 0xA1, 0xC3, 0x4C, 0x79, 0x1E}};

// The file's root and the name of each profile in it.
inline constexpr const char* kProfileListRoot = "ProfileList";
inline constexpr const char* kProfileEntry = "Profile";

class IProfileSystem : public virtual Object {
public:
    static constexpr GUID IID = IID_IProfileSystem;

    virtual Result Load(const std::filesystem::path& path) = 0;
    virtual Result Save(const std::filesystem::path& path) const = 0;
    virtual std::int32_t GetCount() const = 0;
    // The profile at the index (a new reference to the document in the list).
    virtual Result GetProfile(std::int32_t index, Ref<IPropertyBag>& profile) const = 0;
    // Puts the document in place of the profile at the index.
    virtual Result SetProfile(std::int32_t index, IPropertyBag* profile) = 0;
    virtual Result AppendProfile(IPropertyBag* profile) = 0;
    // Index 0 to count (count appends).
    virtual Result InsertProfile(std::int32_t index, IPropertyBag* profile) = 0;
    virtual Result RemoveAll() = 0;
    virtual Result DeleteProfile(std::int32_t index) = 0;
    // Takes the profile at `source` out of the list and puts it in at `target` of the list that is
    // left (0 to count - 1): moving 1 to 0 and 1 to 2 swap it with its neighbours.
    virtual Result MoveProfile(std::int32_t target, std::int32_t source) = 0;
};

Ref<Object> CreateProfileSystem();

} // namespace media
