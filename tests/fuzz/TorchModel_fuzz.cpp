// Fuzz target: a style model (Torch7 object stream) from outside is walked by our own bounded
// check, and what the check lets through is loaded by the style component, as the style effect
// loads a model file.
#include <cstdint>
#include <string_view>

#include "ScratchFile.h"
#include "platform/media/analysis/StyleTransfer.h"
#include "platform/media/analysis/TorchModelCheck.h"
#include "platform/media/classes/Create.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!media::CheckTorchModelBytes(bytes))
        return 0;
    media::Ref<media::IStyleTransfer> styler;
    if (media::create(media::CLSID_StyleTransfer, styler) < 0 || !styler)
        return 0;
    (void)styler->LoadModel(fuzz::ScratchFile(data, size, ".t7"), 2);
    return 0;
}
