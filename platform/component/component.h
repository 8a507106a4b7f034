// Controls as shared libraries. A control library exports three C functions: a factory that makes
// a control by class id, and registration and unregistration, which write and remove its classes
// in the client's own registry file (a profile file: one section per class id with "ProgId",
// "Name" and "Library"). The host calls a control's methods and properties by their dispatch
// numbers with arguments in a small variant type, and receives its events through a sink.
// No Qt here: a control with a window gets its parent as a window handle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wintypes.h"

namespace qel::component {

using DISPID = int32_t;

enum class VarType : uint16_t { kEmpty = 0, kBool, kInt32, kUInt32, kInt64, kDouble, kString, kPointer };

// A value passed to or from a control. kPointer holds a pointer-width integer (a handle or an
// address inside the process), never cut to 32 bits.
class Variant {
public:
    Variant() = default;
    static Variant Bool(bool v);
    static Variant Int32(int32_t v);
    static Variant UInt32(uint32_t v);
    static Variant Int64(int64_t v);
    static Variant Double(double v);
    static Variant String(std::string v);
    static Variant Pointer(uintptr_t v);

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VarType::kEmpty; }
    // Conversions as a scripting host makes them: numbers between each other, a number from its
    // text; false when the value can't be had as that type.
    bool ToInt32(int32_t* out) const;
    bool ToInt64(int64_t* out) const;
    bool ToDouble(double* out) const;
    bool ToBool(bool* out) const;
    std::string ToString() const;
    uintptr_t AsPointer() const { return type_ == VarType::kPointer ? static_cast<uintptr_t>(bits_) : 0; }

    bool operator==(const Variant& other) const;

private:
    VarType type_ = VarType::kEmpty;
    uint64_t bits_ = 0;  // integers, the double's bits, the pointer
    std::string text_;
};

// Invoke kinds and results (the values the system's controls use).
constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr int S_OK = 0;
constexpr int DISP_E_MEMBERNOTFOUND = static_cast<int>(0x80020003);
constexpr int DISP_E_TYPEMISMATCH = static_cast<int>(0x80020005);
constexpr int DISP_E_BADPARAMCOUNT = static_cast<int>(0x8002000E);
constexpr int E_FAIL = static_cast<int>(0x80004005);

// Events from a control to its host; called on the thread that raises them (the UI thread for
// the system's controls).
class IEventSink {
public:
    virtual ~IEventSink() = default;
    virtual void OnEvent(DISPID event, const std::vector<Variant>& args) = 0;
};

class IControl {
public:
    virtual ~IControl() = default;
    // Calls a method or reads or writes a property by its dispatch number; S_OK or a DISP_E_ code.
    virtual int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) = 0;
    // Events go to sink from now on (null: nowhere). The sink must outlive the control or be reset.
    virtual void Advise(IEventSink* sink) = 0;
    // Makes the control's window as a child of parent at rect; 0 for a control without one.
    virtual HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) = 0;
};

struct ClassInfo {
    std::string classId;  // "{....}"
    std::string progId;
    std::string name;
};

// The registry file: one section per class id.
class ComponentRegistry {
public:
    explicit ComponentRegistry(std::string file) : file_(std::move(file)) {}
    bool Register(const ClassInfo& info, const std::string& libraryPath);
    bool Unregister(const std::string& classId);
    // The library of a class id (or of a prog id); empty when it is not registered.
    std::string LibraryOf(const std::string& classOrProgId) const;
    const std::string& File() const { return file_; }

private:
    std::string file_;
};

// A control library loaded by the host.
class ComponentLibrary {
public:
    ComponentLibrary() = default;
    ~ComponentLibrary();
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;

    // False when the file can't be loaded or lacks one of the three exports.
    bool Load(const std::string& path);
    // The library's registration export; 0 on success, as the export returns.
    int Register(const std::string& registryFile);
    int Unregister(const std::string& registryFile);
    // A new control of the class; null when the library doesn't know it.
    std::unique_ptr<IControl> Create(const std::string& classId);
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
    IControl* (*create_)(const char*) = nullptr;
    int (*register_)(const char*, const char*) = nullptr;
    int (*unregister_)(const char*) = nullptr;
};

// Loads the library registered for the class and makes a control; null (and the library left
// unloaded) when it is not registered or can't be made. library keeps the code loaded.
std::unique_ptr<IControl> CreateRegisteredControl(const ComponentRegistry& registry, const std::string& classId,
                                                  ComponentLibrary* library);

}  // namespace qel::component

// What a control library exports (C names, so the host finds them with dlsym).
extern "C" {
typedef qel::component::IControl* (*QelComponentCreateFn)(const char* classId);
// registryFile: the client's registry file; libraryPath: this library's own file.
typedef int (*QelComponentRegisterFn)(const char* registryFile, const char* libraryPath);
typedef int (*QelComponentUnregisterFn)(const char* registryFile);
}
#define QEL_COMPONENT_CREATE "QelComponentCreate"
#define QEL_COMPONENT_REGISTER "QelComponentRegister"
#define QEL_COMPONENT_UNREGISTER "QelComponentUnregister"
