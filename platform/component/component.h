// Controls as shared libraries. A control library exports four C functions under the names a host
// looks for: DllGetClassObject (the class factory of a class id), DllCanUnloadNow (whether any of
// its objects still lives), and DllRegisterServer and DllUnregisterServer, which write and remove
// its type library and classes in the client's own registry file (a profile file: one section per
// class id with "ProgId", "Name" and "Library", a control class with its control facts, and one
// section per type library). A library builds the four from one ComponentModule.
// The host calls a control's methods and properties by their dispatch numbers with arguments in
// a small variant type, and receives its events through a sink; the control's type information
// (dispatchtable.h) names them. No Qt here: a control with a window gets its parent as a window
// handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wintypes.h"

namespace qel::component {

using DISPID = int32_t;

enum class VarType : uint16_t { kEmpty = 0, kBool, kInt32, kUInt32, kInt64, kDouble, kString, kPointer, kInt16 };

// A value passed to or from a control. kPointer holds a pointer-width integer (a handle or an
// address inside the process), never cut to 32 bits. kInt16 is a short: -101 read back as an
// unsigned 16-bit value is 0xFF9B.
class Variant {
public:
    Variant() = default;
    static Variant Bool(bool v);
    static Variant Int16(int16_t v);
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
constexpr int S_FALSE = 1;
constexpr int CLASS_E_CLASSNOTAVAILABLE = static_cast<int>(0x80040111);
// The registration exports' failures: the type library, or a class, could not be written.
constexpr int SELFREG_E_TYPELIB = static_cast<int>(0x80040200);
constexpr int SELFREG_E_CLASS = static_cast<int>(0x80040201);

struct TypeInfo;  // dispatchtable.h

// Events from a control to its host; called on the thread that raises them (the UI thread for
// the system's controls).
class IEventSink {
public:
    virtual ~IEventSink() = default;
    virtual void OnEvent(DISPID event, const std::vector<Variant>& args) = 0;
};

// What a host offers the controls it holds.
class IControlSite {
public:
    virtual ~IControlSite() = default;
    // Asks the host to end the message loop of the thread that called the control once the call has
    // returned (a quit message posted to that thread), with exitCode as the loop's result.
    virtual void QuitMessageLoop(int exitCode) = 0;
};

// The device context a control draws its face on when the host asks (a windowless drawing, as a
// container prints or previews a control). Its current pen is black and one pixel wide, its
// current brush white, as a fresh device context has them.
class IDrawContext {
public:
    virtual ~IDrawContext() = default;
    // Fills rect (right and bottom excluded) with a brush of colour.
    virtual void FillRect(const RECT& rect, COLORREF colour) = 0;
    // The ellipse inscribed in rect, outlined with the current pen and filled with the current brush.
    virtual void Ellipse(const RECT& rect) = 0;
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
    // The names, dispatch numbers and argument kinds of its methods, properties and events; null
    // for a control that has none to offer.
    virtual const TypeInfo* GetTypeInfo() const { return nullptr; }
    // The host that holds the control (null: none any more). The site must outlive the control or be
    // reset.
    virtual void SetClientSite(IControlSite* /*site*/) {}
    // Draws the control's face on dc within bounds; a control without a face draws nothing.
    virtual void Draw(IDrawContext& /*dc*/, const RECT& /*bounds*/) {}
};

struct ClassInfo {
    std::string classId;  // "{....}"
    std::string progId;
    std::string name;
    // A control class (one a container hosts) also has these; a plain class leaves them empty.
    bool control = false;
    std::string typeLibId{};       // its type library's id
    std::string typeLibVersion{};  // "1.0"
    uint32_t miscStatus = 0;       // the container's activation bits
    std::string threadingModel{};  // "Apartment"
    int toolboxBitmap = 0;         // resource number of its toolbox picture
};

// One type library of a control library.
struct TypeLibInfo {
    std::string libId;  // "{....}"
    std::string name;
    std::string version;  // "1.0"
    uint32_t locale = 0;
};

// The component categories the system's controls are listed under (their ids as the platform
// defines them): controls safe for scripting by a page, and controls safe for initialising from
// persistent data.
constexpr char CATID_SafeForScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
constexpr char CATID_SafeForInitializing[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

// The registry file: one section per class id (and per type library and per component category).
class ComponentRegistry {
public:
    // A category's description is kept to this many characters.
    static constexpr size_t kCategoryDescriptionChars = 127;

    explicit ComponentRegistry(std::string file) : file_(std::move(file)) {}
    bool Register(const ClassInfo& info, const std::string& libraryPath);
    bool Unregister(const std::string& classId);
    // Creates the category (or gives it a description in one more locale): its section holds
    // "Category" 1 and the description under the locale in hex ("409"), cut to
    // kCategoryDescriptionChars characters.
    bool RegisterCategory(const std::string& catId, uint32_t locale, const std::string& description);
    // Lists the class under the category (its "ImplementedCategories", ids separated by ","), or takes
    // it off; a class listed already, or not listed, is fine. False when the file can't be written.
    bool RegisterClassCategory(const std::string& classId, const std::string& catId);
    bool UnregisterClassCategory(const std::string& classId, const std::string& catId);
    // The category's description in locale; empty when there is none.
    std::string CategoryDescription(const std::string& catId, uint32_t locale) const;
    // The categories the class is listed under.
    std::vector<std::string> ClassCategories(const std::string& classId) const;
    bool RegisterTypeLib(const TypeLibInfo& info, const std::string& libraryPath);
    bool UnregisterTypeLib(const std::string& libId);
    // The library of a class id (or of a prog id); empty when it is not registered.
    std::string LibraryOf(const std::string& classOrProgId) const;
    // The class id registered under a ProgID (or the class id itself); empty when there is none.
    std::string ClassIdOf(const std::string& classOrProgId) const;
    const std::string& File() const { return file_; }

private:
    std::string file_;
};

// The class factory of one class (DllGetClassObject hands it out).
class IClassFactory {
public:
    virtual ~IClassFactory() = default;
    virtual const ClassInfo& Info() const = 0;
    // A new object of the class, owned by the caller; null for a class that makes no control.
    virtual IControl* CreateInstance() = 0;
    // Writes the class into the registry file (doRegister) or removes it; false when a step failed.
    // By default the facts of Info(); a class with more to write (its categories) overrides it.
    virtual bool UpdateRegistry(ComponentRegistry& registry, const std::string& libraryPath, bool doRegister) const;
};

// What a control library is made of: its type library and its class factories, with a count of
// the objects alive. Its four exports are QEL_COMPONENT_EXPORTS(module) (below).
class ComponentModule {
public:
    ComponentModule(TypeLibInfo typeLib, std::vector<IClassFactory*> factories);

    // The type library, then every class: S_OK, SELFREG_E_TYPELIB when the type library's record
    // could not be written, SELFREG_E_CLASS when a class's could not. A step that failed leaves
    // what the steps before it wrote.
    int RegisterServer(const char* registryFile, const char* libraryPath) const;
    int UnregisterServer(const char* registryFile) const;
    // S_OK with the factory of the class id, else CLASS_E_CLASSNOTAVAILABLE.
    int GetClassObject(const char* classId, IClassFactory** factory) const;
    // S_OK when no object of the library lives, else S_FALSE.
    int CanUnloadNow() const;

    // Objects of the library count themselves while they live (ModuleLock).
    void Lock();
    void Unlock();

private:
    TypeLibInfo typeLib_;
    std::vector<IClassFactory*> factories_;
    std::atomic<int> objects_{0};
};

// Held by an object of a control library for its whole life.
class ModuleLock {
public:
    explicit ModuleLock(ComponentModule& module) : module_(module) { module_.Lock(); }
    ~ModuleLock() { module_.Unlock(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

private:
    ComponentModule& module_;
};

// A factory of a class whose object is made with `new T` (T: an IControl).
template <class T>
class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(ClassInfo info) : info_(std::move(info)) {}
    const ClassInfo& Info() const override { return info_; }
    IControl* CreateInstance() override { return new T; }

private:
    ClassInfo info_;
};

// A control library loaded by the host.
class ComponentLibrary {
public:
    ComponentLibrary() = default;
    ~ComponentLibrary();
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;

    // False when the file can't be loaded or lacks one of the four exports.
    bool Load(const std::string& path);
    // The library's registration export; 0 on success, as the export returns.
    int Register(const std::string& registryFile);
    int Unregister(const std::string& registryFile);
    // The class factory of the class id; null when the library doesn't know it.
    IClassFactory* ClassObject(const std::string& classId);
    // A new control of the class; null when the library doesn't know it.
    std::unique_ptr<IControl> Create(const std::string& classId);
    // The library's unload test: S_OK when none of its objects lives, else S_FALSE.
    int CanUnloadNow();
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    // Error() of a file that loaded but lacks one of the entry points.
    static constexpr const char* kMissingExport = "missing export";

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
    int (*getClassObject_)(const char*, IClassFactory**) = nullptr;
    int (*canUnloadNow_)() = nullptr;
    int (*register_)(const char*, const char*) = nullptr;
    int (*unregister_)(const char*) = nullptr;
};

// Loads the library registered for the class (by class id or ProgID) and makes a control; null
// when it is not registered or can't be made. library keeps the code loaded.
std::unique_ptr<IControl> CreateRegisteredControl(const ComponentRegistry& registry, const std::string& classId,
                                                  ComponentLibrary* library);

}  // namespace qel::component

// What a control library exports (C names, so the host finds them with dlsym).
extern "C" {
// registryFile: the client's registry file; libraryPath: this library's own file.
typedef int (*DllRegisterServerFn)(const char* registryFile, const char* libraryPath);
typedef int (*DllUnregisterServerFn)(const char* registryFile);
typedef int (*DllGetClassObjectFn)(const char* classId, qel::component::IClassFactory** factory);
typedef int (*DllCanUnloadNowFn)();
}
#define QEL_DLL_REGISTER_SERVER "DllRegisterServer"
#define QEL_DLL_UNREGISTER_SERVER "DllUnregisterServer"
#define QEL_DLL_GET_CLASS_OBJECT "DllGetClassObject"
#define QEL_DLL_CAN_UNLOAD_NOW "DllCanUnloadNow"

// The four exports of a control library over its ComponentModule (an expression naming it);
// written once at namespace scope of one source file of the library.
#define QEL_COMPONENT_EXPORTS(module)                                                                            \
    extern "C" __attribute__((visibility("default"))) int DllRegisterServer(const char* registryFile,            \
                                                                            const char* libraryPath)             \
    {                                                                                                            \
        return (module).RegisterServer(registryFile, libraryPath);                                               \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) int DllUnregisterServer(const char* registryFile)          \
    {                                                                                                            \
        return (module).UnregisterServer(registryFile);                                                          \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) int DllGetClassObject(const char* classId,                 \
                                                                            qel::component::IClassFactory** out) \
    {                                                                                                            \
        return (module).GetClassObject(classId, out);                                                            \
    }                                                                                                            \
    extern "C" __attribute__((visibility("default"))) int DllCanUnloadNow()                                      \
    {                                                                                                            \
        return (module).CanUnloadNow();                                                                          \
    }
