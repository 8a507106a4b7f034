/*
 * Checks that a value survives conversion, that a class goes into and out of the registry file,
 * and that a control made from a real shared library answers calls and raises events. The
 * end-to-end path is to load the library, let it write its own registration, find its path again
 * by class id, create the control, then call it by dispatch number while a sink records what it
 * raises. Other tests build a ComponentModule or a ComponentRegistry in the test itself, so the
 * exact keys and failure codes can be checked without a library. Registry files live in a
 * temporary directory of each test, so no test depends on what another wrote.
 */
#include "platform/component/component.h"

#include <gtest/gtest.h>

#include "platform/component/dispatchtable.h"
#include "platform/component/testcontrolids.h"
#include "platform/testing/tempdir.h"
#include "platform/win/profile.h"

namespace {

using namespace qel::component;
using namespace qel::component::testcontrol;
using qel::testing::TempDir;

const char* const kCounter = kClassId;
const std::string kLibrary = QEL_TEST_CONTROL_LIBRARY;

// Keeps a copy of each event's arguments, so a test can look at them after the call that raised
// the event has returned.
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
    // Text must be a number as a whole: the leading 4 is not taken on its own, and empty text is
    // not read as 0.
    EXPECT_FALSE(Variant::String("4x").ToInt32(&i));
    EXPECT_FALSE(Variant::String("").ToInt32(&i));
    // A fraction is rounded, not cut off: 2.6 gives 3, where a plain cast would give 2.
    EXPECT_TRUE(Variant::Double(2.6).ToInt32(&i));
    EXPECT_EQ(i, 3);
    // 2^40 is above the int32_t maximum of 2147483647, so the conversion refuses. Keeping only the
    // low 32 bits would have given 0 and looked like a valid answer.
    EXPECT_FALSE(Variant::Int64(INT64_C(1) << 40).ToInt32(&i));
    EXPECT_EQ(Variant::Int32(-5).ToString(), "-5");
    // The unsigned type decides the text: the same 32 bits held as Int32 would print as -1.
    EXPECT_EQ(Variant::UInt32(0xFFFFFFFFu).ToString(), "4294967295");
    EXPECT_FALSE(Variant().ToInt32(&i));
    // A pointer keeps all its bits.
    uintptr_t big = static_cast<uintptr_t>(0x7FFFABCD12345678ull);
    EXPECT_EQ(Variant::Pointer(big).AsPointer(), big);
    // AsPointer reads only a value made as a pointer; an integer gives 0, even one that would fit.
    EXPECT_EQ(Variant::Int64(5).AsPointer(), 0u);
}

TEST(Component, RegisteredLibraryIsLoadedByClassIdAndCalledByDispatchNumber)
{
    TempDir dir;
    std::string registryFile = dir / "registry.ini";
    {
        // This library object lives only for the registration. The lookup and the creation below
        // get nothing from it but what it wrote to the file.
        ComponentLibrary library;
        ASSERT_TRUE(library.Load(kLibrary)) << library.Error();
        EXPECT_EQ(library.Register(registryFile), S_OK);
    }
    ComponentRegistry registry(registryFile);
    // The path comes back exactly as it was given to Load, which is what lets
    // CreateRegisteredControl load the same library from the registry alone.
    EXPECT_EQ(registry.LibraryOf(kCounter), kLibrary);
    EXPECT_EQ(registry.LibraryOf("qeltest.counter"), kLibrary);
    EXPECT_EQ(qel::profile::ReadString(registryFile, kCounter, "Name"), "Counter");

    // Declared before the control so that it is destroyed after it, also when an assertion leaves
    // the test early: the control's code, its destructor included, is in this library.
    ComponentLibrary library;
    std::unique_ptr<IControl> control = CreateRegisteredControl(registry, kCounter, &library);
    ASSERT_TRUE(control);
    RecordingSink sink;
    control->Advise(&sink);
    Variant result;
    EXPECT_EQ(control->Invoke(TC_PROP_LABEL, DISPATCH_PROPERTYPUT, {Variant::String("door")}, nullptr), S_OK);
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {Variant::Int32(5)}, &result), S_OK);
    // A number given as text is converted for an integer argument, so the total goes 5, then 5 + 2
    // = 7.
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {Variant::String("2")}, &result), S_OK);
    EXPECT_EQ(result, Variant::Int32(7));
    EXPECT_EQ(control->Invoke(TC_PROP_VALUE, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result, Variant::Int32(7));
    // Three refusals with a code each: an argument that doesn't convert, a missing argument, and a
    // dispatch number the control doesn't have.
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {Variant::String("x")}, &result), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(control->Invoke(TC_ADD, DISPATCH_METHOD, {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(control->Invoke(99, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);
    uintptr_t address = reinterpret_cast<uintptr_t>(&sink);
    EXPECT_EQ(control->Invoke(TC_ECHO_POINTER, DISPATCH_METHOD, {Variant::Pointer(address)}, &result), S_OK);
    EXPECT_EQ(result.AsPointer(), address);
    // Two TC_ADD calls succeeded and two events are expected; the refused calls must add none. The
    // size is asserted first because the next lines index into the list. The second event carries
    // the new total and the label set earlier.
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1].first, TCE_CHANGED);
    EXPECT_EQ(sink.events[1].second[0], Variant::Int32(7));
    EXPECT_EQ(sink.events[1].second[1], Variant::String("door"));
    // Released by hand while the sink still exists: the sink is declared after the control, so at
    // the end of the scope it would be destroyed first.
    control.reset();

    EXPECT_EQ(library.Unregister(registryFile), S_OK);
    // registry was made before the removal and holds only the file name, so the lookup has to see
    // what the library has since changed in the file.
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
    // Nothing was registered in this file, so there is no path to load and the result is null. The
    // same library object can still load a file afterwards, as the next line shows.
    EXPECT_FALSE(CreateRegisteredControl(registry, kCounter, &library));
    ASSERT_TRUE(library.Load(kLibrary));
    EXPECT_FALSE(library.Create("{00000000-0000-0000-0000-000000000000}"));
}

TEST(Variant, AShortReadsBackAsItsSixteenBits)
{
    int32_t v = 0;
    // The sign has to be carried into the wider type: the 16 bits of -101 taken as unsigned would
    // read 65435 (65536 - 101), which is 0xFF9B.
    ASSERT_TRUE(Variant::Int16(-101).ToInt32(&v));
    EXPECT_EQ(v, -101);
    EXPECT_EQ(static_cast<uint16_t>(v), 0xFF9B);
    EXPECT_EQ(Variant::Int16(-101).Type(), VarType::kInt16);
    EXPECT_EQ(Variant::Int16(-101).ToString(), "-101");
}

TEST(Component, RegistrationWritesTheTypeLibraryAndTheControlFacts)
{
    TempDir dir;
    const std::string registryFile = dir / "registry.ini";
    const std::string ocx = "/opt/qel/ocx/libx.so";
    // The smallest concrete control. ClassFactory's CreateInstance contains `new T`, so all three
    // pure virtual methods need a body even though no object is made here.
    struct Nothing : IControl {
        int Invoke(DISPID, uint16_t, const std::vector<Variant>&, Variant*) override { return S_OK; }
        void Advise(IEventSink*) override {}
        HWND CreateControlWindow(HWND, const RECT&, UINT) override { return 0; }
    };
    // Filled by position, in the order of ClassInfo's fields; the last 1 is the toolbox picture's
    // resource number. The page class below stops after the name, so it stays a plain class.
    ClassInfo control{"{C1}", "X.Ctrl.1", "X Control", true, "{L1}", "1.0", 0x20191, "Apartment", 1};
    ClassFactory<Nothing> controlFactory(control);
    ClassFactory<Nothing> pageFactory(ClassInfo{"{P1}", "X.Page.1", "X Property Page"});
    // The module gets the addresses of factories on the stack, so they are declared before it and
    // outlive it.
    ComponentModule module(TypeLibInfo{"{L1}", "XLib", "1.0", 0x0409}, {&controlFactory, &pageFactory});

    ASSERT_EQ(module.RegisterServer(registryFile.c_str(), ocx.c_str()), S_OK);
    using qel::profile::ReadString;
    EXPECT_EQ(ReadString(registryFile, "{C1}", "ProgId"), "X.Ctrl.1");
    EXPECT_EQ(ReadString(registryFile, "{C1}", "Name"), "X Control");
    // The status bits are written in decimal (0x20191 = 131072 + 401 = 131473), unlike the type
    // library's locale, which is written in hex with four digits.
    EXPECT_EQ(ReadString(registryFile, "{C1}", "MiscStatus"), "131473");  // 0x20191
    EXPECT_EQ(ReadString(registryFile, "{C1}", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadString(registryFile, "{C1}", "TypeLib"), "{L1}");
    EXPECT_EQ(ReadString(registryFile, "{C1}", "Version"), "1.0");
    // The picture is named by the library's path and the resource number, joined by a comma and a
    // space.
    EXPECT_EQ(ReadString(registryFile, "{C1}", "ToolboxBitmap"), ocx + ", 1");
    EXPECT_EQ(ReadString(registryFile, "{C1}", "Control"), "1");
    EXPECT_EQ(ReadString(registryFile, "{P1}", "ProgId"), "X.Page.1");
    EXPECT_EQ(ReadString(registryFile, "{P1}", "Control"), "");
    EXPECT_EQ(ReadString(registryFile, "{L1}", "TypeLibName"), "XLib");
    EXPECT_EQ(ReadString(registryFile, "{L1}", "Version"), "1.0");
    EXPECT_EQ(ReadString(registryFile, "{L1}", "Locale"), "0x0409");
    EXPECT_EQ(ComponentRegistry(registryFile).LibraryOf("x.ctrl.1"), ocx);

    IClassFactory* factory = nullptr;
    // Class ids match without regard to case, as the ProgID did in the lookup above.
    EXPECT_EQ(module.GetClassObject("{c1}", &factory), S_OK);
    EXPECT_EQ(factory, &controlFactory);
    EXPECT_EQ(module.GetClassObject("{C9}", &factory), CLASS_E_CLASSNOTAVAILABLE);
    // A failed lookup clears the caller's pointer; it still held controlFactory from the call
    // before.
    EXPECT_EQ(factory, nullptr);

    EXPECT_EQ(module.UnregisterServer(registryFile.c_str()), S_OK);
    // Removal takes away whole sections, the type library's as well as both classes', and leaves
    // no empty ones behind.
    EXPECT_TRUE(qel::profile::SectionNames(registryFile).empty());
}

TEST(Component, RegistrationAnswersTheStepThatCouldNotBeWritten)
{
    TempDir dir;
    const std::string registryFile = dir / "registry.ini";
    const std::string unwritable = dir / "no-such-folder/registry.ini";
    struct Nothing : IControl {
        int Invoke(DISPID, uint16_t, const std::vector<Variant>&, Variant*) override { return S_OK; }
        void Advise(IEventSink*) override {}
        HWND CreateControlWindow(HWND, const RECT&, UINT) override { return 0; }
    };
    ClassFactory<Nothing> good(ClassInfo{"{C1}", "X.Ctrl.1", "X"});
    ClassFactory<Nothing> bad(ClassInfo{"", "X.Broken.1", "no class id"});
    // The order matters: good comes before bad, so the test can see that a later failure doesn't
    // undo an earlier class.
    ComponentModule module(TypeLibInfo{"{L1}", "XLib", "1.0", 0}, {&good, &bad});

    // With a file that can't be written, the first step already fails. The type library is that
    // step, so its code is returned and not the one for a class.
    EXPECT_EQ(module.RegisterServer(unwritable.c_str(), "/lib.so"), SELFREG_E_TYPELIB);
    EXPECT_EQ(static_cast<uint32_t>(SELFREG_E_TYPELIB), 0x80040200u);
    // The type library and the first class are written; the class without an id is not, and
    // what came before it stays.
    EXPECT_EQ(module.RegisterServer(registryFile.c_str(), "/lib.so"), SELFREG_E_CLASS);
    EXPECT_EQ(static_cast<uint32_t>(SELFREG_E_CLASS), 0x80040201u);
    EXPECT_EQ(qel::profile::ReadString(registryFile, "{L1}", "TypeLibName"), "XLib");
    EXPECT_EQ(qel::profile::ReadString(registryFile, "{C1}", "ProgId"), "X.Ctrl.1");
}

TEST(Component, LibraryOffersTypeInformationAndCountsItsObjects)
{
    ComponentLibrary library;
    ASSERT_TRUE(library.Load(kLibrary)) << library.Error();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
    std::unique_ptr<IControl> control = library.Create(kCounter);
    ASSERT_TRUE(control);
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);

    const TypeInfo* info = control->GetTypeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->library, "CounterLib");
    // The lookup takes the kind as well as the name, so this asks for a method called add, not a
    // property.
    const DispatchRows::Row* add = info->members->FindByName("add", DISPATCH_METHOD);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->id, TC_ADD);
    EXPECT_EQ(add->result, VarType::kInt32);
    ASSERT_EQ(add->args.Count(), 1u);
    EXPECT_EQ(add->args[0], ArgType::kInt32);
    EXPECT_STREQ(add->help, "Adds a step to the counter");
    const DispatchRows::Row* echo = info->members->FindByName("EchoPointer", DISPATCH_METHOD);
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->args[0], ArgType::kPointer);
    ASSERT_NE(info->FindEvent(TCE_CHANGED), nullptr);
    EXPECT_STREQ(info->FindEvent(TCE_CHANGED)->name, "Changed");

    // A short argument and result: -101 comes back as 0xFF9B when read unsigned.
    Variant result;
    ASSERT_EQ(control->Invoke(TC_NEGATE_SHORT, DISPATCH_METHOD, {Variant::Int32(101)}, &result), S_OK);
    EXPECT_EQ(result.Type(), VarType::kInt16);
    int32_t v = 0;
    ASSERT_TRUE(result.ToInt32(&v));
    EXPECT_EQ(static_cast<uint16_t>(v), 0xFF9B);
    // 70000 is above a short's maximum of 32767 and must be refused; cut to 16 bits it would pass
    // as 4464. The 101 above arrived as an Int32 too, but fits.
    EXPECT_EQ(control->Invoke(TC_NEGATE_SHORT, DISPATCH_METHOD, {Variant::Int32(70000)}, &result), DISP_E_TYPEMISMATCH);

    control.reset();
    // The count drops with the control's destruction, so the library may be unloaded again.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

}  // namespace

namespace {

TEST(Component, CategoriesKeepTheirDescriptionsAndTheirClasses)
{
    TempDir dir;
    ComponentRegistry registry(dir / "registry.ini");
    // 130 characters, multi-byte ones among them: the kept description ends on a character.
    std::string long_;
    for (int k = 0; k < 65; ++k)
        long_ += "é";
    for (int k = 0; k < 65; ++k)
        long_ += "x";
    ASSERT_TRUE(registry.RegisterCategory(CATID_SafeForScripting, 0x409, long_));
    ASSERT_TRUE(registry.RegisterCategory(CATID_SafeForInitializing, 0x409, "Short"));
    // The limit counts characters, while substr counts bytes. Of the 127 characters kept, 65 are
    // "é" at two bytes each and 62 are "x", so 130 + 62 = 192 bytes remain. A cut at 127 bytes
    // would have split the 64th "é".
    EXPECT_EQ(registry.CategoryDescription(CATID_SafeForScripting, 0x409), long_.substr(0, 65 * 2 + 62));
    EXPECT_EQ(registry.CategoryDescription(CATID_SafeForInitializing, 0x409), "Short");
    // A locale without a description gives empty text; the one for 0x409 is not used in its place.
    EXPECT_EQ(registry.CategoryDescription(CATID_SafeForInitializing, 0x804), "");

    ASSERT_TRUE(registry.Register(ClassInfo{"{C1}", "X.Ctrl.1", "X"}, "/lib.so"));
    EXPECT_TRUE(registry.RegisterClassCategory("{C1}", CATID_SafeForScripting));
    EXPECT_TRUE(registry.RegisterClassCategory("{C1}", CATID_SafeForInitializing));
    // Listing the class a second time succeeds but adds no second entry, and the list keeps the
    // order in which the categories were first added.
    EXPECT_TRUE(registry.RegisterClassCategory("{C1}", CATID_SafeForScripting));
    EXPECT_EQ(registry.ClassCategories("{C1}"),
              (std::vector<std::string>{CATID_SafeForScripting, CATID_SafeForInitializing}));
    // A category section is no class: a ProgID never finds it.
    EXPECT_EQ(registry.ClassIdOf("X.Ctrl.1"), "{C1}");
    EXPECT_EQ(registry.ClassIdOf(CATID_SafeForScripting), "");

    EXPECT_TRUE(registry.UnregisterClassCategory("{C1}", CATID_SafeForScripting));
    // Taking off a category that is no longer listed also counts as success, and the other
    // category stays.
    EXPECT_TRUE(registry.UnregisterClassCategory("{C1}", CATID_SafeForScripting));
    EXPECT_EQ(registry.ClassCategories("{C1}"), (std::vector<std::string>{CATID_SafeForInitializing}));
    EXPECT_TRUE(registry.UnregisterClassCategory("{C1}", CATID_SafeForInitializing));
    // Once the last category is gone the list has no elements, rather than one empty id.
    EXPECT_TRUE(registry.ClassCategories("{C1}").empty());

    ComponentRegistry unwritable(dir / "no-such-folder/registry.ini");
    EXPECT_FALSE(unwritable.RegisterCategory(CATID_SafeForScripting, 0x409, "x"));
    EXPECT_FALSE(unwritable.RegisterClassCategory("{C1}", CATID_SafeForScripting));
}

}  // namespace
