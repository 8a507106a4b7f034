/*
 * Answers the panel's questions from the arguments alone and keeps no state; in both functions the
 * first test that matches decides, so their order is part of the result.
 */
#include "client/devtree/devictreerules.h"

#include "ui/toolkit/devicetree.h"

bool DevicTreeRules::RefusesExpand(Tree tree, int type, bool online, bool projectEditing)
{
    if (tree == Tree::kAlarmOut)
        return type == IOrganizationView::kDevice && !online;
    // Editing a project does not excuse an offline decoder, while devices and matrices on these
    // two trees are excused.
    if (type == IOrganizationView::kDecoder)
        return !online;
    if (tree == Tree::kResult)
        return type == IOrganizationView::kDevice && !online && !projectEditing;
    const bool deviceOrMatrix = type == IOrganizationView::kDevice || type == IOrganizationView::kMatrix;
    return deviceOrMatrix && !online && !projectEditing;
}

DevicTreeRules::OpenStep DevicTreeRules::CheckOpen(const Open& open)
{
    // A call that fails several checks reports just the first one.
    if (open.window == -1)
        return {Shown::kBox, "Please select a window!"};
    if (open.projectRunning)
        return {Shown::kWindowText, "Monitor project is running"};
    if (!open.online)
        return {Shown::kNothing, ""};
    if (!open.right)
        return {Shown::kWindowText, "No right to monitor"};
    return {Shown::kOpened, ""};
}
