/*
 * Turns an organisation node into an ordered list of database questions by walking down from it.
 * Departments recurse into their sub-departments, and devices become one question or one per
 * channel. The limitEquipment flag is handed down unchanged and decides at both levels how finely
 * the questions are split.
 */
#include "client/devtree/localquerysteps.h"

#include "model/datastore/devicecodes.h"

namespace {

void AddNodeSteps(const IOrganizationView& view, IOrganizationView::Node node, bool limitEquipment,
                  std::vector<LocalQueryStep>* steps);

void AddDeviceSteps(const IOrganizationView& view, IOrganizationView::Node device, bool limitEquipment,
                    std::vector<LocalQueryStep>* steps)
{
    const std::string type = view.TypeText(device);
    // Without the limit the type does not matter. With it, an IPC is still one question by device
    // id, while another device with channels A and B gives {2, A}, {2, B}, and one without
    // channels gives nothing.
    if (GetDeviceTypeCode(type.c_str()) == DEVICE_TYPE_IPC || !limitEquipment) {
        steps->push_back({1, view.Id(device)});
        return;
    }
    for (IOrganizationView::Node channel : view.Channels(device))
        steps->push_back({2, view.Id(channel)});
}

void AddNodeSteps(const IOrganizationView& view, IOrganizationView::Node node, bool limitEquipment,
                  std::vector<LocalQueryStep>* steps)
{
    switch (view.Type(node)) {
        case IOrganizationView::kDepartment:
            for (IOrganizationView::Node child : view.ChildDepartments(node))
                AddNodeSteps(view, child, limitEquipment, steps);
            // With the limit the department itself is not asked for. Only its direct devices are
            // added here, since the recursion above has already covered those of the
            // sub-departments.
            if (limitEquipment) {
                for (IOrganizationView::Node device : view.ChildDevices(node))
                    AddDeviceSteps(view, device, limitEquipment, steps);
            } else {
                steps->push_back({0, view.Id(node)});
            }
            break;
        case IOrganizationView::kDevice:
            AddDeviceSteps(view, node, limitEquipment, steps);
            break;
        case IOrganizationView::kChannel:
            steps->push_back({2, view.Id(node)});
            break;
        default:
            break;
    }
}

}  // namespace

std::vector<LocalQueryStep> LocalQuerySteps(const IOrganizationView& view, IOrganizationView::Node node,
                                            bool limitEquipment)
{
    std::vector<LocalQueryStep> steps;
    // A null node gives an empty list, so callers need no check of their own.
    if (node != nullptr)
        AddNodeSteps(view, node, limitEquipment, &steps);
    return steps;
}
