/*
 * Holds the tree operations on effect templates and the path rules they share. Nodes are made by
 * Create, hung into m_Children by AddChild, and found by depth-first walks that meet a parent
 * before its children. ResolveTemplatePath turns stored paths into real ones with the folders in
 * Environment. Work on child lists runs under one recursive mutex. Deleting follows a fixed order:
 * collect the full paths, change the tree, then unlink the files that no remaining node resolves
 * to.
 */
#include "settings/catalogue/EffectTemplate.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace qc::catalogue {

// The position is the language number used in m_Names: "en" is 0 and "de" is 2. Reordering changes
// what those numbers mean, and GetLocalizedName falls back to 0.
const char* const kLanguageCodes[kLanguageCount] = {"en", "ru", "de", "pl", "jp", "fr", "it", "sp",
                                                    "pt", "zh", "fa", "tr", "hi", "ur", "bn", "ar"};

CatalogueEnvironment& Environment() {
    static CatalogueEnvironment environment;
    return environment;
}

// Recursive because locked methods call each other: DeleteTemplate locks, and PruneChildren and
// RemoveChild lock again below it. A plain mutex would block the thread on itself.
std::recursive_mutex& CatalogueMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string ToSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Tests the node itself, then its subtrees from first to last, and returns the first match or an
// empty reference. The predicate meets the top node before this call has taken the lock, which is
// why FindParent locks inside its own.
template <class Pred> TemplateRef FindIf(CEffectTemplate& node, const Pred& pred) {
    if (pred(node))
        return TemplateRef(&node);
    CatalogueLock lock(CatalogueMutex());
    for (auto& child : node.m_Children)
        if (auto found = FindIf(*child, pred))
            return found;
    return {};
}

// Leaves out the starting node. The callback must not add or remove children, since the loops hold
// iterators into those lists.
template <class Fn> void ForEachDescendant(CEffectTemplate& node, const Fn& fn) {
    CatalogueLock lock(CatalogueMutex());
    for (auto& child : node.m_Children) {
        fn(*child);
        ForEachDescendant(*child, fn);
    }
}

} // namespace

TemplateRef CEffectTemplate::Create() {
    return TemplateRef::Adopt(new CEffectTemplate);
}

TemplateRef CEffectTemplate::Clone() const {
    TemplateRef copy = Create();
    copy->Assign(*this, kAssignFull);
    return copy;
}

// The mode is a set of bits. The first block is copied in every mode; identity mode then adds
// version, ids and path and stops, leaving names and variation alone. Children are not copied in
// any mode. The result tells whether the record, or a field that goes through the copy helper, had
// another value.
bool CEffectTemplate::Assign(const CEffectTemplate& o, int mode) {
    bool changed = false;
    auto copy = [&changed](auto& field, const auto& value) {
        if (!(field == value)) {
            field = value;
            changed = true;
        }
    };
    copy(m_User, o.m_User);
    copy(m_Type, o.m_Type);
    copy(m_ClassId, o.m_ClassId);
    copy(m_IconGroup, o.m_IconGroup);
    copy(m_Default, o.m_Default);
    copy(m_Transition, o.m_Transition);
    copy(m_Duration, o.m_Duration);
    copy(m_Preset, o.m_Preset);
    copy(m_Link, o.m_Link);
    copy(m_LutName, o.m_LutName);
    copy(m_Sync, o.m_Sync);
    copy(m_FadeIn, o.m_FadeIn);
    copy(m_FadeOut, o.m_FadeOut);
    copy(m_TextOff, o.m_TextOff);
    // Only bit 0 comes from the source: own flags 0x06 and source flags 0x01 give 0x07.
    if ((mode == 0 && !o.m_User) || (mode & kAssignFull))
        copy(m_Flags, std::uint8_t((m_Flags & ~1u) | (o.m_Flags & 1u)));
    if (mode & kAssignIdentity) {
        copy(m_Version, o.m_Version);
        copy(m_PreviewVersion, o.m_PreviewVersion);
        copy(m_NodeUid, o.m_NodeUid);
        copy(m_State, o.m_State);
        copy(m_SourceUid, o.m_SourceUid);
        copy(m_Expanded, o.m_Expanded);
        copy(m_PathType, o.m_PathType);
        copy(m_Path, o.m_Path);
        return changed;
    }
    copy(m_Variation, o.m_Variation);
    // m_User was already taken from the source above, so this tests the source's flag: the names
    // of a user node come over only in full mode.
    if (!m_User || (mode & kAssignFull))
        copy(m_Names, o.m_Names);
    if (mode & kAssignFull) {
        if (m_pRecord.Get() != o.m_pRecord.Get()) {
            m_pRecord = o.m_pRecord;
            changed = true;
        }
        m_Persist = o.m_Persist;
        copy(m_Version, o.m_Version);
        copy(m_PreviewVersion, o.m_PreviewVersion);
        copy(m_NodeUid, o.m_NodeUid);
        copy(m_State, o.m_State);
        copy(m_PathType, o.m_PathType);
        copy(m_Path, o.m_Path);
        copy(m_SourceUid, o.m_SourceUid);
        copy(m_Expanded, o.m_Expanded);
    } else if (mode & kAssignUpdate) {
        copy(m_Version, o.m_Version);
        copy(m_PreviewVersion, o.m_PreviewVersion);
        copy(m_PathType, o.m_PathType);
        copy(m_Path, o.m_Path);
        copy(m_SourceUid, o.m_SourceUid);
        m_State = o.m_State & ~kStateSyncMark;
    }
    return changed;
}

TemplateRef CEffectTemplate::FindTemplate(const std::string& id) {
    // An empty id would match the first node that has none, so it counts as not found. The two
    // lookups below do the same.
    if (id.empty())
        return {};
    return FindIf(*this, [&](const CEffectTemplate& n) { return n.m_NodeUid == id; });
}
TemplateRef CEffectTemplate::FindBySourceUid(const std::string& id) {
    if (id.empty())
        return {};
    return FindIf(*this, [&](const CEffectTemplate& n) { return n.m_SourceUid == id; });
}
TemplateRef CEffectTemplate::FindByLut(const std::string& name) {
    if (name.empty())
        return {};
    return FindIf(*this, [&](const CEffectTemplate& n) { return n.m_LutName == name; });
}
// Compares addresses, not contents. A null record matches the first node without a row, so
// RebuildFromRecords tests for null before it calls.
TemplateRef CEffectTemplate::FindByRecord(const MyMem::IBaseUnknown* record) {
    return FindIf(*this, [&](const CEffectTemplate& n) { return n.m_pRecord.Get() == record; });
}
namespace {

// Folders and nodes with bit 0x40 keep their names and ids, but the walk still goes below them.
// For "Zoom" with id "T", postfix "soft" and suffix "~5" give "Zoom soft" and "T~5".
void MarkVariation(CEffectTemplate& node, const std::string& postfix, const std::string& suffix) {
    if (node.m_Type != kTemplateTypeFolder && !(node.m_Variation & 0x40)) {
        node.m_Variation |= 0x80;
        for (auto& [language, name] : node.m_Names)
            name += " " + postfix;
        node.m_NodeUid += suffix;
        node.m_SourceUid += suffix;
    }
    for (const TemplateRef& child : node.m_Children)
        if (child)
            MarkVariation(*child, postfix, suffix);
}

// A copy of the node with copies of the nodes below it.
TemplateRef DeepCopy(const CEffectTemplate& node) {
    TemplateRef copy = node.Clone();
    // Clone took over the row as well; without this, FindByRecord could return the copy for the
    // original's row.
    copy->m_pRecord = {};
    copy->m_Children.clear();
    for (const TemplateRef& child : node.m_Children)
        if (child)
            copy->m_Children.push_back(DeepCopy(*child));
    return copy;
}

} // namespace

// Puts two marked copies after each child: with softFirst, A becomes A, A~5, A~0, else the ~0 copy
// comes first. Children with a variation of 64 or more stay single. Only direct children are
// multiplied, but each copy brings its whole subtree.
void MakeTemplateVariations(CEffectTemplate& node, bool softFirst, const std::string& softText,
                            const std::string& sharpText) {
    const std::pair<std::string, std::string> soft{softText, "~5"}, sharp{sharpText, "~0"};
    const auto& first = softFirst ? soft : sharp;
    const auto& second = softFirst ? sharp : soft;
    CatalogueLock lock(CatalogueMutex());
    std::vector<TemplateRef> result;
    result.reserve(node.m_Children.size() * 3);
    for (const TemplateRef& child : node.m_Children) {
        result.push_back(child);
        if (!child || child->m_Variation >= 64)
            continue;
        for (const auto* variant : {&first, &second}) {
            TemplateRef copy = DeepCopy(*child);
            MarkVariation(*copy, variant->first, variant->second);
            result.push_back(copy);
        }
    }
    node.m_Children = std::move(result);
}

void CEffectTemplate::UpdateRecord() {
    auto* row = dynamic_cast<ITemplateRow*>(m_pRecord.Get());
    if (!row)
        return;
    (void)row->SetStateItem(GetStateIcon(), GetStateText(), false);
    (void)row->SetNameItem(GetName());
}

// Shows one of 12 frames, icons 1102 to 1113, and returns the frame for the next call. Frame 11
// returns 12, which is out of range and so shows frame 0 again. Without a row, or when the row
// refuses, the frame comes back unchanged.
std::int32_t CEffectTemplate::SetBusyIcon(std::int32_t frame) {
    constexpr std::int32_t kFirstBusyIcon = 1102, kBusyFrames = 12;
    auto* row = dynamic_cast<ITemplateRow*>(m_pRecord.Get());
    const std::int32_t shown = frame >= 0 && frame < kBusyFrames ? frame : 0;
    if (!row || !row->SetStateItem(kFirstBusyIcon + shown, {}, true))
        return frame;
    return shown + 1;
}

// Copies nodes of this tree below parent in the order and nesting of the rows. Clone leaves out
// children, so the recursion adds just those that have rows. A row without a node is skipped
// together with the rows below it.
void CEffectTemplate::RebuildFromRecords(const MyMem::IBaseUnknown* row, CEffectTemplate& parent) {
    auto* rows = dynamic_cast<const ITemplateRow*>(row);
    if (!rows)
        return;
    CatalogueLock lock(CatalogueMutex());
    for (const MyMem::IBaseUnknown* child : rows->ChildRows()) {
        TemplateRef node = child ? FindByRecord(child) : TemplateRef();
        if (!node)
            continue;
        TemplateRef copy = node->Clone();
        parent.AddChild(copy);
        RebuildFromRecords(child, *copy);
    }
}

TemplateRef CEffectTemplate::FindParent(const CEffectTemplate* node) {
    return FindIf(*this, [&](CEffectTemplate& n) {
        CatalogueLock lock(CatalogueMutex());
        return std::any_of(n.m_Children.begin(), n.m_Children.end(),
                           [&](const TemplateRef& c) { return c.Get() == node; });
    });
}
// Gives m_Children.size() when the node is not a direct child, so compare before using the result
// as an index.
std::size_t CEffectTemplate::IndexOfChild(const CEffectTemplate* node) {
    CatalogueLock lock(CatalogueMutex());
    std::size_t i = 0;
    while (i < m_Children.size() && m_Children[i].Get() != node)
        ++i;
    return i;
}

void CEffectTemplate::CollectByPath(std::vector<TemplateRef>& out, const std::string& fullPath) {
    if (EqualNoCase(GetFullPath(), fullPath))
        out.emplace_back(this);
    ForEachDescendant(*this, [&](CEffectTemplate& n) {
        if (EqualNoCase(n.GetFullPath(), fullPath))
            out.emplace_back(&n);
    });
}
void CEffectTemplate::CollectDescendants(std::vector<TemplateRef>& out, bool all) {
    ForEachDescendant(*this, [&](CEffectTemplate& n) {
        if (all || !n.m_User)
            out.emplace_back(&n);
    });
}
void CEffectTemplate::CollectPaths(std::vector<std::string>& out, bool all) {
    ForEachDescendant(*this, [&](CEffectTemplate& n) {
        if (all || !n.m_User)
            out.push_back(n.GetFullPath());
    });
}
int CEffectTemplate::CountByPath(const std::string& fullPath) {
    std::vector<TemplateRef> found;
    CollectByPath(found, fullPath);
    return int(found.size());
}
int CEffectTemplate::CountDescendants() {
    int count = 0;
    ForEachDescendant(*this, [&](CEffectTemplate&) { ++count; });
    return count;
}
bool CEffectTemplate::HasUserDescendant() {
    bool found = false;
    ForEachDescendant(*this, [&](CEffectTemplate& n) { found = found || n.m_User; });
    return found;
}
bool CEffectTemplate::HasDescendantNamed(const std::string& text) {
    bool found = false;
    ForEachDescendant(
        *this, [&](CEffectTemplate& n) { found = found || n.GetLocalizedName(true) == text; });
    return found;
}
bool CEffectTemplate::IsRemoved(const std::string& id) {
    CatalogueLock lock(CatalogueMutex());
    return std::find(m_Removed.begin(), m_Removed.end(), id) != m_Removed.end();
}

// With names for 0 and 2, language 2 gives the second and language 3 falls back to the first. An
// empty text in the current language is returned as it is; only the fallback skips empty texts,
// and only in strict mode.
std::string CEffectTemplate::GetLocalizedName(bool strict) const {
    const int language = Environment().language;
    for (const auto& [index, text] : m_Names)
        if (index == language)
            return text;
    for (const auto& [index, text] : m_Names)
        if (index == 0 && (!strict || !text.empty()))
            return text;
    return strict ? std::string() : std::string("No name");
}
void CEffectTemplate::SetName(const std::string& text) {
    const int language = Environment().language;
    for (auto& [index, name] : m_Names)
        if (index == language) {
            name = text;
            return;
        }
    m_Names.emplace_back(language, text);
}
// A missing file is tested before an update, so the download text wins when both apply.
// GetStateIcon makes the same tests in the same order and has to stay in step.
std::string CEffectTemplate::GetStateText() const {
    if (m_Path.empty() || m_State == kStatePresent)
        return {};
    if (!(m_State & kStatePresent))
        return "Need to download";
    if (m_State & kStateUpdate)
        return "Update available";
    return {};
}
int CEffectTemplate::GetStateIcon() const {
    if (m_Path.empty() || m_State == kStatePresent)
        return -1;
    if (!(m_State & kStatePresent))
        return 1100;
    if (m_State & kStateUpdate)
        return 1101;
    return -1;
}
std::uint32_t CEffectTemplate::GetBadgeFlags(bool favouriteTest) const {
    std::uint32_t flags = m_User ? 0x80 : 0;
    if (favouriteTest && Environment().isFavourite && Environment().isFavourite(m_NodeUid))
        flags |= 0x08;
    return flags;
}

std::string CEffectTemplate::GetFullPath(int location) const {
    return ResolveTemplatePath(m_Path, location == -1 ? m_PathType : location);
}

// Only relative paths have an address: ".\a\b.zip" becomes the base plus "/v3/a/b.zip". A custom
// address gets "a/b.zip" put straight behind it, so it must bring its own separator.
std::string CEffectTemplate::GetServiceUrl() const {
    const std::string path = NormalizeRelativePath(m_Path);
    if (path.size() <= 1 || path[0] != '.')
        return {};
    const std::string rest = ToSlashes(path.substr(2));
    const auto& env = Environment();
    if (!env.customTemplateUrl.empty())
        return env.customTemplateUrl + rest;
    return env.serviceBase + "/v3/" + rest;
}

bool CEffectTemplate::AddChild(TemplateRef child) {
    if (!child)
        return false;
    CatalogueLock lock(CatalogueMutex());
    m_Children.push_back(std::move(child));
    return true;
}

// Looks among the direct children first, then deeper, and removes one entry. The list's reference
// goes with it, so a caller that uses the node afterwards must hold one itself, as DeleteTemplate
// does.
bool CEffectTemplate::RemoveChild(const CEffectTemplate* node) {
    CatalogueLock lock(CatalogueMutex());
    for (auto it = m_Children.begin(); it != m_Children.end(); ++it)
        if (it->Get() == node) {
            m_Children.erase(it);
            return true;
        }
    for (auto& child : m_Children)
        if (child->RemoveChild(node))
            return true;
    return false;
}

bool CEffectTemplate::ExpandFromProject() {
    const auto& expand = Environment().expandFromProject;
    return expand && expand(*this, GetFullPath());
}

void CEffectTemplate::ResetToUserFolder() {
    auto reset = [](CEffectTemplate& n) {
        n.m_User = false;
        n.m_PathType = 1;
        n.m_Expanded = false;
        n.m_PreviewExpanded = true;
        n.m_State = 0;
        n.m_Path = NormalizeRelativePath(n.m_Path);
    };
    reset(*this);
    ForEachDescendant(*this, reset);
}

namespace {

// Prunes below `node` (not the node itself); true when anything was removed.
bool PruneChildren(CEffectTemplate& root, CEffectTemplate& node);

// True when the node was removed from the tree.
bool PruneNode(CEffectTemplate& root, CEffectTemplate& node, bool& removedAny) {
    // A non-user node goes with its whole subtree unless a user node lies below it. Then it stays
    // as a plain folder without a file, and is marked as user so that a later prune keeps it.
    if (!node.m_User) {
        if (!node.HasUserDescendant()) {
            removedAny = root.RemoveChild(&node) || removedAny;
            return true;
        }
        node.m_Path.clear();
        node.m_SourceUid.clear();
        node.m_Type = 0;
        node.m_ClassId = -1;
        node.m_IconGroup = -1;
        node.m_User = true;
    }
    removedAny = PruneChildren(root, node) || removedAny;
    return false;
}

bool PruneChildren(CEffectTemplate& root, CEffectTemplate& node) {
    CatalogueLock lock(CatalogueMutex());
    bool removedAny = false;
    // When a child is removed the next one moves into slot i, so i must not grow: from A, B, C
    // with A gone, B is now at 0. If the slot still holds the same child, i must move on or the
    // loop would not end.
    for (std::size_t i = 0; i < node.m_Children.size();) {
        TemplateRef child = node.m_Children[i];
        if (!PruneNode(root, *child, removedAny) ||
            (i < node.m_Children.size() && node.m_Children[i] == child))
            ++i;
    }
    return removedAny;
}

// Has to run after the nodes have left the tree, so that a count of 0 means no remaining node uses
// the file. Path type 0 is the program folder, where nothing is deleted.
void DeleteUnusedFiles(CEffectTemplate& root, const std::vector<std::string>& paths,
                       bool previews) {
    if (root.m_PathType == 0)
        return;
    for (const auto& path : paths) {
        if (path.empty() || root.CountByPath(path) != 0)
            continue;
        ::unlink(path.c_str());
        const std::string title = GetFileTitle(path);
        if (previews && !title.empty()) {
            ::unlink(GetThumbnailCachePath(title).c_str());
            ::unlink(GetVideoCachePath(title).c_str());
        }
    }
}

} // namespace

// Takes out non-user nodes but keeps user nodes and the folders that lead to them. If A has a
// child B and a user child C, B goes and A stays as a folder for C; the files of A and B go unless
// another node uses them.
bool CEffectTemplate::DeleteTemplate(CEffectTemplate& root, CEffectTemplate& node) {
    CatalogueLock lock(CatalogueMutex());
    TemplateRef keep(&node);
    // Collected first, because pruning clears m_Path and drops nodes. User descendants are left
    // out, as they stay in the tree.
    std::vector<std::string> paths{node.GetFullPath()};
    node.CollectPaths(paths, false);
    bool removedAny = false;
    PruneNode(root, node, removedAny);
    if (removedAny)
        DeleteUnusedFiles(root, paths, true);
    return removedAny;
}

// Removes the node with everything below it, user nodes included, hence all paths are collected.
// Cached previews stay, and a node that is not below this one gives false with no file touched.
bool CEffectTemplate::RemoveTemplate(CEffectTemplate& node) {
    CatalogueLock lock(CatalogueMutex());
    TemplateRef keep(&node);
    std::vector<std::string> paths{node.GetFullPath()};
    node.CollectPaths(paths, true);
    if (!RemoveChild(&node))
        return false;
    DeleteUnusedFiles(*this, paths, false);
    return true;
}

// Cuts what stands before the first ".\", or before "./" if there is none: "C:\data\.\fx\a.vproj"
// gives ".\fx\a.vproj". Other paths come back unchanged.
std::string NormalizeRelativePath(const std::string& path) {
    std::size_t at = path.find(".\\");
    if (at == std::string::npos)
        at = path.find("./");
    if (at != std::string::npos && at > 0)
        return path.substr(at);
    return path;
}

// Needs a separator with a dot after it: "/a/b.c.jpg" gives "b.c", while "b.jpg" and "/a.d/b" give
// an empty text.
std::string GetFileTitle(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    const auto dot = path.find_last_of('.');
    if (slash == std::string::npos || dot == std::string::npos || dot == 0 || dot < slash)
        return {};
    return path.substr(slash + 1, dot - slash - 1);
}

// Gives the home part with both separators: "C:\Users\Ann\Docs" gives "\Users\Ann\". "/home/" also
// counts at the start of the path, the other markers only further in. Without a closing separator
// the result is empty.
std::string GetUserSegment(const std::string& path) {
    for (const char* marker : {"\\Users\\", "/Users/", "/home/"}) {
        const auto at = path.find(marker);
        const bool allowed = at != std::string::npos && (at > 0 || marker[1] == 'h');
        if (!allowed)
            continue;
        const char separator = marker[0];
        const auto end = path.find(separator, at + std::char_traits<char>::length(marker));
        if (end == std::string::npos)
            return {};
        return path.substr(at, end - at + 1);
    }
    return {};
}

// Types 0 and 1 put the part after ".\" below the program or user template folder: ".\Zoom.vproj"
// with type 1 gives the user folder plus "./Zoom.vproj". With other types a leading dot counts as
// type 1, and a full path containing a "." step has its home part exchanged for the current
// user's.
std::string ResolveTemplatePath(const std::string& path, int location) {
    if (path.empty())
        return {};
    const auto& env = Environment();
    if (location == 0 || location == 1) {
        const std::string normal = NormalizeRelativePath(path);
        const std::string rest = ToSlashes(normal.size() > 2 ? normal.substr(2) : std::string());
        return location == 0 ? env.programFolder + "Templates/./" + rest
                             : env.userTemplateFolder + "./" + rest;
    }
    if (path.size() > 1 && path[0] == '.')
        return ResolveTemplatePath(path, 1);
    if (path.find("\\.\\") != std::string::npos || path.find("/./") != std::string::npos) {
        const std::string stored = GetUserSegment(path),
                          current = GetUserSegment(env.userTemplateFolder);
        if (!stored.empty() && !current.empty() && stored != current) {
            std::string result = path;
            for (auto at = result.find(stored); at != std::string::npos;
                 at = result.find(stored, at + current.size()))
                result.replace(at, stored.size(), current);
            return result;
        }
    }
    return path;
}

// Allows up to 128 letters, digits and - _ . { }, without "..", so an accepted id holds no folder
// separator. An empty id passes, which is why the callers test for it themselves.
bool IsSafeUid(const std::string& uid) {
    if (uid.size() > 128 || uid.find("..") != std::string::npos)
        return false;
    return std::all_of(uid.begin(), uid.end(), [](char c) {
        return std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.' || c == '{' ||
               c == '}';
    });
}

std::string GetThumbnailCachePathIn(const std::string& dataFolder, const std::string& uid) {
    if (uid.empty() || !IsSafeUid(uid))
        return {};
    std::string folder = dataFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "FileCache/Templates/Thumbnails/" + uid + ".jpg";
}
std::string GetThumbnailCachePath(const std::string& uid) {
    return GetThumbnailCachePathIn(Environment().userDataFolder, uid);
}
// A cached thumbnail wins over the shipped one. An empty folder setting is skipped, as it would
// make the path relative to the working directory, and the error_code form reports failure without
// throwing.
std::string FindThumbnailPath(const std::string& uid) {
    if (uid.empty() || !IsSafeUid(uid))
        return {};
    std::error_code ec;
    const std::string cached = GetThumbnailCachePath(uid);
    if (!Environment().userDataFolder.empty() && std::filesystem::is_regular_file(cached, ec))
        return cached;
    if (Environment().programFolder.empty())
        return {};
    const std::string shipped =
        Environment().programFolder + "Templates/Thumbnails/" + uid + ".jpg";
    return std::filesystem::is_regular_file(shipped, ec) ? shipped : std::string();
}
std::string GetVideoCachePath(const std::string& uid) {
    if (uid.empty() || !IsSafeUid(uid))
        return {};
    return Environment().userDataFolder + "FileCache/Templates/Video/" + uid + ".mp4";
}

// Builds one entry per language. From "en=Zoom;de=Zoomen", 0 gets "Zoom", 2 gets "Zoomen" and the
// rest fall back to the "en" text. Text without any pairs, such as "Zoom", serves whole for every
// language, and title is used only when translation is empty.
std::vector<std::pair<std::int32_t, std::string>>
NamesFromTranslation(const std::string& translation, const std::string& title) {
    auto pick = [&translation](const std::string& code) {
        std::size_t start = 0;
        while (start <= translation.size()) {
            auto end = translation.find(';', start);
            if (end == std::string::npos)
                end = translation.size();
            const std::string pair = translation.substr(start, end - start);
            const auto eq = pair.find('=');
            if (eq != std::string::npos && pair.substr(0, eq) == code)
                return pair.substr(eq + 1);
            start = end + 1;
        }
        return std::string();
    };
    std::vector<std::pair<std::int32_t, std::string>> names;
    for (int i = 0; i < kLanguageCount; ++i) {
        std::string text = pick(kLanguageCodes[i]);
        if (text.empty())
            text = pick("en");
        if (text.empty())
            text = translation;
        if (text.empty())
            text = title;
        names.emplace_back(i, text);
    }
    return names;
}

} // namespace qc::catalogue
