/*
 * Maps the control's automation interface onto CKorvaneCtrl. A host's call enters through
 * CKorvaneCtrl::Invoke, which passes the control, the dispatch id and the call kind to one
 * constant table; the matching entry reads the arguments, calls the member function and wraps its
 * result in a Variant. GetTypeInfo hands out the description built around the same table, with the
 * events added, so what a host reads and what it can call come from one place. The table keeps no
 * control of its own, so it serves every instance.
 */
#include "mapctrl/korvanedispatch.h"

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"

namespace {

using namespace qel::korvane;
using qel::component::ArgType;
using qel::component::DISPATCH_METHOD;
using qel::component::DISPATCH_PROPERTYGET;
using qel::component::DISPATCH_PROPERTYPUT;
using qel::component::Variant;
using qel::component::VarType;
using Args = const qel::component::DispatchArgs&;
using C = CKorvaneCtrl;

// Fixes the Variant's type to the kInt32 that the entry declares. An automation long has 32 bits,
// while a C++ long has 64 on 64-bit Linux, so the width is spelled out.
Variant Long(int32_t v)
{
    return Variant::Int32(v);
}
// For entries declared as kInt16. The parameter narrows the result to 16 bits, so a method
// answered through it must keep its return values within -32768 to 32767.
Variant Short(int16_t v)
{
    return Variant::Int16(v);
}

// An entry holds the id, the call kind, the argument types, the call, the name, the result type
// and the help text. The types and the accessors in the call must agree by position:
// EnableCameraNode lists string, int16, int16 and reads String(0), Short(1), Short(2). Change both
// together, and keep the result wrapper in step with the declared type. Hosts call by number, so
// an id must keep its meaning. The calls capture nothing; the control comes in as a parameter.
const qel::component::DispatchTable<CKorvaneCtrl> kTable = {
    {KV_LOADXMLFILE,
     DISPATCH_METHOD,
     {ArgType::kString},
     [](C& c, Args a) { return Long(c.LoadXMLFile(a.String(0))); },
     "LoadXMLFile",
     VarType::kInt32,
     "Loads a map document and shows its top map"},
    {KV_HIDEPANEL,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](C& c, Args a) {
         // The method gives nothing back, so the entry returns an empty Variant to match its
         // kEmpty result type.
         c.HidePanel(a.Int(0));
         return Variant();
     },
     "HidePanel",
     VarType::kEmpty,
     "Shows (1) or hides the device tree"},
    {KV_LOCATETOMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString},
     [](C& c, Args a) { return Long(c.LocateToMap(a.Int(0), a.String(1))); },
     "LocateToMap",
     VarType::kInt32,
     "Shows the map of a node and selects it"},
    {KV_FLASHINMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString},
     [](C& c, Args a) { return Long(c.FlashInMap(a.Int(0), a.String(1))); },
     "FlashInMap",
     VarType::kInt32,
     "Makes a node blink"},
    {KV_STOPFLASHINMAP,
     DISPATCH_METHOD,
     {ArgType::kString},
     [](C& c, Args a) { return Long(c.StopFlashInMap(a.String(0))); },
     "StopFlashInMap",
     VarType::kInt32,
     "Stops a node's blinking (empty: every node's)"},
    {KV_LOCATESUBMAP,
     DISPATCH_METHOD,
     {ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.LocateSubMap(a.Short(0), a.Short(1))); },
     "LocateSubMap",
     VarType::kInt16,
     "Makes a map the current map"},
    {KV_ENABLECAMERANODE,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.EnableCameraNode(a.String(0), a.Short(1), a.Short(2))); },
     "EnableCameraNode",
     VarType::kInt16,
     "Enables a camera"},
    {KV_ENABLEEMAPNODE,
     DISPATCH_METHOD,
     {ArgType::kInt16, ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.EnableEmapNode(a.Short(0), a.Short(1), a.Short(2))); },
     "EnableEmapNode",
     VarType::kInt16,
     "Adds (1), removes (0) or clears (-1) map ids"},
    {KV_ENABLEALARMDEVNODE,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kInt16, ArgType::kInt16},
     [](C& c, Args a) { return Short(c.EnableAlarmDevNode(a.String(0), a.Short(1), a.Short(2))); },
     "EnableAlarmDevNode",
     VarType::kInt16,
     "Enables an alarm device"},
    {KV_IMGPATH,
     DISPATCH_PROPERTYGET,
     {},
     [](C& c, Args) { return Variant::String(c.GetImgPath()); },
     "ImgPath",
     VarType::kString,
     "Folder of the local picture cache"},
    {KV_IMGPATH,
     DISPATCH_PROPERTYPUT,
     {ArgType::kString},
     [](C& c, Args a) {
         // The get and put entries share one id and are told apart by the call kind alone. A put
         // takes the new value as its single argument and answers with an empty Variant.
         c.SetImgPath(a.String(0));
         return Variant();
     },
     "ImgPath",
     VarType::kEmpty,
     "Folder of the local picture cache"},
    {KV_FITTOCLIENT,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) {
         c.FitToClient();
         return Variant();
     },
     "FitToClient",
     VarType::kEmpty,
     "Zooms back to the fitted scale"},
    {KV_CLEARMAPCTRL,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) { return Short(c.ClearMapCtrl()); },
     "ClearMapCtrl",
     VarType::kInt16,
     "Empties the control and deletes the picture cache"},
    {KV_CLEARNODERIGHT,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) { return Short(c.ClearNodeRight()); },
     "ClearNodeRight",
     VarType::kInt16,
     "Forgets every enabled node"},
    {KV_SETNODEINFO,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kPointer},
     [](C& c, Args a) { return Short(c.SetNodeInfo(a.String(0), reinterpret_cast<const NodeInfo*>(a.Pointer(1)))); },
     "SetNodeInfo",
     VarType::kInt16,
     "Replaces an enabled node's information"},
    {KV_REFRESHCURRENTMAP,
     DISPATCH_METHOD,
     {},
     [](C& c, Args) { return Short(c.RefreshCurrentMap()); },
     "RefreshCurrentMap",
     VarType::kInt16,
     "Shows the current map again"},
    {KV_LOADDOMAINXML,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kString},
     [](C& c, Args a) { return Long(c.LoadDomainXML(a.String(0), a.String(1))); },
     "LoadDomainXML",
     VarType::kInt32,
     "Loads a domain's map document and enters the domain"},
    {KV_INPUTDOMAINNAMEINFO,
     DISPATCH_METHOD,
     {ArgType::kString, ArgType::kString, ArgType::kInt32},
     [](C& c, Args a) { return Long(c.InputDomainNameInfo(a.String(0), a.String(1), a.Int(2))); },
     "InputDomainNameInfo",
     VarType::kInt32,
     "Stores a domain's name"},
    {KV_ENABLEICONZOOM,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](C& c, Args a) { return Long(c.EnableIconZoom(a.Int(0))); },
     "EnableIconZoom",
     VarType::kInt32,
     "Icons grow with the zoom"},
    {KV_GETCAMERACOUNTINEMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32},
     [](C& c, Args a) { return Long(c.GetCameraCountInEmap(a.Int(0), a.Int(1))); },
     "GetCameraCountInEmap",
     VarType::kInt32,
     "Counts a map's enabled cameras and alarm devices"},
    {KV_GETCAMERALISTINEMAP,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kPointer, ArgType::kInt32},
     [](C& c, Args a) {
         // The buffer arrives as an address and the control works on the caller's own memory, so
         // host and control must live in the same process. The argument is declared kPointer
         // because an int32 would cut off a 64-bit address. SetNodeInfo takes its record the same
         // way.
         return Long(c.GetCameraListInEmap(a.Int(0), reinterpret_cast<char*>(a.Pointer(1)), a.Int(2)));
     },
     "GetCameraListInEmap",
     VarType::kInt32,
     "Appends a map's node keys to a buffer"},
    {KV_SETOCXATTRIBUTE,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32, ArgType::kUInt32},
     [](C& c, Args a) { return Long(c.SetOcxAttribute(a.Int(0), a.Int(1), a.UInt(2))); },
     "SetOcxAttribute",
     VarType::kInt32,
     "Sets the skin, the language and the window colour"},
    {KV_SETDOWNLOADPICSERVERIP,
     DISPATCH_METHOD,
     {ArgType::kString},
     [](C& c, Args a) { return Long(c.SetDownLoadPicServerIP(a.String(0))); },
     "SetDownLoadPicServerIP",
     VarType::kInt32,
     "Sets the picture server's address"},
};

// Joins the library name, the two interface names, the method table and the events. It stores the
// address of kTable, so the table must be defined above it. An event's argument types are its
// contract with the host: onCameraSelected, for example, carries the node type as an int32 and
// then the id as a string. Code that fires an event has to pass its values in this order, and the
// names are kept letter for letter, including the capital in OnTrackFrame.
const qel::component::TypeInfo kTypeInfo = {
    kTypeLibName,
    "_DKorvane",
    "_DKorvaneEvents",
    &kTable,
    {
        {KVE_ONCAMERASELECTED, "onCameraSelected", {ArgType::kInt32, ArgType::kString}},
        {KVE_ONMAPCHANGED, "onMapChanged", {ArgType::kInt32, ArgType::kString}},
        {KVE_ONCAMERADOUBLECLICKED, "onCameraDoubleClicked", {ArgType::kInt32, ArgType::kString}},
        {KVE_ONIMAGENOTFOUND, "onImageNotFound", {ArgType::kInt32, ArgType::kString, ArgType::kString}},
        {KVE_ONSUBMAPSELECTED, "onSubMapSelected", {ArgType::kInt16, ArgType::kInt16}},
        {KVE_ONSYSTEMBTNCLICKED, "onSystemBtnClicked", {ArgType::kInt32, ArgType::kInt32}},
        {KVE_ONLBTNDOWNONSYSTEMPANEL,
         "onLBtnDownOnSystemPanel",
         {ArgType::kUInt32, ArgType::kInt32, ArgType::kInt32, ArgType::kInt32}},
        {KVE_ONDOMAINXMLNOTFOUND, "onDomainXmlNotFound", {ArgType::kString, ArgType::kInt32}},
        {KVE_ONRBTNDOWNONCTRL,
         "onRBtnDownOnCtrl",
         {ArgType::kInt32, ArgType::kInt32, ArgType::kString, ArgType::kInt32}},
        {KVE_ONTRACKFRAME, "OnTrackFrame", {ArgType::kString, ArgType::kInt32}},
    },
};

}  // namespace

namespace qel::korvane {

// The return type is written out in full because inside this namespace the short name means this
// function. The reference is to a constant with static lifetime, so callers may keep it but must
// not free it.
const qel::component::DispatchTable<CKorvaneCtrl>& DispatchTable()
{
    return kTable;
}

// Named like its type for the same reason as DispatchTable, and just as long-lived. It should not
// be called from another file's static initialiser, which may run before these constants are
// built.
const qel::component::TypeInfo& TypeInfo()
{
    return kTypeInfo;
}

}  // namespace qel::korvane

// The control's automation face answers from the table.

int CKorvaneCtrl::Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<qel::component::Variant>& args,
                         qel::component::Variant* result)
{
    // Passing *this is what ties the shared table to one control. The table's return code goes
    // back to the host unchanged.
    return qel::korvane::DispatchTable().Invoke(*this, id, kind, args, result);
}

const qel::component::TypeInfo* CKorvaneCtrl::GetTypeInfo() const
{
    // Each control returns the same address, and the caller does not own it.
    return &qel::korvane::TypeInfo();
}
