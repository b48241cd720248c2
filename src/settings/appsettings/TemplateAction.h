#pragma once
// What the templates pane and the template gallery announce to the windows that listen on the
// settings object's template-action signal: the sender's host mode, what happened and the
// template concerned (a counted reference the record releases).

#include <cstdint>

#include "settings/catalogue/EffectTemplate.h"

namespace qc::settings {

// Action codes.
enum TemplateActionCode : std::uint8_t {
    kTemplateActionSelect = 0, // a selection, a click or the pane's activation
    kTemplateActionDragStart = 1,
    kTemplateActionDragEnd = 2,
    kTemplateActionRebuilt = 3, // the list was filled again
    kTemplateActionSyncFinished = 4,
    kTemplateActionGallerySpace = 6 // a click on the gallery outside its groups
};

struct structSignalTemplateAction {
    bool bFromGallery = true;
    int nMode = 0; // the sender's host mode
    std::uint8_t nAction = 0;
    std::uint8_t bSelectionChanged = 0;
    std::uint8_t bTileClick = 0;
    catalogue::TemplateRef pTemplate;
    int nReserved = 0;
};

} // namespace qc::settings
