// A small control library for the tests: a counter with a method, a property and an event.
#include <string>

#include "platform/component/component.h"

namespace {

using namespace qel::component;

const char kClassId[] = "{6A1F0C2E-5B7D-4E1A-9C3F-0D2B8E4A7F10}";

class CounterControl : public IControl {
public:
    enum : DISPID { kAdd = 1, kValue = 2, kLabel = 3, kPointerEcho = 4, kChangedEvent = 1 };

    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) override
    {
        switch (id) {
            case kAdd: {
                if (kind != DISPATCH_METHOD)
                    return DISP_E_MEMBERNOTFOUND;
                if (args.size() != 1)
                    return DISP_E_BADPARAMCOUNT;
                int32_t step;
                if (!args[0].ToInt32(&step))
                    return DISP_E_TYPEMISMATCH;
                value_ += step;
                if (sink_ != nullptr)
                    sink_->OnEvent(kChangedEvent, {Variant::Int32(value_), Variant::String(label_)});
                if (result)
                    *result = Variant::Int32(value_);
                return S_OK;
            }
            case kValue:
                if (kind == DISPATCH_PROPERTYGET && result) {
                    *result = Variant::Int32(value_);
                    return S_OK;
                }
                return DISP_E_MEMBERNOTFOUND;
            case kLabel:
                if (kind == DISPATCH_PROPERTYPUT && args.size() == 1) {
                    label_ = args[0].ToString();
                    return S_OK;
                }
                if (kind == DISPATCH_PROPERTYGET && result) {
                    *result = Variant::String(label_);
                    return S_OK;
                }
                return DISP_E_MEMBERNOTFOUND;
            case kPointerEcho:
                if (args.size() != 1)
                    return DISP_E_BADPARAMCOUNT;
                if (result)
                    *result = Variant::Pointer(args[0].AsPointer());
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }
    void Advise(IEventSink* sink) override { sink_ = sink; }
    HWND CreateControlWindow(HWND, const RECT&, UINT) override { return 0; }

private:
    int32_t value_ = 0;
    std::string label_;
    IEventSink* sink_ = nullptr;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) IControl* QelComponentCreate(const char* classId)
{
    return classId != nullptr && std::string(classId) == kClassId ? new CounterControl : nullptr;
}

__attribute__((visibility("default"))) int QelComponentRegister(const char* registryFile, const char* libraryPath)
{
    ComponentRegistry registry(registryFile);
    return registry.Register(ClassInfo{kClassId, "QelTest.Counter", "Counter"}, libraryPath) ? S_OK : E_FAIL;
}

__attribute__((visibility("default"))) int QelComponentUnregister(const char* registryFile)
{
    return ComponentRegistry(registryFile).Unregister(kClassId) ? S_OK : E_FAIL;
}
}
