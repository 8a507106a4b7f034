#include "platform/component/component.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/log/clogger.h"
#include "platform/win/filepath.h"
#include "platform/win/profile.h"

namespace qel::component {

Variant Variant::Bool(bool v)
{
    Variant r;
    r.type_ = VarType::kBool;
    r.bits_ = v ? 1 : 0;
    return r;
}

Variant Variant::Int32(int32_t v)
{
    Variant r;
    r.type_ = VarType::kInt32;
    r.bits_ = static_cast<uint64_t>(static_cast<int64_t>(v));
    return r;
}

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

bool Variant::ToInt64(int64_t* out) const
{
    int64_t v = 0;
    switch (type_) {
        case VarType::kBool:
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
            if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
                return false;
            v = static_cast<int64_t>(std::llround(d));
            break;
        }
        case VarType::kString: {
            if (text_.empty())
                return false;
            char* end = nullptr;
            errno = 0;
            long long parsed = std::strtoll(text_.c_str(), &end, 10);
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
    if (!ToInt64(&v) || v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))
        return false;
    if (out)
        *out = static_cast<int32_t>(v);
    return true;
}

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
            std::snprintf(buf, sizeof buf, "%g", d);
            return buf;
        }
        case VarType::kPointer:
            return std::to_string(static_cast<uintptr_t>(bits_));
        default: {
            int64_t v = 0;
            ToInt64(&v);
            return std::to_string(v);
        }
    }
}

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
    return WritePrivateProfileString(section, "ProgId", info.progId.c_str(), file) &&
           WritePrivateProfileString(section, "Name", info.name.c_str(), file) &&
           WritePrivateProfileString(section, "Library", libraryPath.c_str(), file);
}

bool ComponentRegistry::Unregister(const std::string& classId)
{
    return WritePrivateProfileString(classId.c_str(), nullptr, nullptr, file_.c_str());
}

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

// --- library -------------------------------------------------------------------------------------

ComponentLibrary::~ComponentLibrary()
{
    if (handle_ != nullptr)
        dlclose(handle_);
}

bool ComponentLibrary::Load(const std::string& path)
{
    if (handle_ != nullptr)
        return false;
    path_ = ResolvePath(path);
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = why ? why : "can't load";
        QEL_LOG(LOG_WARNING, "control library %s: %s", path_.c_str(), error_.c_str());
        return false;
    }
    create_ = reinterpret_cast<QelComponentCreateFn>(dlsym(handle_, QEL_COMPONENT_CREATE));
    register_ = reinterpret_cast<QelComponentRegisterFn>(dlsym(handle_, QEL_COMPONENT_REGISTER));
    unregister_ = reinterpret_cast<QelComponentUnregisterFn>(dlsym(handle_, QEL_COMPONENT_UNREGISTER));
    if (create_ == nullptr || register_ == nullptr || unregister_ == nullptr) {
        error_ = "missing export";
        QEL_LOG(LOG_WARNING, "control library %s lacks an export", path_.c_str());
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

int ComponentLibrary::Register(const std::string& registryFile)
{
    return register_ ? register_(registryFile.c_str(), path_.c_str()) : E_FAIL;
}

int ComponentLibrary::Unregister(const std::string& registryFile)
{
    return unregister_ ? unregister_(registryFile.c_str()) : E_FAIL;
}

std::unique_ptr<IControl> ComponentLibrary::Create(const std::string& classId)
{
    return std::unique_ptr<IControl>(create_ ? create_(classId.c_str()) : nullptr);
}

std::unique_ptr<IControl> CreateRegisteredControl(const ComponentRegistry& registry, const std::string& classId,
                                                  ComponentLibrary* library)
{
    std::string path = registry.LibraryOf(classId);
    if (path.empty() || library == nullptr || !library->Load(path))
        return nullptr;
    return library->Create(classId);
}

}  // namespace qel::component
