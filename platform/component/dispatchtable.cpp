/*
 * Matches a call to a row of a control's table and converts its arguments to the types that row
 * names. Check finds the row by number and kind, compares the argument count, then sends each
 * argument through Convert into the DispatchArgs that the handler reads by typed getters. The
 * getters have no way to report a failed conversion, so they rely on Check having accepted the
 * arguments first. Add runs while the table is built and keeps rows from overlapping.
 */
#include "platform/component/dispatchtable.h"

#include "base/log/clogger.h"
#include "platform/win/filepath.h"

namespace qel::component {

namespace {

// The argument as its row's type; false when it can't be had as that type.
bool Convert(const Variant& in, ArgType type, Variant* out)
{
    switch (type) {
        case ArgType::kInt32: {
            int32_t v = 0;
            if (!in.ToInt32(&v)) {
                return false;
            }
            *out = Variant::Int32(v);
            return true;
        }
        case ArgType::kUInt32: {
            // Read as 64 bits, so a negative number and one above 2^31 both get through and are
            // cut to their low 32 bits: -1 becomes 0xFFFFFFFF.
            int64_t v = 0;
            if (!in.ToInt64(&v)) {
                return false;
            }
            *out = Variant::UInt32(static_cast<uint32_t>(v & 0xFFFFFFFF));
            return true;
        }
        case ArgType::kBool: {
            bool v = false;
            if (!in.ToBool(&v)) {
                return false;
            }
            *out = Variant::Bool(v);
            return true;
        }
        case ArgType::kString:
            *out = Variant::String(in.ToString());
            return true;
        case ArgType::kPointer:
            if (in.Type() != VarType::kPointer) {
                return false;
            }
            *out = in;
            return true;
        case ArgType::kAny:
            *out = in;
            return true;
        case ArgType::kInt16: {
            int32_t v = 0;
            // The range covers the signed and the unsigned way of writing 16 bits: 65535 is
            // accepted and stored as -1, while 65536 is refused.
            if (!in.ToInt32(&v) || v < -32768 || v > 65535) {
                return false;
            }
            *out = Variant::Int16(static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)));
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t DispatchArgs::Int(size_t k) const
{
    int32_t v = 0;
    Value(k).ToInt32(&v);
    return v;
}

int16_t DispatchArgs::Short(size_t k) const
{
    int32_t v = 0;
    Value(k).ToInt32(&v);
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

uint32_t DispatchArgs::UInt(size_t k) const
{
    int64_t v = 0;
    Value(k).ToInt64(&v);
    return static_cast<uint32_t>(v & 0xFFFFFFFF);
}

bool DispatchArgs::Bool(size_t k) const
{
    bool v = false;
    Value(k).ToBool(&v);
    return v;
}

std::string DispatchArgs::String(size_t k) const
{
    return Value(k).ToString();
}

uintptr_t DispatchArgs::Pointer(size_t k) const
{
    return Value(k).AsPointer();
}

const Variant& DispatchArgs::Value(size_t k) const
{
    // Static, so the reference returned for an index past the end stays valid after the call.
    static const Variant kNone;
    return k < values_.size() ? values_[k] : kNone;
}

bool DispatchRows::Add(const Row& row)
{
    for (const Row& r : rows_) {
        // Kinds are bit flags, so rows clash when they share a bit. The get and the put of one
        // property share a number but no bit, and both are kept.
        if (r.id == row.id && (r.kind & row.kind) != 0) {
            QEL_LOG(LOG_SEVERE, "control dispatch table: dispatch number %d kind %u is listed twice", row.id,
                    static_cast<unsigned>(row.kind));
            return false;
        }
    }
    rows_.push_back(row);
    return true;
}

const DispatchRows::Row* DispatchRows::FindByName(const std::string& name, uint16_t kind) const
{
    for (const Row& r : rows_) {
        // The null test comes first because a row may have no name to compare.
        if (r.name != nullptr && (r.kind & kind) != 0 && EqualsNoCase(r.name, name)) {
            return &r;
        }
    }
    return nullptr;
}

const EventInfo* TypeInfo::FindEvent(DISPID id) const
{
    for (const EventInfo& e : events) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

int DispatchRows::Check(DISPID id, uint16_t kind, const std::vector<Variant>& args, size_t* row,
                        DispatchArgs* converted) const
{
    const Row* found = nullptr;
    for (size_t k = 0; k < rows_.size() && found == nullptr; ++k) {
        if (rows_[k].id == id && (rows_[k].kind & kind) != 0) {
            found = &rows_[k];
            *row = k;
        }
    }
    if (found == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (args.size() != found->args.Count()) {
        return DISP_E_BADPARAMCOUNT;
    }
    // On a mismatch the later slots stay empty, so the converted arguments are only fit for use
    // after S_OK.
    converted->values_.assign(args.size(), Variant());
    for (size_t k = 0; k < args.size(); ++k) {
        if (!Convert(args[k], found->args[k], &converted->values_[k])) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

}  // namespace qel::component
