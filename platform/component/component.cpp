/*
 * Keeps a register of control classes, type libraries and categories in a profile file, and
 * creates controls out of shared libraries found through it. Every entry is a section named by its
 * id, so writing and lookup meet only in the file. To create a control, CreateRegisteredControl
 * finds the library path and class id, Load opens the library and fetches its entry points, and
 * the library's class factory makes the object. ComponentModule holds a list of factories, which
 * it registers, unregisters and searches by class id. Variant is a separate tagged value with
 * checked conversions.
 */
#include "platform/component/component.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log/clogger.h"
#include "platform/win/filepath.h"
#include "platform/win/profile.h"
#include "platform/win/textcodec.h"

namespace qel::component {

Variant Variant::Bool(bool v)
{
    Variant r;
    r.type_ = VarType::kBool;
    r.bits_ = v ? 1 : 0;
    return r;
}

// The sign is extended to all 64 bits, so -1 is stored as 64 one bits and ToInt64 can read every
// signed type back without knowing its width.
Variant Variant::Int16(int16_t v)
{
    Variant r;
    r.type_ = VarType::kInt16;
    r.bits_ = static_cast<uint64_t>(static_cast<int64_t>(v));
    return r;
}

Variant Variant::Int32(int32_t v)
{
    Variant r;
    r.type_ = VarType::kInt32;
    r.bits_ = static_cast<uint64_t>(static_cast<int64_t>(v));
    return r;
}

// Zero-extended, unlike the signed types: 4294967295 stays that number and doesn't become -1.
Variant Variant::UInt32(uint32_t v)
{
    Variant r;
    r.type_ = VarType::kUInt32;
    r.bits_ = v;
    return r;
}

Variant Variant::Int64(int64_t v)
{
    Variant r;
    r.type_ = VarType::kInt64;
    r.bits_ = static_cast<uint64_t>(v);
    return r;
}

Variant Variant::Double(double v)
{
    Variant r;
    r.type_ = VarType::kDouble;
    std::memcpy(&r.bits_, &v, sizeof v);
    return r;
}

Variant Variant::String(std::string v)
{
    Variant r;
    r.type_ = VarType::kString;
    r.text_ = std::move(v);
    return r;
}

Variant Variant::Pointer(uintptr_t v)
{
    Variant r;
    r.type_ = VarType::kPointer;
    r.bits_ = v;
    return r;
}

// The other numeric conversions build on this one. An empty value and a pointer have no number and
// give false, and out is left as it was on failure. A null out just asks whether the conversion is
// possible.
bool Variant::ToInt64(int64_t* out) const
{
    int64_t v = 0;
    switch (type_) {
        case VarType::kBool:
        case VarType::kInt16:
        case VarType::kInt32:
        case VarType::kInt64:
            v = static_cast<int64_t>(bits_);
            break;
        case VarType::kUInt32:
            v = static_cast<int64_t>(bits_ & 0xFFFFFFFFu);
            break;
        case VarType::kDouble: {
            double d;
            std::memcpy(&d, &bits_, sizeof d);
            // The bounds lie just inside the int64_t range, which ends near 9.22e18, so llround
            // can't overflow. NaN and infinities are refused first. Halves round away from zero:
            // 2.5 gives 3 and -2.5 gives -3.
            if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
                return false;
            v = static_cast<int64_t>(std::llround(d));
            break;
        }
        case VarType::kString: {
            // strtoll reads no digits from an empty text and leaves end at the terminating zero,
            // which would pass the check below as a valid 0.
            if (text_.empty())
                return false;
            char* end = nullptr;
            // strtoll sets errno when the number is out of range but doesn't reset it on success,
            // so an old error would otherwise be taken for a new one.
            errno = 0;
            long long parsed = std::strtoll(text_.c_str(), &end, 10);
            // The number must reach the end of the text: 12 is accepted, 12px is not.
            if (errno != 0 || end == nullptr || *end != '\0')
                return false;
            v = parsed;
            break;
        }
        default:
            return false;
    }
    if (out)
        *out = v;
    return true;
}

bool Variant::ToInt32(int32_t* out) const
{
    int64_t v;
    // The upper bound is that of uint32_t, so unsigned 32-bit values pass too and keep their bit
    // pattern: 4294967295 comes out as -1. 4294967296 is refused.
    if (!ToInt64(&v) || v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))
        return false;
    if (out)
        *out = static_cast<int32_t>(v);
    return true;
}

// A double is handed out bit for bit, NaN and infinities included, and a text is parsed as a
// floating-point number. The other types go through ToInt64, so an integer beyond 2^53 may lose
// its lowest digits.
bool Variant::ToDouble(double* out) const
{
    if (type_ == VarType::kDouble) {
        if (out)
            std::memcpy(out, &bits_, sizeof *out);
        return true;
    }
    if (type_ == VarType::kString) {
        char* end = nullptr;
        double d = std::strtod(text_.c_str(), &end);
        // As with integers, the whole text must be used up: 1.5 passes, 1.5m doesn't.
        if (text_.empty() || end == nullptr || *end != '\0')
            return false;
        if (out)
            *out = d;
        return true;
    }
    int64_t v;
    if (!ToInt64(&v))
        return false;
    if (out)
        *out = static_cast<double>(v);
    return true;
}

// Works on the integer value, so a text must hold a whole number: 1 gives true and 0 gives false,
// while the word true can't be converted. A double is rounded first, and 0.4 therefore gives
// false.
bool Variant::ToBool(bool* out) const
{
    int64_t v;
    if (!ToInt64(&v))
        return false;
    if (out)
        *out = v != 0;
    return true;
}

std::string Variant::ToString() const
{
    switch (type_) {
        case VarType::kString:
            return text_;
        case VarType::kEmpty:
            return {};
        case VarType::kDouble: {
            double d = 0;
            ToDouble(&d);
            char buf[32];
            // %g keeps six significant digits, so 1234567.0 becomes 1.23457e+06 and the text may
            // not convert back to the same double.
            std::snprintf(buf, sizeof buf, "%g", d);
            return buf;
        }
        case VarType::kPointer:
            return std::to_string(static_cast<uintptr_t>(bits_));
        // Only types that ToInt64 always converts arrive here, so its result needs no check. A
        // bool gives 1 or 0.
        default: {
            int64_t v = 0;
            ToInt64(&v);
            return std::to_string(v);
        }
    }
}

// Strict comparison without conversion: Int32(1) and Int64(1) differ. Doubles are compared by
// their bits, so 0.0 and -0.0 differ while a NaN equals a copy of itself.
bool Variant::operator==(const Variant& other) const
{
    return type_ == other.type_ && bits_ == other.bits_ && text_ == other.text_;
}

// --- registry file -------------------------------------------------------------------------------

bool ComponentRegistry::Register(const ClassInfo& info, const std::string& libraryPath)
{
    if (info.classId.empty())
        return false;
    const char* file = file_.c_str();
    const char* section = info.classId.c_str();
    // The chain stops at the first key that can't be written; keys written before it stay in the
    // file.
    bool written = WritePrivateProfileString(section, "ProgId", info.progId.c_str(), file) &&
                   WritePrivateProfileString(section, "Name", info.name.c_str(), file) &&
                   WritePrivateProfileString(section, "Library", libraryPath.c_str(), file);
    // Two exits in one: false after a failed write, and true for a class that is no control and
    // needs only these three keys.
    if (!written || !info.control)
        return written;
    const std::string misc = std::to_string(info.miscStatus);
    const std::string toolbox = libraryPath + ", " + std::to_string(info.toolboxBitmap);
    return WritePrivateProfileString(section, "Control", "1", file) &&
           WritePrivateProfileString(section, "ThreadingModel", info.threadingModel.c_str(), file) &&
           WritePrivateProfileString(section, "MiscStatus", misc.c_str(), file) &&
           WritePrivateProfileString(section, "ToolboxBitmap", toolbox.c_str(), file) &&
           WritePrivateProfileString(section, "TypeLib", info.typeLibId.c_str(), file) &&
           WritePrivateProfileString(section, "Version", info.typeLibVersion.c_str(), file);
}

// A null key removes the whole section. The class's category list is stored there as well and goes
// with it, whereas registering the class again leaves that list alone.
bool ComponentRegistry::Unregister(const std::string& classId)
{
    return WritePrivateProfileString(classId.c_str(), nullptr, nullptr, file_.c_str());
}

bool ComponentRegistry::RegisterTypeLib(const TypeLibInfo& info, const std::string& libraryPath)
{
    if (info.libId.empty())
        return false;
    const char* file = file_.c_str();
    const char* section = info.libId.c_str();
    char locale[16];
    // Four hex digits at least, with prefix: 1033 is written as 0x0409.
    std::snprintf(locale, sizeof locale, "0x%04x", static_cast<unsigned>(info.locale));
    return WritePrivateProfileString(section, "TypeLibName", info.name.c_str(), file) &&
           WritePrivateProfileString(section, "Version", info.version.c_str(), file) &&
           WritePrivateProfileString(section, "Locale", locale, file) &&
           WritePrivateProfileString(section, "Library", libraryPath.c_str(), file);
}

bool ComponentRegistry::UnregisterTypeLib(const std::string& libId)
{
    return !libId.empty() && WritePrivateProfileString(libId.c_str(), nullptr, nullptr, file_.c_str());
}

// The locale in plain hex is the key, so a category can hold one description for each locale: 1033
// is stored under 409. The text is cut to kCategoryDescriptionChars before it is written.
bool ComponentRegistry::RegisterCategory(const std::string& catId, uint32_t locale, const std::string& description)
{
    if (catId.empty())
        return false;
    char key[16];
    std::snprintf(key, sizeof key, "%x", static_cast<unsigned>(locale));
    const std::string kept = Utf8Prefix(description, kCategoryDescriptionChars);
    return WritePrivateProfileString(catId.c_str(), "Category", "1", file_.c_str()) &&
           WritePrivateProfileString(catId.c_str(), key, kept.c_str(), file_.c_str());
}

std::string ComponentRegistry::CategoryDescription(const std::string& catId, uint32_t locale) const
{
    char key[16];
    // Must format the locale exactly as RegisterCategory does, or the stored description isn't
    // found.
    std::snprintf(key, sizeof key, "%x", static_cast<unsigned>(locale));
    return profile::ReadString(file_, catId, key);
}

std::vector<std::string> ComponentRegistry::ClassCategories(const std::string& classId) const
{
    std::vector<std::string> ids;
    const std::string list = profile::ReadString(file_, classId, "ImplementedCategories");
    size_t start = 0;
    // Each pass takes the text up to the next comma, or to the end, and skips empty pieces. In
    // a,,b the first pass takes a, the second finds a comma at its own start and adds nothing, and
    // the third takes b.
    while (start < list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > start)
            ids.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

namespace {

// The reverse of the splitting in ClassCategories. Nothing is escaped, so an id must not contain a
// comma or it would come back as two.
std::string JoinIds(const std::vector<std::string>& ids)
{
    std::string list;
    for (const std::string& id : ids)
        list += (list.empty() ? "" : ",") + id;
    return list;
}

}  // namespace

bool ComponentRegistry::RegisterClassCategory(const std::string& classId, const std::string& catId)
{
    if (classId.empty() || catId.empty())
        return false;
    std::vector<std::string> ids = ClassCategories(classId);
    // Ids are compared without regard to case, so another spelling of a listed category counts as
    // present and the file isn't written.
    for (const std::string& id : ids)
        if (EqualsNoCase(id, catId))
            return true;
    ids.push_back(catId);
    return WritePrivateProfileString(classId.c_str(), "ImplementedCategories", JoinIds(ids).c_str(), file_.c_str());
}

bool ComponentRegistry::UnregisterClassCategory(const std::string& classId, const std::string& catId)
{
    if (classId.empty() || catId.empty())
        return false;
    std::vector<std::string> ids = ClassCategories(classId);
    std::vector<std::string> kept;
    for (const std::string& id : ids)
        if (!EqualsNoCase(id, catId))
            kept.push_back(id);
    // Nothing was dropped, so the class wasn't in the category. That already is the wanted state
    // and needs no write.
    if (kept.size() == ids.size())
        return true;
    // With no category left, null removes the key instead of storing an empty list. The joined
    // text is a temporary, but it lives until the call has returned.
    return WritePrivateProfileString(classId.c_str(), "ImplementedCategories",
                                     kept.empty() ? nullptr : JoinIds(kept).c_str(), file_.c_str());
}

// Removal needs only the class id, which is why UnregisterServer can pass an empty library path.
bool IClassFactory::UpdateRegistry(ComponentRegistry& registry, const std::string& libraryPath, bool doRegister) const
{
    return doRegister ? registry.Register(Info(), libraryPath) : registry.Unregister(Info().classId);
}

// --- module --------------------------------------------------------------------------------------

ComponentModule::ComponentModule(TypeLibInfo typeLib, std::vector<IClassFactory*> factories)
    : typeLib_(std::move(typeLib)), factories_(std::move(factories))
{
}

// The type library comes first, then the classes in list order. The first failure ends the run,
// and the result tells which kind failed; entries written before it are not taken back. A module
// with an empty libId has no type library and goes straight to its classes.
int ComponentModule::RegisterServer(const char* registryFile, const char* libraryPath) const
{
    if (registryFile == nullptr || libraryPath == nullptr)
        return E_FAIL;
    ComponentRegistry registry(registryFile);
    if (!typeLib_.libId.empty() && !registry.RegisterTypeLib(typeLib_, libraryPath)) {
        QEL_LOG(LOG_WARNING, "control library %s: type library not written to %s", libraryPath, registryFile);
        return SELFREG_E_TYPELIB;
    }
    for (const IClassFactory* factory : factories_) {
        if (!factory->UpdateRegistry(registry, libraryPath, true)) {
            QEL_LOG(LOG_WARNING, "control library %s: class %s not written to %s", libraryPath,
                    factory->Info().progId.c_str(), registryFile);
            return SELFREG_E_CLASS;
        }
    }
    return S_OK;
}

int ComponentModule::UnregisterServer(const char* registryFile) const
{
    if (registryFile == nullptr)
        return E_FAIL;
    ComponentRegistry registry(registryFile);
    if (!typeLib_.libId.empty() && !registry.UnregisterTypeLib(typeLib_.libId))
        return SELFREG_E_TYPELIB;
    for (const IClassFactory* factory : factories_)
        if (!factory->UpdateRegistry(registry, {}, false))
            return SELFREG_E_CLASS;
    return S_OK;
}

// The result is set to null before the search, so a caller that ignores the return value still
// doesn't read a stale pointer. Class ids match in any case, and the first matching factory wins.
int ComponentModule::GetClassObject(const char* classId, IClassFactory** factory) const
{
    if (factory == nullptr)
        return E_FAIL;
    *factory = nullptr;
    if (classId == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    for (IClassFactory* candidate : factories_) {
        if (EqualsNoCase(candidate->Info().classId, classId)) {
            *factory = candidate;
            return S_OK;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

int ComponentModule::CanUnloadNow() const
{
    return objects_.load() == 0 ? S_OK : S_FALSE;
}

// Raises the count that CanUnloadNow reads. Each call needs one Unlock; a missing one keeps the
// answer at S_FALSE for good.
void ComponentModule::Lock()
{
    ++objects_;
}

void ComponentModule::Unlock()
{
    --objects_;
}

// Tries the text as a section name first, which costs a single lookup, and only then searches all
// sections for it as a ProgId. The first section with that ProgId decides; no match gives an empty
// string.
std::string ComponentRegistry::LibraryOf(const std::string& classOrProgId) const
{
    std::string library = profile::ReadString(file_, classOrProgId, "Library");
    if (!library.empty())
        return library;
    for (const std::string& section : profile::SectionNames(file_))
        if (EqualsNoCase(profile::ReadString(file_, section, "ProgId"), classOrProgId))
            return profile::ReadString(file_, section, "Library");
    return {};
}

std::string ComponentRegistry::ClassIdOf(const std::string& classOrProgId) const
{
    for (const std::string& section : profile::SectionNames(file_)) {
        // A section matched by name must also have a library, so a category's section isn't taken
        // for a class. The id is returned as the file spells it, not as the caller wrote it.
        if (EqualsNoCase(section, classOrProgId) && !profile::ReadString(file_, section, "Library").empty())
            return section;
        if (EqualsNoCase(profile::ReadString(file_, section, "ProgId"), classOrProgId))
            return section;
    }
    return {};
}

// --- library -------------------------------------------------------------------------------------

ComponentLibrary::~ComponentLibrary()
{
    // After this the library's code may be unmapped, so controls created from it must be destroyed
    // before this object.
    if (handle_ != nullptr)
        dlclose(handle_);
}

bool ComponentLibrary::Load(const std::string& path)
{
    // One object holds one library for its lifetime. A second Load is refused and the first
    // library stays in use.
    if (handle_ != nullptr)
        return false;
    path_ = ResolvePath(path);
    // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps
    // the library's symbols to itself, as every control library exports the same four names.
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlerror clears its message when read, so the text is fetched once and kept in error_.
        const char* why = dlerror();
        error_ = why ? why : "can't load";
        QEL_LOG(LOG_WARNING, "control library %s: %s", path_.c_str(), error_.c_str());
        return false;
    }
    getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle_, QEL_DLL_GET_CLASS_OBJECT));
    canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle_, QEL_DLL_CAN_UNLOAD_NOW));
    register_ = reinterpret_cast<DllRegisterServerFn>(dlsym(handle_, QEL_DLL_REGISTER_SERVER));
    unregister_ = reinterpret_cast<DllUnregisterServerFn>(dlsym(handle_, QEL_DLL_UNREGISTER_SERVER));
    if (getClassObject_ == nullptr || canUnloadNow_ == nullptr || register_ == nullptr || unregister_ == nullptr) {
        error_ = kMissingExport;
        QEL_LOG(LOG_WARNING, "control library %s lacks an export", path_.c_str());
        // A library without all four entry points is of no use here. The handle is reset after
        // closing so that the destructor doesn't close it a second time.
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

int ComponentLibrary::Register(const std::string& registryFile)
{
    // Passes the resolved path from Load, and that is the path a later lookup in the registry file
    // returns.
    return register_ ? register_(registryFile.c_str(), path_.c_str()) : E_FAIL;
}

int ComponentLibrary::Unregister(const std::string& registryFile)
{
    return unregister_ ? unregister_(registryFile.c_str()) : E_FAIL;
}

IClassFactory* ComponentLibrary::ClassObject(const std::string& classId)
{
    IClassFactory* factory = nullptr;
    if (getClassObject_ == nullptr || getClassObject_(classId.c_str(), &factory) != S_OK)
        return nullptr;
    return factory;
}

// The control's code lives in the loaded library, so the caller must destroy the control before
// this object. An unknown class gives null.
std::unique_ptr<IControl> ComponentLibrary::Create(const std::string& classId)
{
    IClassFactory* factory = ClassObject(classId);
    return std::unique_ptr<IControl>(factory ? factory->CreateInstance() : nullptr);
}

int ComponentLibrary::CanUnloadNow()
{
    return canUnloadNow_ ? canUnloadNow_() : S_OK;
}

// classId may also be a ProgId: one lookup turns it into the library path, the other into the
// class id that the factory search needs. The caller supplies a library object that hasn't loaded
// anything yet, since Load works once, and must keep it alive as long as the control.
std::unique_ptr<IControl> CreateRegisteredControl(const ComponentRegistry& registry, const std::string& classId,
                                                  ComponentLibrary* library)
{
    std::string path = registry.LibraryOf(classId);
    std::string registeredId = registry.ClassIdOf(classId);
    if (path.empty() || registeredId.empty() || library == nullptr || !library->Load(path))
        return nullptr;
    return library->Create(registeredId);
}

}  // namespace qel::component
