// The test counter control (testcontrol.cpp) by dispatch number: what its host includes.
//   methods  1 Add(I4 step) -> I4 (the new value; fires event 1)
//            4 EchoPointer(pointer) -> pointer
//            5 NegateShort(I2) -> I2
//   property 2 Value (I4, get only)
//            3 Label (BSTR, get and put)
//   events   1 Changed (I4 value, BSTR label)
#pragma once

#include <cstdint>

namespace qel::component::testcontrol {

constexpr char kClassId[] = "{6A1F0C2E-5B7D-4E1A-9C3F-0D2B8E4A7F10}";
constexpr char kProgId[] = "QelTest.Counter";
constexpr char kTypeLibId[] = "{6A1F0C2E-5B7D-4E1A-9C3F-0D2B8E4A7F11}";

enum CounterDispId : int32_t {
    TC_ADD = 1,
    TC_PROP_VALUE = 2,
    TC_PROP_LABEL = 3,
    TC_ECHO_POINTER = 4,
    TC_NEGATE_SHORT = 5,
};

enum CounterEventId : int32_t {
    TCE_CHANGED = 1,
};

}  // namespace qel::component::testcontrol
