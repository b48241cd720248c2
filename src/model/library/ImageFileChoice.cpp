/*
 * Runs the chooser, hands the picked path to the library and reports one of three outcomes:
 * cancelled, an image, or neither once the message has been shown.
 */
#include "model/library/ImageFileChoice.h"

#include "base/messages/Message.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceLibrary.h"

namespace qc::library {

namespace {
constexpr int kUnknownImageFormatText = 24003;
constexpr DWORD kErrorOkFlags = 0x201;
} // namespace

ImageFileChoice ChooseImageFile(CResourceLibrary* library) {
    ImageFileChoice choice;
    const std::shared_ptr<IResourceFileChooser> chooser = GetResourceFileChooser();
    // Without an installed chooser the path stays empty, which the caller sees as a closed dialog.
    const std::optional<std::string> path =
        chooser
            ? chooser->ChooseFile(std::string(), GetResourceFilter(kResourceImage), kFindFileFlags)
            : std::nullopt;
    if (!path) {
        choice.cancelled = true;
        return choice;
    }
    ResourceObjectRef added = library ? library->GetOrAddImage(*path) : ResourceObjectRef();
    // A null library ends here too; cancelled stays false, which tells a failed file from a closed
    // dialog.
    if (!added || !added->IsType(kResourceImage)) {
        INT_PTR answer = 0;
        msg::ShowMessageFormat(answer, msg::CMessage(kUnknownImageFormatText, kErrorOkFlags, 0),
                               nullptr, path->c_str());
        return choice;
    }
    choice.image = added;
    return choice;
}

} // namespace qc::library
