// "templates.xml": one "Template" element per node under the "Templates" root, which also holds
// the "removed" ids.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/fsutil/CatalogueFiles.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/SaveFile.h"
#include "settings/catalogue/EffectTemplate.h"

namespace qc::catalogue {

namespace {

// Loads and saves the template tree as an XML property bag, from a file or from text. Loading
// reads the removed ids, then builds the nodes depth first under a node budget shared by the whole
// tree; saving builds the full document in memory before it touches the disk. Load and save hold
// the same catalogue mutex from start to end. A user catalogue that cannot be read is kept under
// another name, and an existing one is replaced through a temporary file and a second name for the
// previous version.
constexpr const char* kRoot = "Templates";
constexpr const char* kElement = "Template";
constexpr const char* kRemoved = "removed";
constexpr const char* kDamagedFile = "templates_damaged.xml";

// Holds the hook in a function-local static, so it exists from first use. An empty hook means that
// a replacement goes ahead without asking.
std::function<bool()>& ReplaceHook() {
    static std::function<bool()> hook;
    return hook;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The appended dot makes a path inside the folder: "/a/b/" becomes "/a/b/.", and an empty folder
// becomes ".", the working directory.
void SyncFolder(const std::string& folder) {
    fsutil::SyncFolderOf(folder + ".");
}

// Keeps an unreadable catalogue beside itself so that saving the (empty) tree later loses nothing.
// At most the catalogue cap is read: a larger file is moved aside whole, unread.
void KeepDamagedCopy(const std::string& file) {
    // The slash stays with the folder, so "/u/templates.xml" gives "/u/" and a bare file name
    // gives an empty folder; both can be joined with a name directly.
    const auto slash = file.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string copy = folder + kDamagedFile;
    std::string bytes;
    const fsutil::FileResult read =
        fsutil::ReadRegularFile(file, {kMaxCatalogueBytes, "template catalogue"}, bytes);
    bool kept = false;
    // A file within the cap is copied and the original stays where it is. One over the cap is
    // renamed instead, so its own name is gone afterwards; the copy lies in the same folder, which
    // keeps the rename on one file system.
    if (read)
        kept = bool(fsutil::SaveFileAtomically(copy, bytes));
    else if (read.refusal == fsutil::FileRefusal::kTooLarge && fsutil::CheckSaveTarget(copy))
        kept = ::rename(file.c_str(), copy.c_str()) == 0;
    if (kept) {
        SyncFolder(folder);
        std::fprintf(stderr, "templates: %s cannot be read; kept as %s\n", file.c_str(),
                     copy.c_str());
    } else {
        std::fprintf(stderr, "templates: %s cannot be read and was not kept\n", file.c_str());
    }
}

// Fills a node from its element; a missing value gets the default given here. WriteValues leaves
// out many values that equal these defaults, so a default changed here alone would alter the
// meaning of files already saved.
void ReadValues(CEffectTemplate& node, const media::IPropertyBag& e) {
    node.m_App = false;
    for (int i = 0; i < kLanguageCount; ++i) {
        std::string text;
        // Only languages present in the element get an entry, so m_Names may be empty or have
        // gaps; its number is the index into kLanguageCodes.
        if (SUCCEEDED(e.ReadString(kLanguageCodes[i], 0, text)))
            node.m_Names.emplace_back(i, std::move(text));
    }
    node.m_Version = e.GetInt("version", 0, 0);
    node.m_PreviewVersion = e.GetInt("preview_version", 0, 0);
    node.m_State = std::uint32_t(e.GetInt("state", 0, 0));
    node.m_PathType = e.GetInt("ptype", 0, 0);
    node.m_Path = e.GetString("path", 0, "");
    node.m_NodeUid = e.GetString("node", 0, "");
    node.m_SourceUid = e.GetString("uid", 0, "");
    node.m_LutName = e.GetString("lut", 0, "");
    node.m_Link = e.GetString("link", 0, "");
    node.m_User = e.GetBool("user", 0, true);
    node.m_Type = e.GetInt("type", 0, -1);
    node.m_ClassId = e.GetInt("cid", 0, -1);
    node.m_IconGroup = e.GetInt("icon", 0, -1);
    node.m_Default = e.GetBool("default", 0, false);
    node.m_Transition = e.GetBool("transition", 0, false);
    node.m_Duration = e.GetBool("duration", 0, true);
    node.m_Preset = e.GetBool("preset", 0, true);
    // Keeps the low byte only: 300 would load as 44. The fades below are cut to 16 bits in the
    // same way, so 70000 would load as 4464.
    node.m_Variation = std::uint8_t(e.GetInt("variated", 0, 0) & 0xFF);
    node.m_Expanded = e.GetBool("expanded", 0, true);
    node.m_PreviewExpanded = e.GetBool("preview_expanded", 0, true);
    node.m_Sync = e.GetBool("sync", 0, true);
    node.m_FadeOut = std::uint16_t(e.GetInt("fout", 0, 0) & 0xFFFF);
    node.m_FadeIn = std::uint16_t(e.GetInt("fin", 0, 0) & 0xFFFF);
    node.m_TextOff = e.GetBool("txtoff", 0, false);
    node.m_Flags = std::uint8_t(e.GetUInt("flags", 0, 0) & 0x01);
    // The request for child variations is a value of its own in the file but one bit of
    // m_Variation in memory; LoadChildren tests that bit once the node's children are loaded.
    if (e.GetBool("variate_childs", 0, false))
        node.m_Variation |= kVariationChildren;
    // WriteValues never writes this value, nor "variate_childs", so a node that was saved here
    // loads back with m_App false.
    node.m_App = e.GetBool("app", 0, false);
}

bool LoadChildren(CEffectTemplate& node, bool fromText, media::IPropertyBag& element, int& budget) {
    const int count = element.GetCount(kElement);
    // The whole count is charged before a child is created, and the budget is passed by reference
    // through the recursion. With 10 left, 6 children leave 4; if the first of them has 5 of its
    // own, the budget falls to -1 and the load fails.
    budget -= count;
    if (budget < 0) {
        node.m_Children.clear();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> childElement;
        TemplateRef child = CEffectTemplate::Create();
        bool ok =
            SUCCEEDED(element.GetChild(kElement, i, media::kChildElementList, childElement)) &&
            childElement;
        if (ok) {
            ReadValues(*child, *childElement);
            ok = LoadChildren(*child, fromText, *childElement, budget);
            // A node marked as app with a path gets further content from its project, but only
            // when loading from a file; text loads skip this. A failed expansion fails the whole
            // load.
            ok = ok &&
                 (fromText || !child->m_App || child->m_Path.empty() || child->ExpandFromProject());
        }
        if (!ok) {
            // Each level clears its own children on the way out, so after a failure the root has
            // no children rather than part of a tree.
            node.m_Children.clear();
            return false;
        }
        // Runs after the child's own subtree is complete, since the variations are made from the
        // finished node, and before the child joins its parent.
        if ((child->m_Variation & kVariationChildren) && Environment().makeVariations)
            Environment().makeVariations(*child);
        node.m_Children.push_back(std::move(child));
    }
    return true;
}

void WriteValues(const CEffectTemplate& n, media::IPropertyBag& e) {
    std::string english;
    // Finds the English name first, because the loop below compares the others with it wherever it
    // stands in the list.
    for (const auto& [index, text] : n.m_Names)
        if (index == 0) {
            english = text;
            break;
        }
    for (const auto& [index, text] : n.m_Names) {
        // The range check protects the kLanguageCodes lookup. A name equal to the English one is
        // left out and has no entry after a reload; the English one itself is written even when
        // empty.
        if (index < 0 || index >= kLanguageCount || (index != 0 && text == english))
            continue;
        e.PutString(kLanguageCodes[index], -1, text);
    }
    if (n.m_Version != 0)
        e.PutInt("version", -1, n.m_Version);
    if (n.m_PreviewVersion != 0)
        e.PutInt("preview_version", -1, n.m_PreviewVersion);
    e.PutInt("state", -1, std::int32_t(n.m_State));
    e.PutInt("ptype", -1, n.m_PathType);
    if (!n.m_Path.empty())
        e.PutString("path", -1, n.m_Path);
    if (!n.m_NodeUid.empty())
        e.PutString("node", -1, n.m_NodeUid);
    if (!n.m_SourceUid.empty())
        e.PutString("uid", -1, n.m_SourceUid);
    if (!n.m_LutName.empty())
        e.PutString("lut", -1, n.m_LutName);
    if (!n.m_Link.empty())
        e.PutString("link", -1, n.m_Link);
    e.PutBool("user", -1, n.m_User);
    e.PutInt("type", -1, n.m_Type);
    if (n.m_ClassId != -1)
        e.PutInt("cid", -1, n.m_ClassId);
    if (n.m_IconGroup != -1)
        e.PutInt("icon", -1, n.m_IconGroup);
    // Folders write this only when it differs from the reader's default of false, other types in
    // either case. "preset" below follows the same rule with a default of true.
    if (n.m_Type != kTemplateTypeFolder || n.m_Default)
        e.PutBool("default", -1, n.m_Default);
    if (n.m_Transition)
        e.PutBool("transition", -1, true);
    if (!n.m_Duration)
        e.PutBool("duration", -1, false);
    if (n.m_Type != kTemplateTypeFolder || !n.m_Preset)
        e.PutBool("preset", -1, n.m_Preset);
    // The mask drops the bits outside the variation value, such as the child-variation request, so
    // they do not reach the file.
    if (n.m_Variation & kVariationValueMask)
        e.PutInt("variated", -1, n.m_Variation & kVariationValueMask);
    e.PutBool("expanded", -1, n.m_Expanded);
    e.PutBool("preview_expanded", -1, n.m_PreviewExpanded);
    if (!n.m_Sync)
        e.PutBool("sync", -1, false);
    if (n.m_FadeOut != 0)
        e.PutInt("fout", -1, n.m_FadeOut);
    if (n.m_FadeIn != 0)
        e.PutInt("fin", -1, n.m_FadeIn);
    if (n.m_TextOff)
        e.PutBool("txtoff", -1, true);
    if (n.m_Flags & 0x01)
        e.PutUInt("flags", -1, 1);
}

bool SaveChildren(const CEffectTemplate& node, media::IPropertyBag& element) {
    for (const auto& child : node.m_Children) {
        // Skipping a child that is not to be kept also skips everything below it, even descendants
        // that are marked to be kept.
        if (!child->m_Persist)
            continue;
        media::Ref<media::IPropertyBag> childElement;
        if (FAILED(element.AddChild(kElement, -1, media::kChildElementList, childElement)) ||
            !childElement)
            return false;
        WriteValues(*child, *childElement);
        if (!SaveChildren(*child, *childElement))
            return false;
    }
    return true;
}

// Writes the removed ids and the nodes below the root, but none of the root's own values. An empty
// reference means that an element could not be added, and callers must test for it.
media::Ref<media::IPropertyBag> BuildDocument(const CEffectTemplate& root) {
    auto doc = media::CreatePropertyBag();
    doc->SetRootName(kRoot);
    for (const auto& id : root.m_Removed)
        doc->PutString(kRemoved, -1, id);
    if (!SaveChildren(root, *doc))
        return {};
    return doc;
}

} // namespace

void SetCatalogueReplaceHook(std::function<bool()> hook) {
    ReplaceHook() = std::move(hook);
}

// Reads from text if given, else from the named file, else from the user's catalogue or, when that
// does not exist, the program's. Removed ids and nodes are appended to root, so pass a fresh one
// to get the file's content alone.
bool LoadCatalogue(CEffectTemplate& root, const std::string* text, const std::string& file) {
    CatalogueLock lock(CatalogueMutex());
    auto doc = media::CreatePropertyBag();
    doc->SetRootName(kRoot);
    std::string path;
    if (text) {
        if (FAILED(doc->LoadFromText(kRoot, *text)))
            return false;
    } else {
        path = file;
        if (path.empty()) {
            path = Environment().userTemplateFolder + kCatalogueFile;
            if (!Exists(path))
                path = Environment().programFolder + "Templates/" + kCatalogueFile;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        // Leftovers of an interrupted save.
        const auto slash = path.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        // Reached only once a regular file was found to read. With the default path, a user folder
        // that has lost its catalogue but still holds the old copy therefore keeps that copy.
        if (folder == Environment().userTemplateFolder) {
            ::unlink((folder + kCatalogueNewFile).c_str());
            ::unlink((folder + kCatalogueOldFile).c_str());
        }
        // The size is checked first so that an oversized file is never parsed. Only a file
        // directly in the user folder is kept as damaged; the program's own catalogue is left
        // alone.
        if (std::uintmax_t(st.st_size) > kMaxCatalogueBytes || FAILED(doc->LoadFromFile(path))) {
            if (folder == Environment().userTemplateFolder)
                KeepDamagedCopy(path);
            return false;
        }
    }
    const int removed = doc->GetCount(kRemoved);
    for (int i = 0; i < removed; ++i) {
        std::string id;
        if (SUCCEEDED(doc->ReadString(kRemoved, i, id)))
            root.m_Removed.push_back(std::move(id));
    }
    root.m_App = false;
    int budget = kMaxCatalogueNodes;
    // The removed ids are already in root at this point and stay there if the nodes fail to load.
    if (!LoadChildren(root, text != nullptr, *doc, budget)) {
        // The path is empty for a text load, which has no file to keep. An empty user folder has
        // to be ruled out because every path begins with the empty string.
        if (!path.empty() && path.rfind(Environment().userTemplateFolder, 0) == 0 &&
            !Environment().userTemplateFolder.empty())
            KeepDamagedCopy(path);
        return false;
    }
    // The root's values are not read from the document, so this bit counts only if the caller set
    // it beforehand.
    if ((root.m_Variation & kVariationChildren) && Environment().makeVariations)
        Environment().makeVariations(root);
    return true;
}

bool SaveCatalogueText(CEffectTemplate& root, std::string& text) {
    CatalogueLock lock(CatalogueMutex());
    auto doc = BuildDocument(root);
    return doc && SUCCEEDED(doc->SaveToText(text));
}

bool SaveCatalogue(CEffectTemplate& root, const std::string& folderGiven) {
    CatalogueLock lock(CatalogueMutex());
    auto doc = BuildDocument(root);
    std::string bytes;
    // The document is complete in memory before a file is opened, so a failure here leaves the
    // catalogue on disk untouched.
    if (!doc || FAILED(doc->SaveToText(bytes)))
        return false;
    std::string folder = folderGiven.empty() ? Environment().userTemplateFolder : folderGiven;
    // A folder may come without its final slash: "/x/cat" becomes "/x/cat/". An empty one stays
    // empty, as a slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string named = folder + kCatalogueFile;
    fsutil::CSaveFile save;
    if (!save.Open(named) || !save.Write(bytes))
        return false;
    const std::string& file = save.Target().file;
    const std::string& at = save.Target().folder + "/";
    // Saves before the shared save helper wrote "templates_new.xml"; one a killed save left goes.
    (void)fsutil::RemoveIfUnheld(at + kCatalogueNewFile);
    // Written under a temporary name and moved into place, so no half-written catalogue is ever
    // left under the catalogue's own name.
    if (!save.Target().exists)
        return bool(save.Commit());
    // Asked only when a catalogue is already there, and before the old name is touched; a hook
    // returning false cancels the save with the previous catalogue still in place.
    if (ReplaceHook() && !ReplaceHook()())
        return false;
    // The previous catalogue gets the old name as a second link (a stale one from an interrupted
    // save is replaced), so the catalogue's own name never goes missing; the new file then takes
    // its place in one step.
    const std::string old = at + kCatalogueOldFile;
    ::unlink(old.c_str());
    // A file system without hard links refuses this call. The previous catalogue is then renamed
    // to the old name, and its own name stays absent until Commit puts the new file there.
    const bool linked = ::link(file.c_str(), old.c_str()) == 0;
    if (!linked && ::rename(file.c_str(), old.c_str()) != 0)
        return false;
    if (!save.Commit()) {
        // After a successful link the catalogue's own name still leads to the previous content, so
        // only the rename fallback has something to move back.
        if (!linked)
            (void)::rename(old.c_str(), file.c_str());
        ::unlink(old.c_str());
        return false;
    }
    ::unlink(old.c_str());
    return true;
}

} // namespace qc::catalogue
