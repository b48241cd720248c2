#pragma once
// The records of the settings object's template sets: plain structures kept in vectors of the
// settings object, filled at start by the template loading and saved back by the panes that edit
// them.

#include <array>
#include <cstdint>
#include <string>

#include "base/lut/LutFiles.h"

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

// One VirtualDub filter preset.
struct structVDTemplate {
    std::string path; // full path of the plug-in module, lower case
    std::string title;
    std::string MD5;
    std::int32_t index = 0;                  // the filter's index within its module
    std::int32_t x64 = 0;                    // "X64Version"
    std::int32_t hasConfig = 0;              // "ConfigExist"
    std::array<std::uint8_t, 1024> config{}; // the first 512 bytes are stored
};

// One AI or segmentation model.
struct structModelTemplate {
    std::string key;
    std::string fileName;
};

// One face-landmark model or particle template project.
struct structFolderTemplate {
    std::string MD5;
    std::string path;
    std::string description;
};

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
    std::string icon; // a picture file's bytes as upper-case hexadecimal text; empty for none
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
