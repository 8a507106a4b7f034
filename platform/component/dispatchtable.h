// A control's Invoke as a table. Each row is one member: a method, or the get or the put of a
// property, with its dispatch number, its kind, the types of its arguments and its handler. The
// table checks every call in one place before a handler runs:
//   - a number the table lacks, or a known number called as a kind it doesn't have:
//     DISP_E_MEMBERNOTFOUND;
//   - a number of arguments other than the row's: DISP_E_BADPARAMCOUNT;
//   - an argument that can't be had as its type: DISP_E_TYPEMISMATCH.
// The handler then gets the arguments converted to the row's types and returns the result
// (empty for a member without one).
// A row may also carry its member's name, the kind of its result and a help string: the table is
// then the control's type information too (TypeInfo, with the events beside it), so names,
// numbers and argument kinds are written once.
//
//   const DispatchTable<CMyCtrl> kTable = {
//       {MY_SET_COUNT, DISPATCH_METHOD, {ArgType::kInt32},
//        [](CMyCtrl& c, const DispatchArgs& a) { return Variant::Bool(c.SetCount(a.Int(0))); }},
//       {MY_PROP_LABEL, DISPATCH_PROPERTYGET, {}, ...},
//       {MY_PROP_LABEL, DISPATCH_PROPERTYPUT, {ArgType::kString}, ...},
//   };
//   int CMyCtrl::Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
//   {
//       return kTable.Invoke(*this, id, kind, args, result);
//   }
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/component/component.h"

namespace qel::component {

// The type an argument is converted to. An I4 argument is kInt32, an I2 argument kInt16; a BSTR is
// kString.
enum class ArgType : uint8_t {
    kInt32,    // a number (or its text) within -2^31 .. 2^32-1, as Variant::ToInt32 takes it
    kUInt32,   // a number's low 32 bits (colours: 0x00BBGGRR)
    kBool,     // a number, zero or not
    kString,   // any value as its text
    kPointer,  // a pointer-width integer (VarType::kPointer only)
    kAny,      // the value as given
    kInt16,    // a number within -32768 .. 65535, kept as its low 16 bits (a short)
};

// The argument types of a row, in order.
class ArgTypes {
public:
    static constexpr size_t kMax = 8;
    constexpr ArgTypes() = default;
    constexpr ArgTypes(std::initializer_list<ArgType> types)
    {
        for (ArgType t : types) {
            if (count_ < kMax) {
                types_[count_++] = t;
            }
        }
    }
    constexpr size_t Count() const { return count_; }
    constexpr ArgType operator[](size_t k) const { return types_[k]; }

private:
    std::array<ArgType, kMax> types_{};
    size_t count_ = 0;
};

// The arguments of a call after the table's checks, each already of its row's type.
class DispatchArgs {
public:
    int32_t Int(size_t k) const;
    int16_t Short(size_t k) const;
    uint32_t UInt(size_t k) const;
    bool Bool(size_t k) const;
    std::string String(size_t k) const;
    uintptr_t Pointer(size_t k) const;
    const Variant& Value(size_t k) const;
    size_t Count() const { return values_.size(); }

private:
    friend class DispatchRows;
    std::vector<Variant> values_;
};

// The rows without their handlers: the look-up and the checks, shared by every control.
class DispatchRows {
public:
    struct Row {
        DISPID id;
        uint16_t kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
        ArgTypes args;
        const char* name = nullptr;  // type information; null for a row without
        VarType result = VarType::kEmpty;
        const char* help = nullptr;
    };

    // S_OK with the row that takes the call and the converted arguments, or the DISP_E_ code.
    // A kind with several bits set (a host asking "method or get") takes the first row that has
    // one of them.
    int Check(DISPID id, uint16_t kind, const std::vector<Variant>& args, size_t* row, DispatchArgs* converted) const;
    const std::vector<Row>& Rows() const { return rows_; }
    // The row of a member by its name (any case) and kind; null when there is none.
    const Row* FindByName(const std::string& name, uint16_t kind) const;

protected:
    // False (and the row left out) when the table already has a row of that number and kind.
    bool Add(const Row& row);

private:
    std::vector<Row> rows_;
};

template <class Control>
class DispatchTable : public DispatchRows {
public:
    using Handler = Variant (*)(Control&, const DispatchArgs&);
    struct Member {
        DISPID id;
        uint16_t kind;
        ArgTypes args;
        Handler handler;
        const char* name = nullptr;
        VarType result = VarType::kEmpty;
        const char* help = nullptr;
    };

    DispatchTable(std::initializer_list<Member> members)
    {
        for (const Member& m : members) {
            if (m.handler != nullptr && Add(Row{m.id, m.kind, m.args, m.name, m.result, m.help})) {
                handlers_.push_back(m.handler);
            }
        }
    }

    int Invoke(Control& control, DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result) const
    {
        size_t row = 0;
        DispatchArgs converted;
        const int checked = Check(id, kind, args, &row, &converted);
        if (checked != S_OK) {
            return checked;
        }
        Variant value = handlers_[row](control, converted);
        if (result != nullptr) {
            *result = std::move(value);
        }
        return S_OK;
    }

private:
    std::vector<Handler> handlers_;  // parallel to Rows()
};

// One event of a control's event interface.
struct EventInfo {
    DISPID id;
    const char* name;
    ArgTypes args;
};

// What a host can read of a control without calling it: its type library's name, its dispatch
// and event interfaces, the members (the dispatch table's rows) and the events.
struct TypeInfo {
    const char* library;
    const char* dispatchInterface;
    const char* eventInterface;
    const DispatchRows* members;
    std::vector<EventInfo> events;

    const EventInfo* FindEvent(DISPID id) const;
};

}  // namespace qel::component
