// The templates pane's copy-to-folder tool: the project files, cached previews, node list and
// catalogue files of chosen templates gathered into a folder for publishing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/project/Project.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/resize/ImageResize.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/params/AppParams.h"
#include "ui/templates/TemplateRows.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using catalogue::TemplateRef;

// A name for a file in the picked folder: letters, digits, "-", "_", "." and "{}" kept, anything
// else "_"; a leading dot goes, so no name leaves its folder or hides.
std::string PlainFileName(const std::string& name) {
    // Bytes are read as unsigned because isalnum is undefined for negative values. "../a b"
    // becomes ".._a_b" and then "_a_b"; ".." ends up empty, so callers must expect an empty name.
    // The result is cut at 200 characters.
    std::string out;
    for (unsigned char c : name)
        out += std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '{' || c == '}' ? char(c)
                                                                                           : '_';
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    return out.substr(0, 200);
}

// The files go into a folder the user picked, under names from the templates: each is saved as
// every named file is (platform/win/SaveFile.h): a folder, FIFO or device of its name is refused
// (logged) and left, a link is followed, and a failed write leaves the old file whole.
bool Refused(const qc::fsutil::FileResult& result) {
    // True means failure, so the callers below negate it to go on.
    if (!result)
        QC_LOG_WARNING("%s", result.message.c_str());
    return !result;
}

bool SaveBytes(const fs::path& path, std::string_view bytes) {
    return !Refused(qc::fsutil::SaveFileAtomically(path.string(), bytes));
}

bool CopyOver(const std::string& from, const fs::path& to) {
    // The source is checked before the target is opened, so a missing source never touches the
    // target. Commit runs only after a complete copy, and until then the old file stays in place.
    std::error_code ec;
    if (from.empty() || !fs::is_regular_file(from, ec))
        return false;
    qc::fsutil::CSaveFile save;
    if (Refused(save.Open(to.string())))
        return false;
    return !Refused(qc::fsutil::CopyFileInto(from, save.Fd())) && !Refused(save.Commit());
}

// Writes text in place of the file: a failed write leaves the old one.
bool WriteReplacing(const fs::path& path, const std::string& text) {
    return SaveBytes(path, text);
}

// A copy of the node with copies of its descendants.
TemplateRef CloneSubtree(const catalogue::CEffectTemplate& node, int depth) {
    // Nodes down to depth 64 get their children copied; one at depth 65 is copied without them,
    // which bounds the recursion.
    TemplateRef copy = node.Clone();
    if (depth > 64)
        return copy;
    std::vector<TemplateRef> children;
    {
        // The child list is copied inside this block so that the node's lock is released before
        // the recursion takes the locks of the children. The cast is there because LockChildren is
        // not a const method.
        auto locked = const_cast<catalogue::CEffectTemplate&>(node).LockChildren();
        children = *locked;
    }
    for (const TemplateRef& c : children)
        if (c)
            copy->m_Children.push_back(CloneSubtree(*c, depth + 1));
    return copy;
}

} // namespace

void FindFileNamesByMask(const std::string& folder, const std::string& mask,
                         std::vector<std::string>& names) {
    // A folder that can't be opened adds nothing and leaves the names already collected as they
    // are, so a caller can gather several folders into one list.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    // Only a leading star is understood, as "ends with the rest": for "*.vproj" the last 6
    // characters are compared, so "intro.vproj" matches from index 5. The length test comes first,
    // since the subtraction would wrap for a shorter name. Any other mask, a lone "*" too, must
    // equal the whole name. Case matters.
    const bool byExtension = mask.size() > 1 && mask[0] == '*';
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (byExtension ? name.size() >= mask.size() - 1 &&
                              name.compare(name.size() - (mask.size() - 1), mask.size() - 1, mask,
                                           1, std::string::npos) == 0
                        : name == mask)
            names.push_back(name);
    }
}

std::string TemplatePreviewCopyName(const catalogue::CEffectTemplate& node,
                                    const std::string& cached) {
    // Named after the project file, not after the cached file: "Intro.vproj" at preview version 3
    // with a cached "x.jpg" gives "Intro-v3.jpg". Versions below 1 add no suffix.
    const std::string title = PlainFileName(fs::path(node.GetFullPath()).stem().string());
    // An empty result tells CopyTemplateFiles to skip the preview.
    if (title.empty())
        return {};
    std::string name = title;
    if (node.m_PreviewVersion >= 1)
        name += "-v" + std::to_string(node.m_PreviewVersion);
    // The dot is taken off before the extension is filtered and put back afterwards, because
    // PlainFileName drops a leading dot.
    const std::string extension = fs::path(cached).extension().string();
    return extension.size() > 1 ? name + "." + PlainFileName(extension.substr(1)) : name;
}

std::string TemplateCatalogueCopyName(const catalogue::CEffectTemplate& node) {
    // Folders, and templates without a source uid, go by their node uid: node uid "12" gives
    // "NODE-12.xml".
    const std::string base =
        node.m_Type != catalogue::kTemplateTypeFolder && !node.m_SourceUid.empty()
            ? node.m_SourceUid
            : "NODE-" + node.m_NodeUid;
    return PlainFileName(base) + ".xml";
}

// Copies each node's project file and cached previews, then goes down into its children. The
// counts are successful copies, not distinct files: two templates with the same file name write to
// one target and count twice. The recursion ends below depth 64.
void CopyTemplateFiles(const std::vector<TemplateRef>& children, const std::string& projects,
                       const std::string& previews, TemplateCopyCounts& counts, std::string* list,
                       int depth) {
    if (depth > 64)
        return;
    for (const TemplateRef& n : children) {
        if (!n)
            continue;
        const std::string file = PlainFileName(fs::path(n->GetFullPath()).filename().string());
        if (n->m_Type != catalogue::kTemplateTypeFolder && !file.empty() &&
            CopyOver(n->GetFullPath(), fs::path(projects) / file)) {
            // Counted and listed only once the project file has really been copied.
            ++counts.templates;
            if (list)
                *list += n->m_NodeUid + "\n";
        }
        // The uid becomes part of the cache paths, so it has to pass IsSafeUid before those are
        // built.
        if (!n->m_SourceUid.empty() && catalogue::IsSafeUid(n->m_SourceUid)) {
            const std::string picture = catalogue::GetThumbnailCachePath(n->m_SourceUid),
                              video = catalogue::GetVideoCachePath(n->m_SourceUid);
            if (const std::string name = TemplatePreviewCopyName(*n, picture);
                !name.empty() && CopyOver(picture, fs::path(previews) / name))
                ++counts.images;
            if (const std::string name = TemplatePreviewCopyName(*n, video);
                !name.empty() && CopyOver(video, fs::path(previews) / name))
                ++counts.videos;
        }
        // The list is copied under the lock and the lock released, so the slow file copies below
        // do not run while it is held.
        std::vector<TemplateRef> below;
        {
            auto locked = n->LockChildren();
            below = *locked;
        }
        // The children get no list, so the node list names just the templates that were chosen
        // themselves, while the counts include everything below them.
        if (!below.empty())
            CopyTemplateFiles(below, projects, previews, counts, nullptr, depth + 1);
    }
}

// Takes the given folder or asks for one, then fills it in steps: files and a catalogue for each
// chosen node, the node list, and the pruned local catalogue. It ends with a summary of the
// counts. A cancelled dialog or a path that is not a folder returns zero counts and shows no
// summary.
TemplateCopyCounts CTemplatesPane::CopyTemplatesToFolder(const std::vector<TemplateRef>& nodes,
                                                         const std::string& pickedFolder) {
    TemplateCopyCounts counts;
    std::string folder = pickedFolder;
    if (folder.empty()) {
        wk::FolderDialog dialog({}, 0, this);
        if (dialog.DoModal() != wk::IDOK)
            return counts;
        folder = dialog.GetPathName();
    }
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return counts;
    const fs::path root(folder);
    const fs::path projects = root / "projects", previews = root / "images_video";
    // An existing subfolder is fine and errors are not reported here; if one can't be made, the
    // copies into it fail and the counts stay low.
    fs::create_directory(projects, ec);
    fs::create_directory(previews, ec);
    std::string list;
    for (const TemplateRef& n : nodes) {
        if (!n)
            continue;
        CopyTemplateFiles({n}, projects.string(), previews.string(), counts, &list, 0);
        // The node's subtree as a catalogue file of its own.
        TemplateRef tree = catalogue::CEffectTemplate::Create();
        // A clone hangs below a temporary root, so the live catalogue's tree is not changed by the
        // export.
        tree->m_Children.push_back(CloneSubtree(*n, 0));
        std::string text;
        if (catalogue::SaveCatalogueText(*tree, text))
            WriteReplacing(projects / TemplateCatalogueCopyName(*n), text);
    }
    // The list is gathered with plain line feeds and written with CR LF endings; without any
    // entry, no file is made.
    if (!list.empty()) {
        std::string crlf;
        for (char c : list)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        WriteReplacing(root / "tempaltes_list.txt", crlf);
    }
    // The catalogue of what the program itself does not install.
    TemplateRef local = catalogue::CEffectTemplate::Create();
    // Loaded into a tree of its own, so the pruning below leaves the catalogue in use untouched.
    if (catalogue::LoadCatalogue(*local)) {
        std::vector<std::string> installed;
        const std::string program = catalogue::Environment().programFolder;
        // Names from both folders land in one list without their paths, so a template counts as
        // installed by its file name alone.
        for (const char* sub : {"Templates/", "Templates/Transitions/"})
            FindFileNamesByMask(program + sub, "*.vproj", installed);
        PruneTemplatesByFileName(*local, installed);
        counts.catalogue = catalogue::SaveCatalogue(*local, root.string() + "/");
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "Templates: %i\nImage previews: %i\nVideo previews: %i\nTemplates xml: %i",
                  counts.templates, counts.images, counts.videos, counts.catalogue ? 1 : 0);
    // When a text handler is set it replaces the message box, so the tool can run without a modal
    // window.
    if (m_ShowText)
        m_ShowText(text);
    else
        wk::MessageBox(nullptr, text, "Copy information", 768);
    return counts;
}

// ---- template settings

namespace {
std::function<bool(TemplateSettingsValues&)>& SettingsDialog() {
    // One dialog function for all panes, built at first use; while it is empty,
    // EditTemplateSettings returns false without doing anything.
    static std::function<bool(TemplateSettingsValues&)> dialog;
    return dialog;
}
} // namespace

void CTemplatesPane::SetSettingsDialog(std::function<bool(TemplateSettingsValues&)> dialog) {
    SettingsDialog() = std::move(dialog);
}

// Puts a new preview file in the place of the cached one. Answers 1 when it was copied, 2 when
// there is nothing to do, -2 when the source is missing and 0 when the replacement failed, so
// anything below 1 is an error. After a 1 the previous file stays beside the target with "_" added
// to its name, and the caller must either put it back or delete it.
int UpdatePreviewFile(const std::optional<std::string>& source, const std::string& target,
                      const std::function<void(const std::string&)>& show) {
    auto equalNoCase = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                   return std::tolower(x) == std::tolower(y);
               });
    };
    // The dialog hands back the cached path itself when the user picked nothing new; copying a
    // file onto itself must be avoided, as the target is moved away first. Case is ignored in the
    // comparison.
    if (!source || source->empty() || target.empty() || equalNoCase(*source, target))
        return 2;
    std::error_code ec;
    if (!fs::is_regular_file(*source, ec)) {
        if (show)
            show("File " + *source + " not found");
        return -2;
    }
    // A leftover from an earlier run is removed first; otherwise, with no current target to move,
    // the caller could later restore that old file by mistake.
    const std::string kept = target + "_";
    fs::remove(kept, ec);
    fs::rename(target, kept, ec);
    // False also when there was no target yet, in which case there is nothing to put back after a
    // failure.
    const bool renamed = !ec;
    // If the target is still there, moving it away did not work and the copy is not tried, so the
    // old file is kept.
    if (!fs::exists(target, ec)) {
        fs::create_directories(fs::path(target).parent_path(), ec);
        if (fs::copy_file(*source, target, fs::copy_options::none, ec) && !ec)
            return 1;
    }
    if (renamed)
        fs::rename(kept, target, ec);
    if (show)
        show("Error when update file " + target);
    return 0;
}

// Shows the settings dialog for the chosen templates and writes the confirmed values back. Preview
// files take part only when exactly one template is chosen, it has a usable source uid, and it is
// the user's own or the configuration is a publisher's. The result tells whether a template
// changed; a new duration source alone is saved but still answers false.
bool CTemplatesPane::EditTemplateSettings(const std::vector<TemplateRef>& nodes, bool noFocus,
                                          bool preset, bool useDefault, bool transition,
                                          bool duration, bool sync) {
    if (nodes.empty() || !SettingsDialog())
        return false;
    const bool publisher = settings::GetAppSettings().HasCustomConfig();
    TemplateSettingsValues v;
    v.publisher = publisher;
    if (!noFocus) {
        v.preset = preset, v.useDefault = useDefault, v.transition = transition,
        v.duration = duration;
    }
    // The box is the inverse of the stored number: 0 shows as on, and on is stored as 0 again
    // further down.
    v.durationSource = settings::GetAppParams().UseAppTemplateDuration == 0;
    if (publisher)
        v.sync = sync;
    const TemplateRef one = nodes.size() == 1 ? nodes.front() : TemplateRef();
    const bool uidOk = one && !one->m_SourceUid.empty() && catalogue::IsSafeUid(one->m_SourceUid);
    std::string thumbnail, video;
    if (one && uidOk && (one->m_User || publisher)) {
        std::error_code ec;
        thumbnail = catalogue::GetThumbnailCachePath(one->m_SourceUid);
        video = catalogue::GetVideoCachePath(one->m_SourceUid);
        // An uncached file is passed as an empty string, which UpdatePreviewFile takes as nothing
        // to do if the user leaves it so.
        v.picture = fs::exists(thumbnail, ec) ? thumbnail : std::string();
        v.video = fs::exists(video, ec) ? video : std::string();
        if (publisher)
            if (const auto size = fs::file_size(one->GetFullPath(), ec); !ec)
                v.fileSizeMb = double(size) / (1024.0 * 1024.0);
    }
    const bool durationSourceBefore = v.durationSource;
    // The playing previews stop and their pane goes while the dialog is open.
    ITemplateGalleryFeed* gallery = GetGallery();
    // The handler is tested here as well, so the two calls of m_ShowPreviewPane can rely on it
    // being set.
    const bool previewShown = gallery && gallery->IsVisible() && m_ShowPreviewPane;
    if (previewShown) {
        gallery->StopPendingJobs();
        m_ShowPreviewPane(false);
    }
    const bool confirmed = SettingsDialog()(v);
    // Done before the check for cancel, so the pane comes back whichever way the dialog ends.
    if (previewShown)
        m_ShowPreviewPane(true);
    if (!confirmed)
        return false;
    bool changed = false;
    for (const TemplateRef& n : nodes) {
        auto apply = [&](const std::optional<bool>& box, bool& flag) {
            // An empty box means no decision, and each template then keeps its own flag. Only a
            // real difference counts as a change.
            if (box && *box != flag) {
                flag = *box;
                changed = true;
            }
        };
        apply(v.preset, n->m_Preset);
        apply(v.useDefault, n->m_Default);
        apply(v.transition, n->m_Transition);
        if (v.duration && *v.duration == n->m_Duration) {
            n->m_Duration = !*v.duration;
            changed = true;
        }
        if (publisher)
            apply(v.sync, n->m_Sync);
    }
    // This setting belongs to the whole application, not to a template, so it is written once and
    // saved at once.
    if (v.durationSource != durationSourceBefore) {
        settings::GetAppParams().UseAppTemplateDuration = v.durationSource ? 0 : 1;
        base::SaveAppSetting(nullptr, &settings::GetAppParams().UseAppTemplateDuration, -1);
    }
    auto show = [this](const std::string& text) {
        if (m_ShowText)
            m_ShowText(text);
        else
            wk::MessageBox(nullptr, text, "", wk::MB_OK);
    };
    if (one && !thumbnail.empty()) {
        std::string message;
        const int picture = UpdatePreviewFile(v.picture, thumbnail, show);
        // Remembers whether the video step was reached, so that its kept copy is removed only in
        // that case.
        bool videoRan = false;
        if (picture < 1) {
            message = "Error when update image preview, only properties were updated";
        } else {
            // The gallery is refreshed as soon as the picture step succeeds, before the video is
            // touched.
            if (gallery)
                gallery->Refresh();
            videoRan = true;
            const int clip = UpdatePreviewFile(v.video, video, show);
            std::error_code ec;
            if (clip < 1) {
                // Picture and video are updated together or not at all: if the video fails, the
                // old picture is moved back over the new one. With result 2 nothing was replaced,
                // so there is nothing to undo.
                if (picture == 1)
                    fs::rename(thumbnail + "_", thumbnail, ec);
                message = "Error when update video preview, only properties were updated";
            } else if (picture == 2) {
                message = "Only properties were updated";
            } else {
                // The version goes into the exported preview's name, so going from 3 to 4 turns
                // "-v3" into "-v4" there.
                ++one->m_PreviewVersion;
                changed = true;
                message = "Properties and preview files were updated";
            }
        }
        std::error_code ec;
        if (videoRan)
            fs::remove(video + "_", ec);
        // The kept copies go last, because the step back above still needs the picture's.
        fs::remove(thumbnail + "_", ec);
        if (publisher)
            show(message);
    } else if (nodes.size() > 1 && changed) {
        show("Properties were updated");
    }
    return changed;
}

// ---- previews for template authors

bool IsPreviewVariantNode(const catalogue::CEffectTemplate& node) {
    // Tests the node uid, not the name: "12~3" has '~' at index 2 and is a variant. The length
    // test keeps the index from wrapping, so a lone "~" is not one here, unlike in RemoveVariants.
    const std::string& id = node.m_NodeUid;
    return id.size() >= 2 && id[id.size() - 2] == '~';
}

namespace {
// The container's frame at its current time as top-down BGRA at a size.
bool RenderScaled(CObjectsContainer& c, CBufferedImage& frame, int width, int height,
                  std::vector<std::uint8_t>& out) {
    // Renders at the project's full size into the frame and then scales the copied pixels, so one
    // frame buffer serves every output size.
    c.PrepareObjects(&frame, 1.0, -1, true, false, false, true, true);
    const int w = frame.Width(), h = frame.Height();
    std::vector<std::uint8_t> full(std::size_t(w) * h * 4);
    if (frame.CopyRowsTo(full.data(), w * 4, false) < 0)
        return false;
    out.assign(std::size_t(width) * height * 4, 0);
    pixel::ResizeSpecRecord record{};
    const bool ok = pixel::ResizeImage(&record, full.data(), w * 4, {w, h}, out.data(), width * 4,
                                       {width, height}, pixel::kInterSuper);
    // Released whether or not the resize worked, which is why its result is kept in a variable
    // first.
    pixel::FreeResizeSpec(&record);
    return ok;
}

bool WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The view points into the vector without copying it, which is enough since it is used only
    // during this call.
    return SaveBytes(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
} // namespace

// Applies each template in turn to the container's first and last object and writes one PNG per
// time step, with a small still from the middle of the transition. It needs two different objects,
// a project, a positive duration and a folder; otherwise it answers 0 before any folder is made.
// Progress is reported by step with the index of the node about to be handled, so skipped nodes
// count too.
int MakeTemplatePreviews(CObjectsContainer& c, int duration, const std::vector<TemplateRef>& nodes,
                         const std::string& folder, project::CProject* cache,
                         const std::function<void(int)>& step) {
    if (c.GetSize() < 2 || duration <= 0 || folder.empty())
        return 0;
    CBaseObject* first = c.GetObjectAt(0);
    CBaseObject* last = c.GetObjectAt(c.GetSize() - 1);
    auto* project = dynamic_cast<project::CProject*>(first ? first->GetProject() : nullptr);
    if (!first || !last || first == last || !project)
        return 0;
    const int start = first->GetStartTime(), length = first->GetDuration(),
              mix = first->GetRightMix();
    // The middle of the overlap: start 0, length 100 and mix 20 give 80 + 10 = 90. If that is not
    // below duration, no still is written.
    const int still = start + length - mix + mix / 2;
    std::error_code ec;
    const fs::path root(folder), images = root / "images", video = root / "video";
    fs::create_directories(images, ec);
    fs::create_directories(video, ec);
    CBufferedImage frame;
    if (!frame.Create(project->GetWidth(), project->GetHeight(), 32, true))
        return 0;
    const int mode = 0;
    // From here on nodes and frames are skipped with continue and never by returning, so the mode
    // set after the loop is always reached.
    c.SetContainerMode(2);
    int made = 0, index = 0;
    for (const TemplateRef& n : nodes) {
        if (step)
            step(index++);
        // The uid names both the clip folder and the files, so a node whose uid does not pass the
        // check is skipped.
        if (!n || !catalogue::IsSafeUid(n->m_SourceUid))
            continue;
        std::vector<TemplateError> errors;
        if (!catalogue::ApplyTransitionTemplate(first, last, *n, 1, true, cache, &errors).applied)
            continue;
        const fs::path clip = video / n->m_SourceUid;
        fs::create_directories(clip, ec);
        for (int j = 0; j < duration; ++j) {
            c.SetCurrentTime(j, false);
            std::vector<std::uint8_t> pixels, png;
            // A frame that fails is left out without ending the clip: its number is missing from
            // the sequence, and if it was the middle one, the still is missing too.
            if (!RenderScaled(c, frame, 672, 384, pixels) ||
                !imgkit::EncodePng(pixels.data(), 672, 384, 672 * 4, png))
                continue;
            char name[300];
            // The time step is padded to four digits so that names sort in playing order: step 7
            // gives "_0007.png".
            std::snprintf(name, sizeof name, "%s_%.4i.png", n->m_SourceUid.c_str(), j);
            WriteBytes(clip / name, png);
            // Rendered again at 168 x 96, a quarter of 672 x 384 on each side, so the proportions
            // match the clip.
            if (j == still) {
                std::vector<std::uint8_t> small, jpeg, smallPng;
                if (RenderScaled(c, frame, 168, 96, small)) {
                    if (imgkit::EncodeJpeg(small.data(), 168, 96, 168 * 4, 90, jpeg))
                        WriteBytes(images / (n->m_SourceUid + ".jpg"), jpeg);
                    if (imgkit::EncodePng(small.data(), 168, 96, 168 * 4, smallPng))
                        WriteBytes(images / (n->m_SourceUid + ".png"), smallPng);
                }
            }
        }
        // Counts the templates that could be applied, even if some of their files were not
        // written.
        ++made;
    }
    c.SetContainerMode(mode);
    return made;
}

} // namespace qc::ui
