#pragma once
// The template catalogue: one node type for the root, folders and templates, held through the
// program's intrusive count. Every walk or change of a children list (and of the root's removed
// list) holds the one program-wide recursive catalogue mutex; the lock order is "catalogue before
// project", and no pane call-back runs while it is held. Scalar fields are not guarded.
//
// Catalogue paths keep their stored form (".\Transitions\Fade.vproj", backslashes); local paths
// built from them and service addresses use "/".

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/refcount/BaseUnknown.h"

namespace qc::catalogue {

class CEffectTemplate;
using TemplateRef = MyMem::TRefPtr<CEffectTemplate>;

// The sixteen interface languages, index 0 (English) to 15.
constexpr int kLanguageCount = 16;
extern const char* const kLanguageCodes[kLanguageCount];

// State flags.
constexpr std::uint32_t kStatePresent = 0x01;
constexpr std::uint32_t kStateUpdate = 0x02;
constexpr std::uint32_t kStateSyncMark = 0x08;
constexpr std::uint32_t kStateFavouriteChanged = 0x10;
// Variation bits: the value, generated variants, and "make the children's variations".
constexpr std::uint8_t kVariationValueMask = 0xE0;
constexpr std::uint8_t kVariationChildren = 0x02;
// Template types of a node and of its scene ("TemplateType").
constexpr std::int32_t kTemplateTypeFolder = 0;
constexpr std::int32_t kTemplateTypeTransition = 2; // two objects, one for each side
constexpr std::int32_t kTemplateTypeEffect = 3;     // one object carrying the effects
constexpr std::int32_t kTemplateTypePreset = 6;     // an object preset
// Assign modes.
constexpr int kAssignFull = 1;
constexpr int kAssignUpdate = 2;
constexpr int kAssignIdentity = 4;

// What the catalogue needs of the program: its folders (each ending in "/"), the interface
// language, the service addresses, the favourites and the project model.
struct CatalogueEnvironment {
    std::string programFolder;
    std::string userTemplateFolder;
    std::string userDataFolder;
    int language = 0;
    std::string serviceBase; // template service, without "/v3/"
    std::string
        customTemplateUrl; // the publisher's "template_url" when its configuration is loaded
    bool updateXml = true; // false when a loaded publisher configuration's "update_xml" is
    std::function<bool(const std::string& nodeUid)> isFavourite;
    // Opens the project at a full path and adds one child per template scene (AddChildFromScene
    // and the transition fade counts); false when the project cannot be opened.
    std::function<bool(CEffectTemplate& node, const std::string& fullPath)> expandFromProject;
    // Makes the soft and sharp variations of the node's children.
    std::function<void(CEffectTemplate& node)> makeVariations;
};
CatalogueEnvironment& Environment();

// The program-wide recursive catalogue mutex.
std::recursive_mutex& CatalogueMutex();
using CatalogueLock = std::unique_lock<std::recursive_mutex>;

template <class T> class TLockedList {
public:
    TLockedList(T& list) : m_lock(CatalogueMutex()), m_list(&list) {}
    T& operator*() const { return *m_list; }
    T* operator->() const { return m_list; }

private:
    CatalogueLock m_lock;
    T* m_list;
};

// The list row a node is bound to (its m_pRecord), as the node refreshes it; the templates list
// implements it for its rows.
class ITemplateRow : public MyMem::IBaseUnknown {
public:
    // The row's first item, when it is an icon item: its icon, and its text unless iconOnly;
    // each set only when it differs. False when the first item is no icon item.
    virtual bool SetStateItem(std::int32_t icon, const std::string& text, bool iconOnly) = 0;
    // The row's second item, when it is a text item: its text. False when it is not.
    virtual bool SetNameItem(const std::string& text) = 0;
    // The rows below this row, in order (the records their nodes are bound to).
    virtual std::vector<const MyMem::IBaseUnknown*> ChildRows() const = 0;
};

class CEffectTemplate;
// The "soft" and "sharp" copies of the node's children: after each child whose variation is below
// 64, two copies (first "soft" with "~5", then "sharp" with "~0"; the other way round without
// softFirst). In each copy and the nodes below it whose type is not 0 and whose variation lacks
// 0x40: variation bit 0x80, " " + the postfix after every name, the suffix after the node id and
// the source id. Postfix texts as the language gives them.
void MakeTemplateVariations(CEffectTemplate& node, bool softFirst, const std::string& softText,
                            const std::string& sharpText);

class CEffectTemplate : public MyMem::IBaseUnknown {
public:
    static TemplateRef Create();
    TemplateRef Clone() const;
    bool Assign(const CEffectTemplate& other, int mode);

    // Look-ups: this node first, then the children depth first.
    TemplateRef FindTemplate(const std::string& nodeUid);
    TemplateRef FindBySourceUid(const std::string& uid);
    TemplateRef FindByLut(const std::string& lutName);
    TemplateRef FindByRecord(const MyMem::IBaseUnknown* record);
    TemplateRef FindParent(const CEffectTemplate* node);
    std::size_t IndexOfChild(const CEffectTemplate* node);

    // Collections over the subtree below this node.
    void CollectByPath(std::vector<TemplateRef>& out, const std::string& fullPath);
    void CollectDescendants(std::vector<TemplateRef>& out, bool all);
    void CollectPaths(std::vector<std::string>& out, bool all);
    int CountByPath(const std::string& fullPath);
    int CountDescendants();
    bool HasUserDescendant();
    bool HasDescendantNamed(const std::string& text);
    bool IsRemoved(const std::string& nodeUid);
    TLockedList<std::vector<TemplateRef>> LockChildren() { return {m_Children}; }
    TLockedList<std::vector<std::string>> LockRemoved() { return {m_Removed}; }

    // Names and display.
    std::string GetLocalizedName(bool strict) const;
    std::string GetName() const { return GetLocalizedName(false); }
    void SetName(const std::string& text);
    std::string GetStateText() const;
    int GetStateIcon() const;
    std::uint32_t GetBadgeFlags(bool favouriteTest) const;
    // The bound row's state icon and text, and its name.
    void UpdateRecord();
    // The bound row's busy icon: 1102 + frame (frames above 11 count as 0); the next frame, or
    // the frame given without a row or an icon item.
    std::int32_t SetBusyIcon(std::int32_t frame);

    // Paths.
    std::string GetFullPath(int location = -1) const;
    std::string GetServiceUrl() const;

    // Whole-tree operations.
    bool AddChild(TemplateRef child);
    bool RemoveChild(const CEffectTemplate* node);
    bool ExpandFromProject();
    void ResetToUserFolder();
    // Appends to parent a copy of the node bound to each row below `row` (found from this node),
    // in the rows' order, each filled from its own rows in turn.
    void RebuildFromRecords(const MyMem::IBaseUnknown* row, CEffectTemplate& parent);
    // Run on the root.
    static bool DeleteTemplate(CEffectTemplate& root, CEffectTemplate& node);
    bool RemoveTemplate(CEffectTemplate& node);

    MyMem::TRefPtr<MyMem::IBaseUnknown> m_pRecord;
    std::string m_NodeUid;
    std::int32_t m_Version = 0;
    std::int32_t m_PreviewVersion = 0;
    std::uint32_t m_State = 0;
    std::vector<std::pair<std::int32_t, std::string>> m_Names;
    std::int32_t m_PathType = 0;
    std::string m_Path;
    std::string m_SourceUid;
    std::string m_LutName;
    std::string m_Link;
    std::uint8_t m_Variation = 0;
    bool m_User = true;
    std::int32_t m_Type = -1;
    std::int32_t m_ClassId = -1;
    std::int32_t m_IconGroup = -1;
    bool m_Default = false;
    bool m_Transition = false;
    bool m_Duration = true;
    bool m_Preset = true;
    bool m_Sync = true;
    bool m_Expanded = true;
    bool m_PreviewExpanded = true;
    bool m_App = false;
    bool m_Persist = true;
    std::uint16_t m_FadeIn = 0;
    std::uint16_t m_FadeOut = 0;
    bool m_TextOff = false;
    std::uint8_t m_Flags = 0;
    std::vector<std::string> m_Removed;
    std::vector<TemplateRef> m_Children;
    // Set at the start of each drag of the node when it has a file (type not 0); never saved.
    bool m_DragReady = false;

protected:
    CEffectTemplate() = default;
};

// Free path helpers over the stored form.
std::string ResolveTemplatePath(const std::string& path, int location);
std::string NormalizeRelativePath(const std::string& path);
std::string GetFileTitle(const std::string& path);
std::string GetUserSegment(const std::string& path);
// Cached preview files, named by a template's source uid below the user data folder (or the
// folder given): "FileCache/Templates/Thumbnails/<uid>.jpg" and ".../Video/<uid>.mp4"; empty for
// a uid that is not of the catalogue's form, so that no path can leave the folder.
std::string GetThumbnailCachePath(const std::string& uid);
std::string GetThumbnailCachePathIn(const std::string& dataFolder, const std::string& uid);
std::string GetVideoCachePath(const std::string& uid);
// The picture a gallery shows for a uid: the user's cached one, else the one shipped in the
// program folder's "Templates/Thumbnails/<uid>.jpg"; empty when neither exists.
std::string FindThumbnailPath(const std::string& uid);
// The catalogue's uid form: letters, digits, "-", "_", ".", "{", "}"; no ".."; at most 128.
bool IsSafeUid(const std::string& uid);
// The name of each language from a "TitleTranslation" text ("en=Zoom;de=Zoomen"), falling back
// to English, the whole text, then the title.
std::vector<std::pair<std::int32_t, std::string>>
NamesFromTranslation(const std::string& translation, const std::string& title);

// ---- "templates.xml"
constexpr const char* kCatalogueFile = "templates.xml";
constexpr const char* kCatalogueNewFile = "templates_new.xml";
constexpr const char* kCatalogueOldFile = "templates_old.xml";
// Files over this size are not read.
constexpr std::uintmax_t kMaxCatalogueBytes = 64u << 20;
// A catalogue of more nodes than this is refused as damaged (the document finds a child by
// index in linear time, so reading grows with the square of a folder's size).
constexpr int kMaxCatalogueNodes = 20000;

// Reads the root and its subtree: from the text when one is given, else from `file` (empty: the
// user template folder's catalogue, else the program folder's). A file that exists but cannot be
// read is first copied beside itself as "templates_damaged.xml", so a later save never loses it.
bool LoadCatalogue(CEffectTemplate& root, const std::string* text = nullptr,
                   const std::string& file = {});
// Writes the root's tree into `folder` (empty: the user template folder) as "templates.xml".
bool SaveCatalogue(CEffectTemplate& root, const std::string& folder = {});
// The catalogue's XML text.
bool SaveCatalogueText(CEffectTemplate& root, std::string& text);
// Test seam: called after the new file is written and before it replaces the catalogue; false
// makes the save fail there.
void SetCatalogueReplaceHook(std::function<bool()> hook);

} // namespace qc::catalogue
