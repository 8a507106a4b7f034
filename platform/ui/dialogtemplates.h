// A dialog template registered in one statement: its id, size in dialog units, style, items and
// caption.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/cdialog.h"

// Registers the template, replacing one with the same id.
inline void RegisterDialogTemplate(UINT id, int cx, int cy, DWORD style, std::vector<DialogItemTemplate> items,
                                   std::string caption = {})
{
    DialogTemplate t;
    t.id = id;
    t.caption = std::move(caption);
    t.cx = cx;
    t.cy = cy;
    t.style = style;
    t.items = std::move(items);
    RegisterDialogTemplate(t);
}

// The same, unless a template with that id is registered already.
inline void RegisterDialogTemplateOnce(UINT id, int cx, int cy, DWORD style, std::vector<DialogItemTemplate> items,
                                       std::string caption = {})
{
    if (FindDialogTemplate(id) == nullptr)
        RegisterDialogTemplate(id, cx, cy, style, std::move(items), std::move(caption));
}
