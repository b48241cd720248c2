#pragma once
// Built-in dialog templates made item by item: what a pane's or a dialog's own template is made of.

#include <string>
#include <utility>

#include "platform/window/core/Dialog.h"

namespace wk {

// One more item of the template: a child window of the class (WS_CHILD added to the style), its
// rectangle in dialog units.
inline DialogItem& AddChildItem(DialogTemplate& t, UINT id, std::string className, std::string text,
                                RECT r, DWORD style) {
    DialogItem item;
    item.id = id;
    item.className = std::move(className);
    item.text = std::move(text);
    item.rect = r;
    item.style = WS_CHILD | style;
    t.items.push_back(std::move(item));
    return t.items.back();
}

} // namespace wk
