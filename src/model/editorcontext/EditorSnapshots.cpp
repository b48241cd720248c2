// Snapshots of the selected object or the scene into the project's library, and the preview of
// the selected objects in a throw-away project.

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "base/streams/StreamHelper.h"
#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorScopes.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/DrawableObject.h"
#include "model/project/SceneSettings.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/image/ImageDevice.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"

namespace qc::editor {
namespace {

// The Win32 message box results for Yes and No. Any other answer cancels the snapshot, including
// the 0 used when there is no main window.
constexpr int kIdYes = 6, kIdNo = 7;

void ResetVideoPlayback(CObjectsContainer* c) {
    std::vector<CBaseObject*> videos;
    c->CollectObjectsOfClassRaw(&videos, kClassVideo);
    for (CBaseObject* v : videos)
        if (IMediaEditAccess* media = MediaEditOf(v))
            media->ResetPlayback();
}

// The returned image belongs to the object, so the caller must keep the object alive while using
// it.
CBufferedImage* OwnImageOf(CBaseObject* object) {
    if (auto* drawable = dynamic_cast<CDrawableObject*>(object))
        return &drawable->GetOwnImage();
    return &object->GetBufferedImage();
}

// A picture may exist only as a texture in video memory, so missing pixels alone do not mean it is
// empty.
bool HasPicture(CBufferedImage& image) {
    return image.Pixels() || image.TextureId() != 0;
}

// Scene settings supply their display name, other scenes their title, and a null scene an empty
// name.
std::string SceneNameOf(project::IProjectScene* scene) {
    if (auto* settings = dynamic_cast<project::CSceneSettings*>(scene))
        return settings->GetDisplayName();
    return scene ? scene->GetTitle() : std::string();
}

// A title becomes part of a resource name that the file cache and exports later use as a file
// name: no separators or other characters a file name cannot hold, and no "..".
std::string SnapshotBaseName(const std::string& title) {
    // Each replacement can leave a new pair of dots, so the search starts over until none is left:
    // "a...b" becomes "a_.b". It ends because every pass shortens the name by one character.
    std::string name = fsutil::ReplaceInvalidFileNameChars(title);
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find(".."))
        name.replace(at, 2, "_");
    return name;
}

} // namespace

// Renders the current frame at project size, picks either that frame or an object's picture,
// encodes it and stores it in the library under a name of its own. It returns false when the user
// cancels, when there is no picture, or when encoding fails.
bool CEditorContext::CreateScreenshot(SnapshotOptions options) {
    CObjectsContainer* c = m_Container;
    if (!m_Scene || !c || !m_Project)
        return false;
    CBufferedImage frame;
    if (!frame.Create(m_Project->GetWidth(), m_Project->GetHeight(), 32, true)) {
        QC_LOG_ERROR("Image allocation fail");
        return false;
    }
    c->SetContainerMode(2);
    ResetVideoPlayback(c);
    c->SetContainerMode(0);
    // Rendering comes before the picture is chosen, because the object's images are read only
    // afterwards.
    c->PrepareObjects(&frame, 1.0, -1, true, false, false, true, true);
    // Set up right after rendering, so that the later returns, a cancelled question among them,
    // also reset the videos.
    AtExit resetAgain([c] { ResetVideoPlayback(c); });

    // The last object selected on the canvas comes first, then the object whose level is open.
    // With neither, the whole frame is saved under the scene's name.
    IContextCanvas* canvas = GetCanvas();
    CBaseObject* object = canvas ? canvas->GetCanvasLastSelected() : nullptr;
    if (!object)
        object = c->GetActiveObject();
    // The reference must last through the modal question and the encoding, as the source may point
    // into this object's image.
    const ObjectRef hold = ObjectRef::Assign(object);
    std::string name;
    CBufferedImage* source = &frame;
    if (object) {
        name = object->GetTitle();
        bool withChildren = options.withChildren;
        if (!options.silent) {
            IContextMainWindow* main = GetMainWindow();
            const int answer = main ? main->MessageBoxKey("Messages.SaveSnapshot", 0x506, "") : 0;
            if (answer != kIdYes && answer != kIdNo)
                return false;
            // The answer replaces the option passed in, which counts only for silent calls.
            withChildren = answer == kIdYes;
        }
        // The object's own image is the fallback: the buffered one is taken only if children are
        // wanted and it holds a picture.
        source = OwnImageOf(object);
        if (withChildren && HasPicture(object->GetBufferedImage()))
            source = &object->GetBufferedImage();
    } else {
        name = SceneNameOf(m_Scene.Get());
    }
    if (!HasPicture(*source))
        return false;
    std::vector<std::uint8_t> encoded;
    const bool webp = base::GetAppParameterInt("FormatForSnapshot", 0) != 0;
    bool ok = false;
    {
        // The lock is held until encoding ends, because the encoder reads straight from the
        // image's memory.
        std::lock_guard lock(source->Lock());
        const std::uint8_t* pixels = source->Pixels();
        // A picture held only in video memory is downloaded first, and the pixel pointer is
        // fetched again because it was null before.
        if (source->TextureId() != 0 && !pixels) {
            pixel::IImageDevice* device = pixel::GetImageDevice();
            if (device && device->IsUsable() && device->DownloadFromVideoMemory(*source, true) == 0)
                pixels = source->Pixels();
        }
        if (pixels)
            ok = webp ? imgkit::EncodeWebpLossless(pixels, source->Width(), source->Height(),
                                                   source->Stride(), encoded)
                      : imgkit::EncodePng(pixels, source->Width(), source->Height(),
                                          source->Stride(), encoded);
    }
    // The size is passed on as a 32-bit DWORD, so a larger buffer would be cut short by the cast.
    if (!ok || encoded.empty() || encoded.size() > UINT_MAX)
        return false;
    IStreamPtr stream;
    if (FAILED(CreateMemoryStreamFromBuffer(encoded.data(), DWORD(encoded.size()), &stream)) ||
        !stream)
        return false;

    std::string tc =
        FormatTimeCode(MakeTimeCodeFormatForRate(GetFrameRate()), c->GetCurrentTime(), false);
    // Colons are not allowed in Windows file names, and the time code is added after the title has
    // been cleaned, so it needs its own replacement: 00:00:05:10 turns into 00.00.05.10.
    std::replace(tc.begin(), tc.end(), ':', '.');
    const std::string base = SnapshotBaseName(name) + " (" + tc + ")";
    const std::string extension = webp ? ".webp" : ".png";
    const std::shared_ptr<IResourceLibrary> library = m_Project->GetResourceLibrary();
    if (CResourceLibrary* store = library ? library->GetResourceStore() : nullptr) {
        // For the title "Clip", a second snapshot at the same time gets " 2" before the extension,
        // the next one " 3", and so on.
        std::string unique = base + extension;
        for (int n = 2; store->FindResourceByFileName(unique, -1) && n < 100000; ++n)
            unique = base + " " + std::to_string(n) + extension;
        // Each snapshot is its own entry under its own name, even of a picture the library holds.
        ResourceObjectRef image = store->GetOrAddImageFromStream(stream.get(), unique);
        // The store may return an existing entry for the same picture under another name. The
        // stream is then rewound, since it may already have been read, and a second entry is made
        // with the same MD5 and the new name.
        if (image && image->m_strFileName != unique) {
            stream->Seek(0, 0, nullptr);
            store->CreateResourceFromStream(0, image->m_strMD5, stream.get(), unique);
        }
    }
    if (IContextEditorPage* page = GetEditorPage())
        page->ShowPane(IContextEditorPage::kResourcesPane);
    return true;
}

// ---- preview of the selected objects ------------------------------------------------------------

void CEditorContext::BuildSelectionProject(int mode) {
    if (!m_Project || !m_Scene || !m_Container)
        return;
    // Deferred timeline actions are carried out before the selection is read, so that the clones
    // reflect them.
    if (IEditorTimeline* timeline = GetTimeline())
        timeline->FlushDeferredActions();
    std::vector<CBaseObject*> selected;
    if (IContextCanvas* canvas = GetCanvas()) {
        if (mode == 1)
            canvas->CollectCanvasSelection(selected);
        else
            canvas->CollectSelectedObjects(selected);
    }
    // Effects are not previewed by themselves; a selection made up only of effects ends here.
    std::erase_if(selected, [](CBaseObject* o) { return !o || o->HasKindFlag(kObjEffect); });
    if (selected.empty())
        return;
    project::ProjectRef preview = project::CreateAuxiliaryProject(nullptr);
    if (!preview)
        return;
    // The size, rate, colour and sound settings are carried over so that the preview plays like
    // the real project.
    preview->SetTitle(m_Project->GetTitle());
    preview->SetPreviewQuality(m_Project->Values().previewQuality);
    preview->SetResolution(m_Project->GetWidth(), m_Project->GetHeight());
    preview->SetFrameRate(m_Project->GetFrameRate());
    preview->SetBackgroundColor(m_Project->Values().backgroundColor);
    preview->SetTransparentLevel(m_Project->Values().transparentLevel);
    preview->SetChannels(m_Project->GetChannels());
    preview->SetFrequency(m_Project->GetFrequency());
    preview->SetAudioVolume(m_Project->Values().audioVolume);
    project::SceneRef sceneRef = preview->AddNewScene();
    auto* scene = dynamic_cast<project::CSceneSettings*>(sceneRef.Get());
    CObjectsContainer* target = scene ? scene->GetContainer() : nullptr;
    if (!target)
        return;
    // Nothing needs to follow the changes in the throw-away scene while it is being filled.
    target->SetNotify(false);
    if (auto* own = dynamic_cast<project::CSceneSettings*>(m_Scene.Get()))
        own->CopyTo(*scene);

    std::vector<ObjectRef> clones;
    // The extreme starting values make the first clone set both ends. Clones at 2000 to 5000 and
    // 4000 to 9000 give s0 = 2000 and s1 = 9000.
    std::int64_t s0 = INT64_MAX, s1 = INT64_MIN;
    // Clones are used because the start times are shifted below, which must not move the objects
    // in the user's scene.
    for (CBaseObject* o : selected)
        if (ObjectRef clone = ObjectRef::Attach(o->Clone(0))) {
            s0 = std::min<std::int64_t>(s0, clone->GetStartTime());
            s1 = std::max<std::int64_t>(s1, clone->GetEndTime());
            clones.push_back(std::move(clone));
        }
    if (clones.empty())
        return;
    std::vector<CDiagramEntity*> entities;
    for (ObjectRef& clone : clones) {
        // Moves the earliest clone to 0 and keeps the gaps: starts of 2000 and 4000 become 0 and
        // 2000.
        clone->SetStartTime(int(clone->GetStartTime() - s0));
        entities.push_back(clone.Get());
    }
    // Set after the scene settings are copied, so that the length is that of the selection, 7000
    // in the example. Clamping keeps the 64-bit difference within the range of an int.
    scene->SetDuration(int(std::clamp<std::int64_t>(s1 - s0, 0, INT_MAX)), false, nullptr);
    {
        // A clipboard handler carries the clones into the new scene without the system clipboard,
        // so what the user has copied stays there. The entity list holds plain pointers, which the
        // clones vector keeps valid until the paste is done.
        CDiagramClipboardHandler clipboard;
        clipboard.SetUseSystemClipboard(false);
        clipboard.SetTargetLayer(false, -1);
        clipboard.Copy(m_Container, entities);
        clipboard.Paste(target, std::nullopt);
    }
    // The caching threads and the source player pause for the build whatever its outcome.
    if (Ports.pauseCaching)
        Ports.pauseCaching(true);
    if (Ports.pauseSourcePlayer)
        Ports.pauseSourcePlayer(true);
    // Resumes in the reverse order of pausing. As the guard runs when the method returns, both
    // stay paused while an error message is open.
    AtExit resume([this] {
        if (Ports.pauseSourcePlayer)
            Ports.pauseSourcePlayer(false);
        if (Ports.pauseCaching)
            Ports.pauseCaching(false);
    });
    // Without an installed player the project is still built in the same mode 4, so the result can
    // be checked either way.
    const int result = Ports.previewProject ? Ports.previewProject(*preview)
                                            : preview->BuildProject(4, nullptr, 0);
    if (result > 1)
        if (IContextMainWindow* main = GetMainWindow())
            main->MessageBoxId(24083, 0x201, "");
}

} // namespace qc::editor
