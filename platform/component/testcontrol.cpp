// A small control library for the tests: a counter with a method, properties and an event,
// called through its dispatch table.
#include <string>

#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "platform/component/testcontrolids.h"

namespace {

using namespace qel::component;
using namespace qel::component::testcontrol;

// Declared early because CounterControl's lock needs it, while its definition needs the factory,
// which in turn needs CounterControl.
ComponentModule& Module();

// A counter whose calls arrive through Invoke and kTable. Its lock on the module is the first
// member, so it is constructed before the counter's other fields and destroyed after them.
class CounterControl : public IControl {
public:
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override;
    // Holds one sink at a time, and null stops the events. The plain pointer is not owned, so the
    // sink must outlive its use here or be replaced by another Advise.
    void Advise(IEventSink* sink) override { sink_ = sink; }
    HWND CreateControlWindow(HWND, const RECT&, UINT) override { return 0; }
    const TypeInfo* GetTypeInfo() const override;

    int32_t Add(int32_t step)
    {
        value_ += step;
        if (sink_ != nullptr) {
            // Sent after the value changes, with the arguments in the order kTypeInfo lists for
            // the event. The sink runs before Add returns, so if it calls Add itself, the outer
            // call returns the later value.
            sink_->OnEvent(TCE_CHANGED, {Variant::Int32(value_), Variant::String(label_)});
        }
        return value_;
    }
    int32_t Value() const { return value_; }
    const std::string& Label() const { return label_; }
    void SetLabel(std::string label) { label_ = std::move(label); }

private:
    ModuleLock lock_{Module()};
    int32_t value_ = 0;
    std::string label_;
    IEventSink* sink_ = nullptr;
};

using Args = const DispatchArgs&;

// The result type in a row only describes the member to readers of the type information; Invoke
// doesn't compare it with what the handler returns, so the two must be kept in agreement by hand.
// NegateShort given 65535 reads it as -1 and returns 1.
const DispatchTable<CounterControl> kTable = {
    {TC_ADD,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](CounterControl& c, Args a) { return Variant::Int32(c.Add(a.Int(0))); },
     "Add",
     VarType::kInt32,
     "Adds a step to the counter"},
    {TC_PROP_VALUE,
     DISPATCH_PROPERTYGET,
     {},
     [](CounterControl& c, Args) { return Variant::Int32(c.Value()); },
     "Value",
     VarType::kInt32,
     "The counter"},
    {TC_PROP_LABEL,
     DISPATCH_PROPERTYGET,
     {},
     [](CounterControl& c, Args) { return Variant::String(c.Label()); },
     "Label",
     VarType::kString,
     "The label"},
    {TC_PROP_LABEL,
     DISPATCH_PROPERTYPUT,
     {ArgType::kString},
     [](CounterControl& c, Args a) {
         c.SetLabel(a.String(0));
         return Variant();
     },
     "Label",
     VarType::kEmpty,
     "The label"},
    {TC_ECHO_POINTER,
     DISPATCH_METHOD,
     {ArgType::kPointer},
     [](CounterControl&, Args a) { return Variant::Pointer(a.Pointer(0)); },
     "EchoPointer",
     VarType::kPointer,
     "Gives the address back"},
    {TC_NEGATE_SHORT,
     DISPATCH_METHOD,
     {ArgType::kInt16},
     [](CounterControl&, Args a) { return Variant::Int16(static_cast<int16_t>(-a.Short(0))); },
     "NegateShort",
     VarType::kInt16,
     "Gives the short argument negated"},
};

const TypeInfo kTypeInfo = {"CounterLib",
                            "_DCounter",
                            "_DCounterEvents",
                            &kTable,
                            {{TCE_CHANGED, "Changed", {ArgType::kInt32, ArgType::kString}}}};

int CounterControl::Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kTable.Invoke(*this, id, kind, args, result);
}

const TypeInfo* CounterControl::GetTypeInfo() const
{
    // One description serves all counters and lives as long as the module's static data, so
    // callers needn't release it.
    return &kTypeInfo;
}

ClassFactory<CounterControl> g_counterFactory(ClassInfo{kClassId, kProgId, "Counter"});

ComponentModule& Module()
{
    // Built on the first call, so code that runs during static initialisation can use it too. It
    // takes just the factory's address here.
    static ComponentModule module(TypeLibInfo{kTypeLibId, "CounterLib", "1.0", 0x0409}, {&g_counterFactory});
    return module;
}

}  // namespace

QEL_COMPONENT_EXPORTS(Module())
