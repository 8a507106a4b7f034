#include "platform/component/component.h"

#include <gtest/gtest.h>

#include "platform/component/testcontrolids.h"
#include "platform/testing/tempdir.h"
#include "platform/win/profile.h"

namespace {

using namespace qel::component;
using namespace qel::component::testcontrol;
using qel::testing::TempDir;

const char* const kCounter = kClassId;
const std::string kLibrary = QEL_TEST_CONTROL_LIBRARY;

class RecordingSink : public IEventSink {
public:
    void OnEvent(DISPID event, const std::vector<Variant>& args) override { events.emplace_back(event, args); }
    std::vector<std::pair<DISPID, std::vector<Variant>>> events;
};

TEST(Variant, ConversionsAsAScriptingHostMakesThem)
{
    int32_t i = 0;
    EXPECT_TRUE(Variant::String("42").ToInt32(&i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(Variant::String("4x").ToInt32(&i));
    EXPECT_FALSE(Variant::String("").ToInt32(&i));
    EXPECT_TRUE(Variant::Double(2.6).ToInt32(&i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(Variant::Int64(INT64_C(1) << 40).ToInt32(&i));
    EXPECT_EQ(Variant::Int32(-5).ToString(), "-5");
    EXPECT_EQ(Variant::UInt32(0xFFFFFFFFu).ToString(), "4294967295");
    EXPECT_FALSE(Variant().ToInt32(&i));
    // A pointer keeps all its bits.
    uintptr_t big = static_cast<uintptr_t>(0x7FFFABCD12345678ull);
    EXPECT_EQ(Variant::Pointer(big).AsPointer(), big);
    EXPECT_EQ(Variant::Int64(5).AsPointer(), 0u);
}

TEST(Component, RegisteredLibraryIsLoadedByClassIdAndCalledByDispatchNumber)
{
    TempDir dir;
    std::string registryFile = dir / "registry.ini";
    {
        ComponentLibrary library;
        ASSERT_TRUE(library.Load(kLibrary)) << library.Error();
        EXPECT_EQ(library.Register(registryFile), S_OK);
    }
    ComponentRegistry registry(registryFile);
    EXPECT_EQ(registry.LibraryOf(kCounter), kLibrary);
    EXPECT_EQ(registry.LibraryOf("qeltest.counter"), kLibrary);
    EXPECT_EQ(qel::profile::ReadString(registryFile, kCounter, "Name"), "Counter");

    ComponentLibrary library;
    std::unique_ptr<IControl> control = CreateRegisteredControl(registry, kCounter, &library);
    ASSERT_TRUE(control);
    RecordingSink sink;
    control->Advise(&sink);
    Variant result;
    EXPECT_EQ(control->Invoke(TC_PROP_LABEL, DISPATCH_PROPERTYPUT, {Variant::String("door")}, nullptr), S_OK);
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {Variant::Int32(5)}, &result), S_OK);
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {Variant::String("2")}, &result), S_OK);
    EXPECT_EQ(result, Variant::Int32(7));
    EXPECT_EQ(control->Invoke(TC_PROP_VALUE, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result, Variant::Int32(7));
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {Variant::String("x")}, &result), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(control->Invoke(99, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
    uintptr_t address = reinterpret_cast<uintptr_t>(&sink);
    EXPECT_EQ(control->Invoke(TC_ECHO_POINTER, DISPATCH_METHOD, {Variant::Pointer(address)}, &result), S_OK);
    EXPECT_EQ(result.AsPointer(), address);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1].first, TCE_CHANGED);
    EXPECT_EQ(sink.events[1].second[0], Variant::Int32(7));
    EXPECT_EQ(sink.events[1].second[1], Variant::String("door"));
    control.reset();

    EXPECT_EQ(library.Unregister(registryFile), S_OK);
    EXPECT_EQ(registry.LibraryOf(kCounter), "");
}

TEST(Component, MissingOrForeignLibrariesAreRefused)
{
    TempDir dir;
    ComponentLibrary missing;
    EXPECT_FALSE(missing.Load(dir / "ocx/none.so"));
    EXPECT_FALSE(missing.Error().empty());
    ComponentLibrary notAControl;
    EXPECT_FALSE(notAControl.Load("libc.so.6"));  // loads, but has no control exports
    ComponentRegistry registry(dir / "registry.ini");
    ComponentLibrary library;
    EXPECT_FALSE(CreateRegisteredControl(registry, kCounter, &library));
    ASSERT_TRUE(library.Load(kLibrary));
    EXPECT_FALSE(library.Create("{00000000-0000-0000-0000-000000000000}"));
}

}  // namespace
