// A small control library for the tests: a counter with a method, properties and an event,
// called through its dispatch table.
#include <string>

#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "platform/component/testcontrolids.h"

namespace {

using namespace qel::component;
using namespace qel::component::testcontrol;

class CounterControl : public IControl {
public:
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override;
    void Advise(IEventSink* sink) override { sink_ = sink; }
    HWND CreateControlWindow(HWND, const RECT&, UINT) override { return 0; }

    int32_t Add(int32_t step)
    {
        value_ += step;
        if (sink_ != nullptr) {
            sink_->OnEvent(TCE_CHANGED, {Variant::Int32(value_), Variant::String(label_)});
        }
        return value_;
    }
    int32_t Value() const { return value_; }
    const std::string& Label() const { return label_; }
    void SetLabel(std::string label) { label_ = std::move(label); }

private:
    int32_t value_ = 0;
    std::string label_;
    IEventSink* sink_ = nullptr;
};

using Args = const DispatchArgs&;

const DispatchTable<CounterControl> kTable = {
    {TC_ADD,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](CounterControl& c, Args a) { return Variant::Int32(c.Add(a.Int(0))); }},
    {TC_PROP_VALUE, DISPATCH_PROPERTYGET, {}, [](CounterControl& c, Args) { return Variant::Int32(c.Value()); }},
    {TC_PROP_LABEL, DISPATCH_PROPERTYGET, {}, [](CounterControl& c, Args) { return Variant::String(c.Label()); }},
    {TC_PROP_LABEL,
     DISPATCH_PROPERTYPUT,
     {ArgType::kString},
     [](CounterControl& c, Args a) {
         c.SetLabel(a.String(0));
         return Variant();
     }},
    {TC_ECHO_POINTER,
     DISPATCH_METHOD,
     {ArgType::kPointer},
     [](CounterControl&, Args a) { return Variant::Pointer(a.Pointer(0)); }},
};

int CounterControl::Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kTable.Invoke(*this, id, kind, args, result);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) IControl* QelComponentCreate(const char* classId)
{
    return classId != nullptr && std::string(classId) == kClassId ? new CounterControl : nullptr;
}

__attribute__((visibility("default"))) int QelComponentRegister(const char* registryFile, const char* libraryPath)
{
    ComponentRegistry registry(registryFile);
    return registry.Register(ClassInfo{kClassId, kProgId, "Counter"}, libraryPath) ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) int QelComponentUnregister(const char* registryFile)
{
    return ComponentRegistry(registryFile).Unregister(kClassId) ? S_OK : E_FAIL;
}
}
