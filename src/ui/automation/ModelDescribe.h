#pragma once
// The "dump model" reply's members: the open projects, the current project's scenes, the current
// scene's objects as the canvas shows them, its resources, the current scene's container (time,
// active object, undo steps, layers, markers) and the projects explorer.

#include <functional>
#include <string>

#include "ui/automation/JsonWriter.h"

namespace qc::ui {

// What the model does not know itself: the windows' parts of the description.
struct ModelDescribeParts {
    // The current scene's objects as the canvas shows them, as an array (null: none).
    std::function<void(CJsonWriter&)> objects;
    // The projects explorer's items, as an array.
    std::function<void(CJsonWriter&)> explorer;
};

// Writes the members into the open object.
void DescribeModel(CJsonWriter& w, const ModelDescribeParts& parts);

} // namespace qc::ui
