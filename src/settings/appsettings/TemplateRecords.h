#pragma once
// The records of the settings object's template sets: plain structures kept in vectors of the
// settings object, filled at start by the template loading and saved back by the panes that edit
// them.

#include <array>
#include <cstdint>
#include <string>

#include "base/lut/LutFiles.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/ai/StyleModels.h"
#include "effects/base/TemplateCatalogue.h"
#include "effects/vdub/VDFilterPresets.h"

namespace qc::settings {

// One LUT preset.
struct structLUTTemplate {
    std::string path; // full path of the LUT file, lower case
    std::string title;
    std::string MD5;        // of the whole file; the LUT effect finds its preset by it (any case)
    std::string LUTMD5;     // of the table the reader returned; may be empty
    std::int32_t type = -1; // 1 one-dimensional, else three-dimensional; -1 blank
    std::int32_t readerValue = 0; // filled by the LUT reader, never stored in the list
};

// The lists the effects read are kept in the effects' own records, so the lists of the settings
// object are the ones the effects work on.
// One VirtualDub filter preset: path (lower case), name (the title), key (the "MD5"), index,
// x64Module ("X64Version"), hasConfig ("ConfigExist") and the configuration block (the first 512
// bytes are stored).
using structVDTemplate = vdPluginsLib::VDFilterPreset;
// One AI model: the quick MD5 of the file and its name.
using structModelTemplate = effects::ai::StyleModelRecord;
// One segmentation model: the pair's code ("sgfb", ...) and its base name.
using structSegmentationTemplate = effects::ai::SegmentationModel;
// One face-landmark model or particle template project: MD5, full path, description.
using structFolderTemplate = effects::TemplateRecord;

// One colour-twist preset: 3 rows of 4 numbers.
struct structTwistTemplate {
    std::string name;
    std::array<std::array<std::int32_t, 4>, 3> matrix{};
};

// One quick-access entry.
struct structQuickAccessItem {
    std::int32_t id = -1;
    std::string node;
    std::int32_t iconId = -1;
    std::string icon{}; // a picture file's bytes as upper-case hexadecimal text; empty for none
};

// One curves preset (".acv").
struct structCurvesTemplate {
    std::string name; // file name without folder and extension
    std::string path;
    std::string path2; // the same full path
    std::uint8_t builtIn = 0;
    CurvePointLists curves;
};

} // namespace qc::settings
