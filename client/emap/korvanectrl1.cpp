/*
 * Hosts a map control from a component library: it owns the object and its window, passes its
 * events to one handler and offers its methods as typed calls. Create finds the control in a
 * registry file and hands it to Attach, which can also take a control made elsewhere. The wrappers
 * pack their arguments into Variants, in the order the control expects, and go through Call or
 * CallInt to Invoke. Without a control they do nothing, and those with a result return -1.
 */
#include "client/emap/korvanectrl1.h"

#include "base/log/clogger.h"
#include "mapctrl/korvaneids.h"
#include "platform/ui/cwnd.h"

using qel::component::DISPID;
using qel::component::Variant;
using namespace qel::korvane;

CKorvanectrl1::~CKorvanectrl1()
{
    Destroy();
}

bool CKorvanectrl1::Create(const std::string& registryFile, HWND parent, const RECT& rect, UINT id, EventHandler events)
{
    // The old control is released before library_ is handed over to be set for the new one.
    Destroy();
    const qel::component::ComponentRegistry registry(registryFile);
    std::unique_ptr<qel::component::IControl> control =
        qel::component::CreateRegisteredControl(registry, kProgId, &library_);
    if (!control) {
        QEL_LOG(LOG_WARNING, "CKorvanectrl1: %s is not registered in %s", kProgId, registryFile.c_str());
        return false;
    }
    return Attach(std::move(control), parent, rect, id, std::move(events));
}

bool CKorvanectrl1::Attach(std::unique_ptr<qel::component::IControl> control, HWND parent, const RECT& rect, UINT id,
                           EventHandler events)
{
    Destroy();
    if (control == nullptr)
        return false;
    control_ = std::move(control);
    events_ = std::move(events);
    // The handler and the sink are in place before the window is made, so events raised during its
    // creation are delivered.
    control_->Advise(this);
    window_ = control_->CreateControlWindow(parent, rect, id);
    if (window_ == 0) {
        QEL_LOG(LOG_WARNING, "CKorvanectrl1: the map control made no window");
        // A control without a window is dropped together with its handler, so a failed Attach
        // leaves the object empty and ready for another try.
        Destroy();
        return false;
    }
    return true;
}

void CKorvanectrl1::Destroy()
{
    // The sink is taken away first, so the control cannot call back into this object while it is
    // being released. With no control this is harmless, so Destroy may be called repeatedly.
    if (control_)
        control_->Advise(nullptr);
    control_.reset();
    window_ = 0;
    events_ = nullptr;
}

void CKorvanectrl1::OnEvent(DISPID event, const std::vector<Variant>& args)
{
    if (events_)
        events_(event, args);
}

Variant CKorvanectrl1::Call(int32_t id, std::vector<Variant> args)
{
    Variant result;
    // The outcome of Invoke is not reported; a caller sees just the result, which stays an empty
    // Variant if nothing was written to it.
    if (control_ != nullptr)
        control_->Invoke(id, qel::component::DISPATCH_METHOD, args, &result);
    return result;
}

int32_t CKorvanectrl1::CallInt(int32_t id, std::vector<Variant> args, int32_t none)
{
    int32_t value = none;
    // A missing control and a result that does not convert to an integer both give none, so
    // callers cannot tell them apart.
    if (control_ == nullptr || !Call(id, std::move(args)).ToInt32(&value))
        return none;
    return value;
}

int32_t CKorvanectrl1::LoadXMLFile(const std::string& path)
{
    return CallInt(KV_LOADXMLFILE, {Variant::String(path)}, -1);
}

void CKorvanectrl1::HidePanel(int32_t ifNot)
{
    Call(KV_HIDEPANEL, {Variant::Int32(ifNot)});
}

int32_t CKorvanectrl1::FlashInMap(int32_t type, const std::string& id)
{
    return CallInt(KV_FLASHINMAP, {Variant::Int32(type), Variant::String(id)}, -1);
}

int32_t CKorvanectrl1::StopFlashInMap(const std::string& id)
{
    return CallInt(KV_STOPFLASHINMAP, {Variant::String(id)}, -1);
}

int16_t CKorvanectrl1::EnableCameraNode(const std::string& id, int16_t commType, int16_t refresh)
{
    // The failure value -1 fits in 16 bits and survives the narrowing.
    return static_cast<int16_t>(
        CallInt(KV_ENABLECAMERANODE, {Variant::String(id), Variant::Int16(commType), Variant::Int16(refresh)}, -1));
}

int16_t CKorvanectrl1::EnableAlarmDevNode(const std::string& id, int16_t commType, int16_t refresh)
{
    return static_cast<int16_t>(
        CallInt(KV_ENABLEALARMDEVNODE, {Variant::String(id), Variant::Int16(commType), Variant::Int16(refresh)}, -1));
}

void CKorvanectrl1::SetImgPath(const std::string& path)
{
    // This is a property, not a method, so it bypasses Call, which invokes with DISPATCH_METHOD; a
    // put has no result to collect.
    if (control_ != nullptr)
        control_->Invoke(KV_IMGPATH, qel::component::DISPATCH_PROPERTYPUT, {Variant::String(path)}, nullptr);
}

void CKorvanectrl1::FitToClient()
{
    Call(KV_FITTOCLIENT, {});
}

int16_t CKorvanectrl1::ClearMapCtrl()
{
    return static_cast<int16_t>(CallInt(KV_CLEARMAPCTRL, {}, -1));
}

int16_t CKorvanectrl1::SetNodeInfo(const std::string& id, const NodeInfo& info)
{
    // The control receives the address of info, not a copy, so the struct must stay unchanged at
    // least until the call returns.
    return static_cast<int16_t>(
        CallInt(KV_SETNODEINFO, {Variant::String(id), Variant::Pointer(reinterpret_cast<uintptr_t>(&info))}, -1));
}

int16_t CKorvanectrl1::RefreshCurrentMap()
{
    return static_cast<int16_t>(CallInt(KV_REFRESHCURRENTMAP, {}, -1));
}

int32_t CKorvanectrl1::LoadDomainXML(const std::string& path, const std::string& domain)
{
    return CallInt(KV_LOADDOMAINXML, {Variant::String(path), Variant::String(domain)}, -1);
}

int32_t CKorvanectrl1::EnableIconZoom(int32_t automatic)
{
    return CallInt(KV_ENABLEICONZOOM, {Variant::Int32(automatic)}, -1);
}

int32_t CKorvanectrl1::GetCameraCountInEmap(int32_t mapId, int32_t param)
{
    // Check for -1 before using the result as a count.
    return CallInt(KV_GETCAMERACOUNTINEMAP, {Variant::Int32(mapId), Variant::Int32(param)}, -1);
}

int32_t CKorvanectrl1::GetCameraListInEmap(int32_t mapId, char* buffer, int32_t size)
{
    // The control gets the raw address, so buffer must stay valid during the call and hold at
    // least size bytes.
    return CallInt(KV_GETCAMERALISTINEMAP,
                   {Variant::Int32(mapId), Variant::Pointer(reinterpret_cast<uintptr_t>(buffer)), Variant::Int32(size)},
                   -1);
}

int32_t CKorvanectrl1::SetDownLoadPicServerIP(const std::string& address)
{
    return CallInt(KV_SETDOWNLOADPICSERVERIP, {Variant::String(address)}, -1);
}
