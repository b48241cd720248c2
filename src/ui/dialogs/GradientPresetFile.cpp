/*
 * Stores a list of gradient presets in a compound file and reads it back, each preset being a
 * rectangle object that saves and loads itself in a numbered sub-storage. Reading checks the root
 * section, the signature and the count before it builds the first rectangle. Writing goes to a
 * temporary file in the target's folder, which replaces the target only after the root storage has
 * committed. Both directions take their names from StorageName, so the numbering agrees.
 */
#include "ui/dialogs/GradientPresetFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "objects/shapes/RectangleObject.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::ui {

const FMTID kGradientPresetsSection{
    0xBA94902B, 0x587D, 0x4CE6, {0x91, 0x34, 0x1A, 0xBE, 0xD7, 0xF8, 0xC5, 0xC6}};

namespace {

// Index 0 gives "ProfileSettings0"; numbers carry no padding.
std::string StorageName(std::int32_t i) {
    return "ProfileSettings" + std::to_string(i);
}

// The sub-storages "ProfileSettings0", "ProfileSettings1", ... present without a gap.
std::int32_t CountPresentStorages(CStorageReader& root, std::int32_t limit) {
    // Stops at the first gap, so storages 0, 1 and 3 with a limit of 4 give 2. The limit also
    // bounds the number of openings.
    std::int32_t n = 0;
    while (n < limit) {
        CStorageReader sub = root.OpenStorage(StorageName(n));
        if (sub.IsFailed())
            break;
        ++n;
    }
    return n;
}

} // namespace

const char* GradientFileErrorText(GradientFileError error) {
    // Without a default label the compiler can warn when a new error has no text; the return after
    // the switch covers values outside the enumeration.
    switch (error) {
    case GradientFileError::None:
        return "ok";
    case GradientFileError::NotCompound:
        return "not a compound file";
    case GradientFileError::NoSection:
        return "no gradient section";
    case GradientFileError::BadSignature:
        return "wrong signature";
    case GradientFileError::BadCount:
        return "bad preset count";
    case GradientFileError::BadPreset:
        return "a preset does not load";
    case GradientFileError::WriteFailed:
        return "not written";
    }
    return "";
}

ObjectRef MakeGradientPreset(const std::string& name,
                             const std::vector<qc::pixel::agg_ext::GradientStop>& colours,
                             const std::vector<qc::pixel::agg_ext::GradientStop>& alphas,
                             const GradientSources& sources) {
    auto* rect = new CRectangleObject();
    ObjectRef ref = ObjectRef::Attach(rect);
    rect->SetName(name);
    ShapeSettings& s = rect->GetShapeSettings();
    s.FillBackground = kBrushGradient;
    s.Transparency = 1;
    s.UseRelativeCoordinates = 1;
    // The unnumbered fields hold colour 1, the fields ending in 2 hold colour 2, and those ending
    // in 3 hold the middle colour. LoadPresetFile overwrites the same fields with the dialog's
    // current sources.
    s.BackgroundColor = sources.colour1;
    s.BackgroundAlfa = sources.alpha1;
    s.BackgroundColor2 = sources.colour2;
    s.BackgroundAlfa2 = sources.alpha2;
    s.BackgroundColor3 = sources.colour3;
    s.BackgroundAlfa3 = sources.alpha3;
    rect->GetColorStops() = colours;
    rect->GetAlphaStops() = alphas;
    rect->SetRelativeRect(0, 0, 1, 1);
    rect->SetRect(0, 0, 32, 32);
    rect->SetZoom(1.0);
    return ref;
}

GradientFileError ReadGradientPresets(const std::string& path, std::vector<ObjectRef>& out) {
    std::error_code ec;
    // Turns away missing paths, folders and devices before the storage code opens them; the
    // error_code form keeps a failed query from throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return GradientFileError::NotCompound;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    if (root.IsFailed())
        return GradientFileError::NotCompound;
    CPropertiesReader section = root.OpenProperties(kGradientPresetsSection);
    if (section.IsPropertiesFailed())
        return GradientFileError::NoSection;
    // Both starting values are invalid, 0 as a signature and -1 as a count.
    std::int32_t signature = 0, count = -1;
    if (!section.ReadInt("signature", &signature) || signature != kGradientPresetsSignature)
        return GradientFileError::BadSignature;
    // Zero is a valid count and yields an empty list; 1000 is still accepted, 1001 is not.
    if (!section.ReadInt("ProfilesCount", &count) || count < 0 || count > kMaxGradientPresets)
        return GradientFileError::BadCount;
    // The count drives storage openings: it may not name storages that are not there.
    if (CountPresentStorages(root, count) < count)
        return GradientFileError::BadCount;
    for (std::int32_t i = 0; i < count; ++i) {
        CStorageReader sub = root.OpenStorage(StorageName(i));
        auto* rect = new CRectangleObject();
        // The reference holds the rectangle from here on, so the error return below needs no
        // clean-up of its own.
        ObjectRef ref = ObjectRef::Attach(rect);
        // A storage without the rectangle's own section holds no preset.
        const bool hasSection =
            !sub.IsFailed() && !sub.OpenProperties(kRectangleSection).IsPropertiesFailed();
        if (!hasSection || !rect->Load(sub, nullptr)) {
            QC_LOG_ERROR("Gradient presets '%s': preset %d does not load", path.c_str(), int(i));
            return GradientFileError::BadPreset;
        }
        // Gives loaded presets the same zoom that MakeGradientPreset sets on new ones.
        rect->SetZoom(1.0);
        out.push_back(ref);
    }
    return GradientFileError::None;
}

GradientFileError WriteGradientPresets(const std::string& path,
                                       const std::vector<ObjectRef>& presets, std::string* reason) {
    // The shared exit for failures. It logs before the text is moved into *reason, as the string
    // is empty or unspecified afterwards.
    auto fail = [&](std::string why) {
        QC_LOG_ERROR("Gradient presets '%s' not saved: %s", path.c_str(), why.c_str());
        if (reason)
            *reason = std::move(why);
        return GradientFileError::WriteFailed;
    };
    // Through the program's save: the presets are written beside the file the path names (links
    // followed, a device or folder refused), then renamed over it with its owner and mode, so a
    // failed write leaves the earlier presets whole and nothing beside them.
    fsutil::SaveTarget target;
    if (const fsutil::FileResult resolved = fsutil::ResolveSaveTarget(path, target); !resolved)
        return fail(resolved.message);
    // A missing or read-only folder is named before the storage is made.
    if (::access(target.folder.c_str(), W_OK | X_OK) != 0)
        return fail(path + ": cannot be written: " + fsutil::ErrorText(errno));
    // Runs before this save creates its own temporary, which therefore cannot be among those
    // removed.
    fsutil::RemoveStaleSaveTemporaries(target.folder, target.name);
    // Same folder as the target, since a rename cannot cross file systems; the random suffix keeps
    // two simultaneous saves apart.
    const std::string temporary =
        target.folder + "/" + target.name + ".tmp" + std::to_string(std::random_device()());
    bool ok = false;
    {
        // (The storage logs the cause of a failed write: a full disk, a refusal.)
        CStorageWriter root = CStorageWriter::CreateFileStorage(temporary, false, false);
        if (!root.IsFailed()) {
            ok = true;
            {
                // The section's writer ends with this block, before the sub-storages are made and
                // the root is committed.
                CPropertiesWriter section = root.CreateProperties(kGradientPresetsSection);
                ok = !section.IsPropertiesFailed() &&
                     section.WriteInt("signature", kGradientPresetsSignature) &&
                     section.WriteInt("ProfilesCount", std::int32_t(presets.size())) &&
                     section.GetResult();
            }
            // The first failure stops the loop, and an empty reference in the list counts as one.
            // Each sub-storage commits before the root does.
            for (std::size_t i = 0; ok && i < presets.size(); ++i) {
                CStorageWriter sub = root.CreateStorage(StorageName(std::int32_t(i)));
                ok =
                    !sub.IsFailed() && presets[i] && presets[i]->Save(sub, nullptr) && sub.Commit();
            }
            ok = ok && root.Commit();
        }
    }
    // The root writer is already destroyed here, so the temporary is closed when it is unlinked or
    // renamed.
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(path + ": cannot be written");
    }
    if (const fsutil::FileResult committed = fsutil::CommitTemporaryFile(temporary, path);
        !committed)
        return fail(committed.message);
    return GradientFileError::None;
}

} // namespace qc::ui
