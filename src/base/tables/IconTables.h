#pragma once
// The command icon tables: which icon resource shows each command (or gallery item) of a window or
// control family. A table is an array of rows ended by a row whose name is null; the icon loader
// registers an SVG row's icon (name plus the theme suffix, else the plain name) under the row's
// first id, and a PNG strip's pictures in order under its ids (an id of kNoIconId takes none).

#include <cstdint>

namespace qc::tables {

constexpr std::int32_t kNoIconId = 0x7FFFFFFF;

struct IconTableRow {
    const char* IconName;
    std::int32_t Ids[4];
    int IdCount;
    int IsSvg; // 1: an SVG icon for Ids[0]; 0: a PNG strip
};

extern const IconTableRow KeyFrameEditorIcons[];
extern const IconTableRow AnimationImageIcons[];
extern const IconTableRow CroppingIcons[];
extern const IconTableRow CropPropertyIcons[];
extern const IconTableRow SlideshowWizardIcons[];
extern const IconTableRow MainWindowIcons[];
extern const IconTableRow ExportDeviceIcons[];
extern const IconTableRow EllipseStyleIcons[];
extern const IconTableRow RectangleStyleIcons[];
extern const IconTableRow TooltipStyleIcons[];
extern const IconTableRow ParameterPresetIcons[];
extern const IconTableRow SourceViewerIcons[];

// Rows of a table before its end row.
int IconTableSize(const IconTableRow* table);

} // namespace qc::tables
