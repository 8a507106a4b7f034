/*
 * Tests the dispatch table through Lamp, a small control whose handlers leave visible traces in
 * its fields. Calls go through Lamp::Invoke into kLampTable, which checks them and runs a handler
 * on that lamp. The tests cover refused calls, converted arguments and results, a property's put
 * and get, and a table given a duplicate row. Each test makes its own lamp, so no state passes
 * between them.
 */
#include "platform/component/dispatchtable.h"

#include <gtest/gtest.h>

namespace {

using namespace qel::component;

// A control with one member of each shape: a method of three arguments, a read-only property, a
// property with get and put, and a method without a result.
class Lamp {
public:
    enum : DISPID { kSetColour = 5, kOnCount = 6, kName = 7, kSwitch = 8, kAddress = 9 };
    int Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result);

    uint32_t colour = 0;
    int32_t onCount = 0;
    std::string name = "lamp";
    // Raised by the handlers that change the lamp. The two gets and kAddress leave it alone.
    int calls = 0;
};

using Args = const DispatchArgs&;

const DispatchTable<Lamp> kLampTable = {
    {Lamp::kSetColour,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kUInt32, ArgType::kBool},
     [](Lamp& l, Args a) {
         ++l.calls;
         // The flag decides whether the colour is taken, so a test that sees the colour also knows
         // the flag arrived as true.
         l.colour = a.Bool(2) ? a.UInt(1) : 0;
         // Doubled, so the result can't be mistaken for the argument handed straight back.
         return Variant::Int32(a.Int(0) * 2);
     }},
    {Lamp::kOnCount, DISPATCH_PROPERTYGET, {}, [](Lamp& l, Args) { return Variant::Int32(l.onCount); }},
    {Lamp::kName, DISPATCH_PROPERTYGET, {}, [](Lamp& l, Args) { return Variant::String(l.name); }},
    {Lamp::kName,
     DISPATCH_PROPERTYPUT,
     {ArgType::kString},
     [](Lamp& l, Args a) {
         ++l.calls;
         l.name = a.String(0);
         return Variant();
     }},
    {Lamp::kSwitch,
     DISPATCH_METHOD,
     {},
     [](Lamp& l, Args) {
         ++l.calls;
         ++l.onCount;
         return Variant();
     }},
    {Lamp::kAddress,
     DISPATCH_METHOD,
     {ArgType::kPointer},
     [](Lamp&, Args a) { return Variant::Pointer(a.Pointer(0)); }},
};

// Defined below the table because it uses it, while the table's handlers need the complete Lamp.
int Lamp::Invoke(DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kLampTable.Invoke(*this, id, kind, args, result);
}

// Every refused call must give its own code and leave both the lamp's call count and the caller's
// result as they were.
TEST(DispatchTable, CallsAreCheckedBeforeTheHandlerRuns)
{
    // The number 1 converts to an integer, a colour and a flag alike, so in the kSetColour cases
    // only the argument or count under test is wrong.
    const Variant i = Variant::Int32(1);
    struct Case {
        const char* what;
        DISPID id;
        uint16_t kind;
        std::vector<Variant> args;
        int expected;
    };
    // Grouped in the order Check works: number and kind, then count, then types. The order matters
    // for a method called as a property: it also lacks its three arguments, yet gives
    // DISP_E_MEMBERNOTFOUND because the look-up comes first.
    const Case cases[] = {
        {"unknown dispatch number", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {"unknown number, property get", 99, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
        {"a method called as a property", Lamp::kSetColour, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
        {"a put of a read-only property", Lamp::kOnCount, DISPATCH_PROPERTYPUT, {i}, DISP_E_MEMBERNOTFOUND},
        {"a property called as a method", Lamp::kName, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {"too few arguments", Lamp::kSetColour, DISPATCH_METHOD, {i, i}, DISP_E_BADPARAMCOUNT},
        {"too many arguments", Lamp::kSetColour, DISPATCH_METHOD, {i, i, i, i}, DISP_E_BADPARAMCOUNT},
        {"arguments to a method without any", Lamp::kSwitch, DISPATCH_METHOD, {i}, DISP_E_BADPARAMCOUNT},
        {"a put without its value", Lamp::kName, DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT},
        {"arguments to a get", Lamp::kOnCount, DISPATCH_PROPERTYGET, {i}, DISP_E_BADPARAMCOUNT},
        {"text that is no number",
         Lamp::kSetColour,
         DISPATCH_METHOD,
         {Variant::String("x"), i, i},
         DISP_E_TYPEMISMATCH},
        {"an empty value as a number", Lamp::kSetColour, DISPATCH_METHOD, {i, Variant(), i}, DISP_E_TYPEMISMATCH},
        {"a number beyond 32 bits",
         Lamp::kSetColour,
         DISPATCH_METHOD,
         {Variant::Int64(INT64_C(1) << 40), i, i},
         DISP_E_TYPEMISMATCH},
        {"a number as a pointer", Lamp::kAddress, DISPATCH_METHOD, {i}, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        Lamp lamp;
        // A marker rather than an empty value, since an empty result is also what a handler
        // without a result returns.
        Variant result = Variant::String("untouched");
        EXPECT_EQ(lamp.Invoke(c.id, c.kind, c.args, &result), c.expected) << c.what;
        EXPECT_EQ(lamp.calls, 0) << c.what;
        EXPECT_EQ(result, Variant::String("untouched")) << c.what;
    }
}

TEST(DispatchTable, HandlersGetConvertedArgumentsAndGiveTheResult)
{
    Lamp lamp;
    Variant result;
    // Numbers from text, doubles rounded, the colour's low 32 bits, a flag from a number.
    EXPECT_EQ(lamp.Invoke(Lamp::kSetColour, DISPATCH_METHOD,
                          {Variant::String("21"), Variant::Int64(-1), Variant::Double(1.0)}, &result),
              S_OK);
    // The text "21" arrives as the number 21, and the handler doubles it.
    EXPECT_EQ(result, Variant::Int32(42));
    // The low 32 bits of -1 are all ones. The colour would be 0 had the double 1.0 not counted as
    // true.
    EXPECT_EQ(lamp.colour, 0xFFFFFFFFu);
    // A host that asks for "method or get" reaches either.
    EXPECT_EQ(lamp.Invoke(Lamp::kSwitch, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // The variable still held 42 from the call before, so this shows that an empty result
    // overwrites the old one.
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_EQ(lamp.Invoke(Lamp::kOnCount, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // The switch has run once so far. Both calls passed the same two kind bits, and the number
    // alone led to the right row.
    EXPECT_EQ(result, Variant::Int32(1));
    // A result is optional.
    EXPECT_EQ(lamp.Invoke(Lamp::kSwitch, DISPATCH_METHOD, {}, nullptr), S_OK);
    // The second switch took effect although there was nowhere to put its result.
    EXPECT_EQ(lamp.onCount, 2);
    // A pointer keeps its bits.
    const uintptr_t address = reinterpret_cast<uintptr_t>(&lamp);
    EXPECT_EQ(lamp.Invoke(Lamp::kAddress, DISPATCH_METHOD, {Variant::Pointer(address)}, &result), S_OK);
    EXPECT_EQ(result.AsPointer(), address);
}

TEST(DispatchTable, PropertyPutThenGet)
{
    Lamp lamp;
    Variant result;
    EXPECT_EQ(lamp.Invoke(Lamp::kName, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result, Variant::String("lamp"));
    // Any value is taken as its text.
    EXPECT_EQ(lamp.Invoke(Lamp::kName, DISPATCH_PROPERTYPUT, {Variant::Int32(12)}, nullptr), S_OK);
    EXPECT_EQ(lamp.Invoke(Lamp::kName, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // The table turned the number 12 into text before the put handler saw it.
    EXPECT_EQ(result, Variant::String("12"));
    EXPECT_EQ(lamp.Invoke(Lamp::kName, DISPATCH_PROPERTYPUT, {Variant::String("hall")}, nullptr), S_OK);
    EXPECT_EQ(lamp.name, "hall");
}

// The second row differs from the first only in its arguments and handler, which doesn't make it a
// separate member: a number can't be overloaded by argument types.
TEST(DispatchTable, ARowListedTwiceIsLeftOut)
{
    const DispatchTable<Lamp> table = {
        {1, DISPATCH_METHOD, {}, [](Lamp&, Args) { return Variant::Int32(1); }},
        {1, DISPATCH_METHOD, {ArgType::kInt32}, [](Lamp&, Args) { return Variant::Int32(2); }},
        {1, DISPATCH_PROPERTYGET, {}, [](Lamp&, Args) { return Variant::Int32(3); }},
    };
    ASSERT_EQ(table.Rows().size(), 2u);
    Lamp lamp;
    Variant result;
    EXPECT_EQ(table.Invoke(lamp, 1, DISPATCH_METHOD, {}, &result), S_OK);
    // The first row won: the call passes no arguments, which the second row would have refused.
    EXPECT_EQ(result, Variant::Int32(1));
    EXPECT_EQ(table.Invoke(lamp, 1, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // Shows that handlers stay in step with rows. Had the dropped row's handler been kept, the
    // get, now at index 1, would have run it and returned 2.
    EXPECT_EQ(result, Variant::Int32(3));
}

}  // namespace
