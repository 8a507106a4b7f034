// The map control as its host has it: libKorvane.so registered into a registry file, made by its
// ProgID, called through Invoke and heard through its event sink.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/test/loopback_socket.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/nodeinfo.h"
#include "mapctrl/testpictureserver.h"
#include "platform/component/component.h"
#include "platform/component/dispatchtable.h"
#include "platform/testing/tempdir.h"
#include "platform/ui/cwnd.h"
#include "platform/win/profile.h"

namespace {

using namespace qel::component;
using namespace qel::korvane;

// One event as the sink received it, its arguments copied so that they can be checked after the
// call that fired it.
struct Event {
    DISPID id;
    std::vector<Variant> args;
};

// Keeps the events in the order they arrive and can run a test's handler from inside the control's
// call.
class RecordingSink : public IEventSink {
public:
    void OnEvent(DISPID event, const std::vector<Variant>& args) override
    {
        // Recorded before the handler runs: events that the handler causes come in through this
        // method again and land behind this one.
        events.push_back({event, args});
        if (onEvent)
            onEvent(event);
    }
    std::vector<Event> events;
    std::function<void(DISPID)> onEvent;
};

// Makes the parent folders first, so a test can write straight into a picture or texts folder that
// does not exist yet. Binary mode keeps the bytes as given.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WritePicture(const std::string& path, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // One flat colour, 0x336699, which the pixel checks below take as the sign of the picture;
    // whatever is drawn over it shows as another colour.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0x336699);
    // A failed ASSERT leaves this helper only; the calling test is marked failed but runs on.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Builds a map document from ready-made fragments. Nothing is escaped, so names, ids and addresses
// must not hold quotes or angle brackets.
std::string Document(const std::string& imgRoot, const std::string& images, const std::string& maps)
{
    return R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot=")" + imgRoot + R"(">)" + images +
           "</Images><Maps>" + maps + "</Maps></MapInfo>";
}

// The id ties a picture to the Map element with the same id, and name is what onMapChanged reports
// for that map.
std::string Image(int id, const std::string& name, const std::string& file)
{
    return R"(<Image id=")" + std::to_string(id) + R"(" name=")" + name + R"(" title="t" image=")" + file + R"("/>)";
}

// pos is x:y in the picture's own pixels, not in the window's. The fixed direction 2 is the one
// drawn with the kCameraRightBody icon.
std::string Camera(const std::string& id, const std::string& pos = "120:45")
{
    return R"(<Camera id=")" + id + R"(" type="1" direction="2" pos=")" + pos + R"("/>)";
}

std::string Door(const std::string& id)
{
    return R"(<Door id=")" + id + R"(" physicalid="p" title="t" pos="5:5" type="1" num="1"/>)";
}

std::string AlarmDev(const std::string& id)
{
    return R"(<AlarmDev id=")" + id + R"(" type="1" pos="7:7"/>)";
}

// A link to another domain's document. The number is written short here while calls name the
// domain with three digits: 7 is addressed as 007.
std::string Domain(int id)
{
    return R"(<Domain id=")" + std::to_string(id) + R"(" pos="9:9" title="d"/>)";
}

// A port on 127.0.0.1 where nothing listens: a fetch from it fails at once.
int ClosedPort()
{
    // The socket is opened just to be given a port number that is in use by nobody else, and
    // closed again before the number is handed out.
    int32_t port = 0;
    const int fd = ListeningLoopbackSocket(1, &port, SOCK_CLOEXEC);
    ::close(fd);
    return port;
}

// The library, loaded once for the program and registered into each test's registry file.
ComponentLibrary& Library()
{
    // A function-local static lives until the program ends, so the library's code outlasts the
    // controls that the fixtures make and destroy.
    static ComponentLibrary library;
    if (library.Path().empty()) {
        EXPECT_TRUE(library.Load(QEL_KORVANE_LIBRARY)) << library.Error();
    }
    return library;
}

// Gives each test a registry file, a host window, a control made from them and an empty picture
// folder setting of its own. Members are destroyed in reverse order: control_ stands last so that
// it goes while its library, its sink and the host window still exist.
class KorvaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registryFile_ = dir_ / "registry.ini";
        // Registration has to come before the lookup by ProgID below, which reads this same file.
        ASSERT_EQ(Library().Register(registryFile_), S_OK);
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 500}, nullptr, 0));
        ComponentRegistry registry(registryFile_);
        // The ProgID must lead back to the library that was loaded, or the tests would run against
        // another one.
        ASSERT_EQ(registry.LibraryOf(kProgId), Library().Path());
        control_ = CreateRegisteredControl(registry, kProgId, &library_);
        ASSERT_TRUE(control_);
        // The sink is attached before the window is made, so no event of the creation could be
        // missed.
        control_->Advise(&sink_);
        window_ = control_->CreateControlWindow(host_.m_hWnd, RECT{0, 0, 500, 500}, 1017);
        ASSERT_NE(window_, HWND{0});
        imgPath_ = dir_ / "pictures";
        // The path is set before any document is loaded, as that is where pictures are looked for
        // and stored. Putting a property answers an empty Variant.
        ASSERT_EQ(Call(KV_IMGPATH, {Variant::String(imgPath_)}, DISPATCH_PROPERTYPUT), Variant());
    }

    // Checks that the dispatch itself succeeded, with the number in the message, and hands back
    // the method's own answer. The two are separate: a method that answers -101 still gives S_OK
    // here.
    Variant Call(DISPID id, std::vector<Variant> args, uint16_t kind = DISPATCH_METHOD)
    {
        Variant result;
        EXPECT_EQ(control_->Invoke(id, kind, args, &result), S_OK) << "dispatch number " << id;
        return result;
    }
    // Reads 16-bit and 32-bit answers alike; the sign is kept, so a short -101 arrives as -101.
    int32_t Int(DISPID id, std::vector<Variant> args)
    {
        int32_t v = 0;
        Call(id, std::move(args)).ToInt32(&v);
        return v;
    }
    // Picks out one kind of event in order of arrival; the copies stay valid while further calls
    // add to the sink.
    std::vector<Event> Events(DISPID id) const
    {
        std::vector<Event> found;
        for (const Event& e : sink_.events)
            if (e.id == id)
                found.push_back(e);
        return found;
    }
    // Pictures of the host's own document lie in LocalDomain; those of a domain lie in a folder
    // named by the domain's key.
    std::string Local(const std::string& file) const { return imgPath_ + "/LocalDomain/" + file; }

    qel::testing::TempDir dir_;
    std::string registryFile_;
    std::string imgPath_;
    CWnd host_;
    RecordingSink sink_;
    ComponentLibrary library_;
    HWND window_ = 0;
    std::unique_ptr<IControl> control_;
};

TEST_F(KorvaneTest, RegistrationWritesTheControlItsPageAndTheTypeLibrary)
{
    using qel::profile::ReadString;
    EXPECT_EQ(ReadString(registryFile_, kClassId, "ProgId"), "KORVANE.KorvaneCtrl.1");
    EXPECT_EQ(ReadString(registryFile_, kClassId, "Name"), "Korvane Control");
    // The status bits are stored in decimal: 0x20191 is 131473.
    EXPECT_EQ(ReadString(registryFile_, kClassId, "MiscStatus"), std::to_string(0x20191));
    EXPECT_EQ(ReadString(registryFile_, kClassId, "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadString(registryFile_, kClassId, "TypeLib"), kTypeLibId);
    EXPECT_EQ(ReadString(registryFile_, kClassId, "Version"), "1.0");
    EXPECT_EQ(ReadString(registryFile_, kPropPageClassId, "ProgId"), "KORVANE.KorvanePropPage.1");
    EXPECT_EQ(ReadString(registryFile_, kPropPageClassId, "Name"), "Korvane Property Page");
    EXPECT_EQ(ReadString(registryFile_, kTypeLibId, "TypeLibName"), "KorvaneLib");
    EXPECT_EQ(ReadString(registryFile_, kTypeLibId, "Version"), "1.0");
    // A registry file that can't be written: the type library's step answers.
    EXPECT_EQ(Library().Register(dir_ / "missing/registry.ini"), SELFREG_E_TYPELIB);
    // The library stays while a control lives.
    EXPECT_EQ(Library().CanUnloadNow(), S_FALSE);
}

TEST_F(KorvaneTest, TypeInformationNamesEveryMemberAndEvent)
{
    const TypeInfo* info = control_->GetTypeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->library, "KorvaneLib");
    EXPECT_STREQ(info->dispatchInterface, "_DKorvane");
    EXPECT_STREQ(info->eventInterface, "_DKorvaneEvents");
    const std::vector<std::pair<DISPID, const char*>> methods = {
        {1, "LoadXMLFile"},          {2, "HidePanel"},          {3, "LocateToMap"},
        {4, "FlashInMap"},           {5, "StopFlashInMap"},     {6, "LocateSubMap"},
        {7, "EnableCameraNode"},     {8, "EnableEmapNode"},     {9, "EnableAlarmDevNode"},
        {11, "FitToClient"},         {12, "ClearMapCtrl"},      {13, "ClearNodeRight"},
        {14, "SetNodeInfo"},         {15, "RefreshCurrentMap"}, {16, "LoadDomainXML"},
        {17, "InputDomainNameInfo"}, {18, "EnableIconZoom"},    {19, "GetCameraCountInEmap"},
        {20, "GetCameraListInEmap"}, {21, "SetOcxAttribute"},   {22, "SetDownLoadPicServerIP"},
    };
    // The rows are counted as well as looked up by name: the lookup finds missing or renumbered
    // methods, the count finds additional ones. Number 10 is absent from the list because it is
    // the ImgPath property, which leaves 21 methods for the numbers 1 to 22.
    size_t methodRows = 0;
    for (const DispatchRows::Row& row : info->members->Rows()) {
        ASSERT_NE(row.name, nullptr);
        ASSERT_NE(row.help, nullptr) << row.name;
        methodRows += row.kind == DISPATCH_METHOD ? 1 : 0;
    }
    EXPECT_EQ(methodRows, methods.size());
    for (const auto& [id, name] : methods) {
        const DispatchRows::Row* row = info->members->FindByName(name, DISPATCH_METHOD);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->id, id) << name;
    }
    // A property is two rows with one number, told apart by the kind of call.
    const DispatchRows::Row* get = info->members->FindByName("ImgPath", DISPATCH_PROPERTYGET);
    const DispatchRows::Row* put = info->members->FindByName("ImgPath", DISPATCH_PROPERTYPUT);
    ASSERT_TRUE(get && put);
    EXPECT_EQ(get->id, 10);
    EXPECT_EQ(put->id, 10);
    // Short methods answer 16-bit values; the record and the buffer travel pointer-wide.
    EXPECT_EQ(info->members->FindByName("EnableCameraNode", DISPATCH_METHOD)->result, VarType::kInt16);
    EXPECT_EQ(info->members->FindByName("LoadXMLFile", DISPATCH_METHOD)->result, VarType::kInt32);
    EXPECT_EQ(info->members->FindByName("SetNodeInfo", DISPATCH_METHOD)->args[1], ArgType::kPointer);
    EXPECT_EQ(info->members->FindByName("GetCameraListInEmap", DISPATCH_METHOD)->args[1], ArgType::kPointer);
    // The position gives the number: event id n stands at index n - 1.
    const char* events[] = {"onCameraSelected", "onMapChanged",       "onCameraDoubleClicked",   "onImageNotFound",
                            "onSubMapSelected", "onSystemBtnClicked", "onLBtnDownOnSystemPanel", "onDomainXmlNotFound",
                            "onRBtnDownOnCtrl", "OnTrackFrame"};
    ASSERT_EQ(info->events.size(), 10u);
    for (int id = 1; id <= 10; ++id) {
        ASSERT_NE(info->FindEvent(id), nullptr);
        EXPECT_STREQ(info->FindEvent(id)->name, events[id - 1]);
    }
}

TEST_F(KorvaneTest, ResultCodesBeforeAnyMap)
{
    // The record is passed as an address in a Variant, so it has to live as long as the cases that
    // use it.
    NodeInfo info;
    const Variant record = Variant::Pointer(reinterpret_cast<uintptr_t>(&info));
    const Variant none = Variant::Pointer(0);
    struct Case {
        const char* what;
        DISPID id;
        std::vector<Variant> args;
        Variant expected;
    };
    auto S = [](int v) { return Variant::Int16(static_cast<int16_t>(v)); };
    auto L = [](int v) { return Variant::Int32(v); };
    auto T = [](const char* s) { return Variant::String(s); };
    auto I = [](int v) { return Variant::Int32(v); };
    // The cases run in this order on one control and some build on those before: map 3 must be in
    // the set for the second add to give -104 and for removing 4 to give -103, and the set must be
    // empty again for the last removal to give -102. The three domain loads show the order of the
    // checks: file, then key, then document.
    const std::vector<Case> cases = {
        {"load without a path", KV_LOADXMLFILE, {T("")}, L(-101)},
        {"load of a missing file", KV_LOADXMLFILE, {T("/nonexistent/map.xml")}, L(-102)},
        {"load of a folder", KV_LOADXMLFILE, {T(dir_.path().c_str())}, L(-102)},
        {"enable a camera without id", KV_ENABLECAMERANODE, {T(""), I(1), I(0)}, S(-101)},
        {"enable an alarm device without id", KV_ENABLEALARMDEVNODE, {T(""), I(1), I(0)}, S(-101)},
        {"information for a node never enabled", KV_SETNODEINFO, {T("1001"), record}, S(-1)},
        {"information without a record", KV_SETNODEINFO, {T("1001"), none}, S(-101)},
        {"add map 3", KV_ENABLEEMAPNODE, {I(3), I(1), I(0)}, S(0)},
        {"add map 3 again", KV_ENABLEEMAPNODE, {I(3), I(1), I(0)}, S(-104)},
        {"remove map 4", KV_ENABLEEMAPNODE, {I(4), I(0), I(0)}, S(-103)},
        {"remove map 3", KV_ENABLEEMAPNODE, {I(3), I(0), I(0)}, S(0)},
        {"remove map 3 again", KV_ENABLEEMAPNODE, {I(3), I(0), I(0)}, S(-102)},
        {"command 7", KV_ENABLEEMAPNODE, {I(3), I(7), I(0)}, S(-109)},
        {"empty the set", KV_ENABLEEMAPNODE, {I(0), I(-1), I(0)}, S(0)},
        {"flash a sub-map", KV_FLASHINMAP, {I(4), T("1")}, L(-1)},
        {"flash a door", KV_FLASHINMAP, {I(13), T("1")}, L(-1)},
        {"flash type 16", KV_FLASHINMAP, {I(16), T("1")}, L(-1)},
        {"flash a camera never enabled", KV_FLASHINMAP, {I(1), T("1001")}, L(-1)},
        {"stop every node", KV_STOPFLASHINMAP, {T("")}, L(0)},
        {"stop a node not blinking", KV_STOPFLASHINMAP, {T("1001")}, L(-1)},
        {"locate a sub-map without a document", KV_LOCATESUBMAP, {I(2), I(0)}, S(-102)},
        {"locate without a document", KV_LOCATETOMAP, {I(1), T("1001")}, L(0)},
        {"count of map -1", KV_GETCAMERACOUNTINEMAP, {I(-1), I(0)}, L(-1)},
        {"count without a map", KV_GETCAMERACOUNTINEMAP, {I(1), I(0)}, L(-1)},
        {"domain name without coding", KV_INPUTDOMAINNAMEINFO, {T(""), T("x"), I(0)}, L(-1)},
        {"domain without a file", KV_LOADDOMAINXML, {T(""), T("007")}, L(-1)},
        {"domain without a key", KV_LOADDOMAINXML, {T("d.xml"), T("")}, L(-2)},
        {"domain without a document", KV_LOADDOMAINXML, {T("d.xml"), T("007")}, L(-3)},
        {"list without a map", KV_GETCAMERALISTINEMAP, {I(1), record, I(4)}, L(-1)},
        {"domain name", KV_INPUTDOMAINNAMEINFO, {T("005"), T("North"), I(0)}, L(0)},
        {"icon zoom", KV_ENABLEICONZOOM, {I(1)}, L(0)},
        {"picture server", KV_SETDOWNLOADPICSERVERIP, {T("127.0.0.1:1")}, L(0)},
        {"refresh without a map", KV_REFRESHCURRENTMAP, {}, S(0)},
        {"clear node rights", KV_CLEARNODERIGHT, {}, S(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.id, c.args), c.expected) << c.what;

    // -101 as a short: 0xFF9B when read unsigned.
    int32_t v = 0;
    ASSERT_TRUE(Call(KV_ENABLECAMERANODE, {T(""), I(1), I(0)}).ToInt32(&v));
    // 65536 - 101 is 65435, which is 0xFF9B.
    EXPECT_EQ(static_cast<uint16_t>(v), 0xFF9B);
    // A short argument out of 16-bit range is refused by the table.
    Variant result;
    // 70000 is above 32767, so the call fails in the dispatch and the e-map set is not touched.
    EXPECT_EQ(control_->Invoke(KV_ENABLEEMAPNODE, DISPATCH_METHOD, {I(70000), I(1), I(0)}, &result),
              DISP_E_TYPEMISMATCH);
    // None of these calls, refused or accepted, fires an event.
    EXPECT_TRUE(sink_.events.empty());
}

TEST_F(KorvaneTest, ImgPathEndsWithASeparator)
{
    // A separator is added when the path has none and not doubled when it has one.
    EXPECT_EQ(Call(KV_IMGPATH, {Variant::String("maps/m")}, DISPATCH_PROPERTYPUT), Variant());
    EXPECT_EQ(Call(KV_IMGPATH, {}, DISPATCH_PROPERTYGET), Variant::String("maps/m/"));
    Call(KV_IMGPATH, {Variant::String("maps/m/")}, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(Call(KV_IMGPATH, {}, DISPATCH_PROPERTYGET), Variant::String("maps/m/"));
}

TEST_F(KorvaneTest, LoadedMapFiresItsPathAndNamesNodesByKey)
{
    const std::string doc = dir_ / "site.xml";
    // Map 2 lies inside map 1. Camera 1002 is not enabled, to tell enabled cameras from the rest.
    // Nothing listens at the picture address, so the pictures can only come from the files written
    // below.
    WriteFile(doc, Document("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/maps/",
                            Image(1, "Campus", "campus.png") + Image(2, "Floor 2", "floor2.png"),
                            R"(<Map id="1" linkPos="0:0">)" + Camera("1001") + Camera("1002") + Door("7") +
                                R"(<Map id="2" linkPos="30:40">)" + Door("8") + Camera("2001") + "</Map></Map>"));
    WritePicture(Local("campus.png"), 2000, 1000);
    WritePicture(Local("floor2.png"), 400, 300);

    // Enabled before the document is loaded and without a refresh: the table is read when the
    // map's node lists are filled.
    EXPECT_EQ(Int(KV_ENABLECAMERANODE, {Variant::String("1001"), Variant::Int32(1), Variant::Int32(0)}), 0);
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    std::vector<Event> changed = Events(KVE_ONMAPCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    // The event carries the map's id and the path of names that leads to it.
    EXPECT_EQ(changed[0].args[0], Variant::Int32(1));
    EXPECT_EQ(changed[0].args[1], Variant::String("Campus"));

    // The control's window is a child in the host's window tree and paints there: 2000 x 1000 in
    // 500 x 500 at the fit factor 0.25 gives the picture from y 125 to 375 between grey bands.
    CWnd* wnd = CWnd::FromHandle(window_);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->GetParent(), &host_);
    // Grabbing the widget makes it paint itself. The mask in the checks removes the alpha byte,
    // which leaves the colour.
    const QImage shot = wnd->GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixel(10, 60) & 0xFFFFFF, 0x999999u);
    EXPECT_EQ(shot.pixel(10, 200) & 0xFFFFFF, 0x336699u);
    // Rows 124 and 125 are the last grey row and the first row of the picture: 1000 x 0.25 is 250
    // rows, and (500 - 250) / 2 leaves 125 above.
    EXPECT_EQ(shot.pixel(10, 124) & 0xFFFFFF, 0x999999u);
    EXPECT_EQ(shot.pixel(10, 125) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(shot.pixel(10, 380) & 0xFFFFFF, 0x999999u);

    // One enabled camera of two and a door: the count has the camera, the list the door too.
    EXPECT_EQ(Int(KV_GETCAMERACOUNTINEMAP, {Variant::Int32(1), Variant::Int32(0)}), 1);
    char buffer[64] = "";
    EXPECT_EQ(Int(KV_GETCAMERALISTINEMAP, {Variant::Int32(1), Variant::Pointer(reinterpret_cast<uintptr_t>(buffer)),
                                           Variant::Int32(sizeof buffer)}),
              0);
    // Each key is followed by a #. The doors need no enabling to be listed, while camera 1002 is
    // left out.
    EXPECT_STREQ(buffer, "1001#7#");
    // A buffer too small: nothing is written past its size.
    char small[8] = "";
    // The full list, 1001#7#, takes 8 bytes with its terminator. The call is told 7, so the door's
    // entry is left out whole instead of being cut, and the x in the eighth byte shows whether
    // anything was written beyond the size.
    small[7] = 'x';
    Call(KV_GETCAMERALISTINEMAP,
         {Variant::Int32(1), Variant::Pointer(reinterpret_cast<uintptr_t>(small)), Variant::Int32(7)});
    EXPECT_STREQ(small, "1001#");
    EXPECT_EQ(small[7], 'x');

    // Node information replaces an enabled camera's; a null record is refused.
    NodeInfo info{"Gate", 2, 0, "extra"};
    EXPECT_EQ(Call(KV_SETNODEINFO, {Variant::String("1001"), Variant::Pointer(reinterpret_cast<uintptr_t>(&info))}),
              Variant::Int16(0));

    // Locating a door on the sub-map shows that map and selects the door once.
    EXPECT_EQ(Int(KV_LOCATETOMAP, {Variant::Int32(13), Variant::String("8")}), 0);
    changed = Events(KVE_ONMAPCHANGED);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].args[0], Variant::Int32(2));
    // The path starts at the shown map and goes outwards to the top one.
    EXPECT_EQ(changed[1].args[1], Variant::String("Floor 2<-Campus"));
    // The door is selected already, so locating it again answers -103 and changes no map.
    EXPECT_EQ(Int(KV_LOCATETOMAP, {Variant::Int32(13), Variant::String("8")}), -103);
    // Camera 2001 is on the shown map but was not enabled. Type 1 refuses it with -1; type 2 with
    // the same id answers 0.
    EXPECT_EQ(Int(KV_LOCATETOMAP, {Variant::Int32(1), Variant::String("2001")}), -1);
    EXPECT_EQ(Int(KV_LOCATETOMAP, {Variant::Int32(2), Variant::String("2001")}), 0);

    // Flashing: an enabled camera blinks; marked (state 2) refuses.
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("1001")}), 0);
    // Flashing a key that already blinks replaces its entry. One stop therefore ends it, and the
    // second stop answers -1.
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("1001")}), 0);
    EXPECT_EQ(Int(KV_STOPFLASHINMAP, {Variant::String("1001")}), 0);
    EXPECT_EQ(Int(KV_STOPFLASHINMAP, {Variant::String("1001")}), -1);
    // The third field is the node's state: 2 marks the camera, and a marked one is refused with
    // -3.
    NodeInfo marked{"Gate", 0, 2, ""};
    Call(KV_SETNODEINFO, {Variant::String("1001"), Variant::Pointer(reinterpret_cast<uintptr_t>(&marked))});
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("1001")}), -3);
    // The codes tell how far the search came: -1 for a key that was not enabled, then -102 for an
    // enabled key whose node is not in the document. With a domain in the key it is again -1
    // before enabling, but -2 after it, as no document of domain 005 is loaded.
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("9999")}), -1);
    Call(KV_ENABLECAMERANODE, {Variant::String("9999"), Variant::Int32(1), Variant::Int32(0)});
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("9999")}), -102);
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("9999@005")}), -1);
    Call(KV_ENABLECAMERANODE, {Variant::String("9999@005"), Variant::Int32(1), Variant::Int32(0)});
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("9999@005")}), -2);

    // A sub-map made current by id: no event.
    const size_t before = sink_.events.size();
    EXPECT_EQ(Call(KV_LOCATESUBMAP, {Variant::Int32(2), Variant::Int32(0)}), Variant::Int16(0));
    EXPECT_EQ(sink_.events.size(), before);
}

TEST_F(KorvaneTest, KeysOfNodesInDomainsCarryTheDomainNumbers)
{
    // Three documents in a chain: the own one links to domain 7, whose document links to domain
    // 12. Each has a camera 1001, so only the domain numbers in the keys tell the three apart.
    const std::string own = dir_ / "own.xml";
    const std::string domain7 = dir_ / "d7.xml";
    const std::string domain12 = dir_ / "d12.xml";
    const std::string root = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    WriteFile(own, Document(root, Image(1, "Campus", "c.png"),
                            R"(<Map id="1" linkPos="0:0">)" + Camera("1001") + Domain(7) + "</Map>"));
    WriteFile(domain7,
              Document(root, Image(70, "North", "n.png"),
                       R"(<Map id="70" linkPos="0:0">)" + Camera("1001") + AlarmDev("12A3") + Domain(12) + "</Map>"));
    WriteFile(domain12, Document(root, Image(120, "Annex", "a.png"),
                                 R"(<Map id="120" linkPos="0:0">)" + Camera("1001") + "</Map>"));
    WritePicture(Local("c.png"), 100, 100);
    // The picture folder is named by the full domain key, so domain 12 reached through domain 7
    // has a folder apart from a domain 12 reached another way.
    WritePicture(imgPath_ + "/007/n.png", 100, 100);
    WritePicture(imgPath_ + "/012@007/a.png", 100, 100);

    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(own)}), 0);
    // This file was not written, and the next case names a folder; both count as unreadable and
    // give -4.
    EXPECT_EQ(Int(KV_LOADDOMAINXML, {Variant::String(dir_ / "broken.xml"), Variant::String("007")}), -4);
    EXPECT_EQ(Int(KV_LOADDOMAINXML, {Variant::String(dir_.path()), Variant::String("007")}), -4);
    // The file is readable, but the shown document has no link to domain 8, so there is no place
    // to attach it: -3.
    EXPECT_EQ(Int(KV_LOADDOMAINXML, {Variant::String(domain7), Variant::String("008")}), -3);
    ASSERT_EQ(Int(KV_LOADDOMAINXML, {Variant::String(domain7), Variant::String("007")}), 0);
    // The path runs across documents: the domain's top map, then the map that holds the link to
    // it.
    EXPECT_EQ(Events(KVE_ONMAPCHANGED).back().args[1], Variant::String("North<-Campus"));
    for (const char* key : {"1001@007"})
        Call(KV_ENABLECAMERANODE, {Variant::String(key), Variant::Int32(1), Variant::Int32(1)});
    // In an alarm device's key the domain goes after the leading digits, not at the end: device
    // 12A3 of domain 007 is 12@007A3. The last argument asks for a refresh, so the map already
    // shown picks the device up.
    Call(KV_ENABLEALARMDEVNODE, {Variant::String("12@007A3"), Variant::Int32(1), Variant::Int32(1)});
    char list[128] = "";
    Call(KV_GETCAMERALISTINEMAP,
         {Variant::Int32(70), Variant::Pointer(reinterpret_cast<uintptr_t>(list)), Variant::Int32(sizeof list)});
    EXPECT_STREQ(list, "1001@007#12@007A3#");
    // The camera and the alarm device both count, unlike the door in the test above.
    EXPECT_EQ(Int(KV_GETCAMERACOUNTINEMAP, {Variant::Int32(70), Variant::Int32(0)}), 2);
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("1001@007")}), 0);
    // Type 5 with the alarm device's key finds it, as type 1 does the camera's.
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(5), Variant::String("12@007A3")}), 0);

    // The innermost domain comes first, in the load call as in the keys: camera 1001 of domain 12
    // within domain 7 is 1001@012@007.
    ASSERT_EQ(Int(KV_LOADDOMAINXML, {Variant::String(domain12), Variant::String("012@007")}), 0);
    EXPECT_EQ(Events(KVE_ONMAPCHANGED).back().args[1], Variant::String("Annex<-North<-Campus"));
    Call(KV_ENABLECAMERANODE, {Variant::String("1001@012@007"), Variant::Int32(1), Variant::Int32(1)});
    char inner[64] = "";
    Call(KV_GETCAMERALISTINEMAP,
         {Variant::Int32(120), Variant::Pointer(reinterpret_cast<uintptr_t>(inner)), Variant::Int32(sizeof inner)});
    EXPECT_STREQ(inner, "1001@012@007#");
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("1001@012@007")}), 0);
}

TEST_F(KorvaneTest, MissingPicturesAreFetchedOnceAndFailuresShowThePlaceholderWithoutAnEvent)
{
    // A picture server for one connection: the first load fetches, the second finds the file.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(0x00FF00);
    const std::string png = dir_ / "served.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(png), "PNG"));
    // The body is read back from the file, so the server sends the exact bytes of a valid PNG.
    std::ifstream in(png, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t port = 0;
    const int listener = ListeningLoopbackSocket(4, &port, SOCK_CLOEXEC);
    // The request text is written by the server's thread and read by the test only after the join,
    // so it needs no lock of its own.
    std::atomic<int> served{0};
    std::string request;
    // Accepts one connection and ends. The control blocks the test's thread while it downloads, so
    // the server has to run on a thread beside it.
    std::thread server([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        char buffer[4096];
        // A request may arrive in pieces; the empty line ends its header. A closed or failed
        // connection ends the loop too.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ++served;
        ::close(fd);
    });
    // The document names a host other than the loopback one but the server's port, so the fetch
    // reaches the server only if the host is replaced and the port kept.
    const std::string doc = dir_ / "site.xml";
    WriteFile(doc, Document("http://10.9.8.7:" + std::to_string(port) + "/emap/", Image(1, "Campus", "campus.png"),
                            R"(<Map id="1" linkPos="0:0">)" + Door("7") + "</Map>"));
    // The picture server's address replaces the document's host, keeping port and path.
    Call(KV_SETDOWNLOADPICSERVERIP, {Variant::String("127.0.0.1")});
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    server.join();
    ::close(listener);
    EXPECT_EQ(served.load(), 1);
    // rfind with position 0 tests whether the request starts with this text.
    EXPECT_EQ(request.rfind("GET http://127.0.0.1:" + std::to_string(port) + "/emap/campus.png", 0), 0u) << request;
    EXPECT_TRUE(std::filesystem::exists(Local("campus.png")));
    ASSERT_EQ(Events(KVE_ONMAPCHANGED).size(), 1u);
    // The file is there now: no connection is made (nothing listens any more).
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    EXPECT_EQ(Events(KVE_ONMAPCHANGED).size(), 2u);

    // Unreadable picture: placeholder (state 2); missing and not fetchable: placeholder (state 3);
    // both load, neither fires.
    WriteFile(Local("broken.png"), "not a picture");
    const std::string broken = dir_ / "broken.xml";
    // Map 1 has a file that is no picture. Map 2 has no file, and nothing listens where it could
    // be fetched from.
    WriteFile(broken, Document("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                               Image(1, "Campus", "broken.png") + Image(2, "Gone", "gone.png"),
                               R"(<Map id="1" linkPos="0:0">)" + Door("7") + R"(<Map id="2" linkPos="1:1">)" +
                                   Door("8") + "</Map></Map>"));
    Call(KV_SETDOWNLOADPICSERVERIP, {Variant::String("")});
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(broken)}), 0);
    EXPECT_EQ(Int(KV_LOCATETOMAP, {Variant::Int32(13), Variant::String("8")}), 0);
    // The failed fetch must leave no file behind, or the next load would take it for the picture.
    EXPECT_FALSE(std::filesystem::exists(Local("gone.png")));
    // Still the two events of the good picture: neither the load nor the change to map 2 added
    // one.
    EXPECT_EQ(Events(KVE_ONMAPCHANGED).size(), 2u);
    // The placeholder's nodes are there: the door on the shown map is listed.
    char list[32] = "";
    Call(KV_GETCAMERALISTINEMAP,
         {Variant::Int32(2), Variant::Pointer(reinterpret_cast<uintptr_t>(list)), Variant::Int32(sizeof list)});
    EXPECT_STREQ(list, "8#");
    // A document whose top map has no picture entry loads nothing.
    const std::string noImage = dir_ / "noimage.xml";
    // The picture entry has id 5 and the map id 1, so the two do not match. The answer is -102,
    // the same as for a missing file.
    WriteFile(noImage, Document("http://127.0.0.1:1/", Image(5, "Other", "o.png"), R"(<Map id="1" linkPos="0:0"/>)"));
    EXPECT_EQ(Int(KV_LOADXMLFILE, {Variant::String(noImage)}), -102);
}

// How many pixels of the control show the placeholder's ground, and how many the served picture's
// colour.
std::pair<int, int> PlaceholderAndPicturePixels(CWnd* control)
{
    const QImage shot = control->GetWidget()->grab().toImage();
    // first counts the placeholder's ground, second the picture's colour.
    std::pair<int, int> counts{0, 0};
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb colour = shot.pixel(x, y) & 0xFFFFFF;
            counts.first += colour == 0xE0E0E0 ? 1 : 0;
            counts.second += colour == 0x336699 ? 1 : 0;
        }
    return counts;
}

// A real HTTP server answers for the picture with whatever a server outside the system may send:
// only a picture the map can show is kept in the picture folder and shown; for the rest the map
// shows the placeholder, fires no onMapChanged, and the folder keeps no file of the download.
TEST_F(KorvaneTest, OnlyAPictureTheMapCanShowIsKeptFromADownload)
{
    TestPictureServer server;
    // Without a port every case would fail to download and look like a refused picture.
    ASSERT_NE(server.port(), 0);
    // shown tells whether the picture is to be kept on disk, drawn and reported by an event; for
    // the others all three must fail to happen.
    const struct {
        const char* name;
        bool shown;
    } cases[] = {
        {"good.png", true},     // 64 x 48
        {"page.png", false},    // an HTML page
        {"cut.png", false},     // the length header cuts the picture short
        {"drop.png", false},    // closed before the announced length
        {"claims.png", false},  // a header claiming 100000 x 100000 pixels
        {"bomb.png", false},    // 8192 x 8192 pixels from 8 KB
        {"big.png", false},     // 8000 x 8000 pixels
        {"huge.jpg", false},    // 4 GiB announced
    };
    for (const auto& c : cases) {
        // The sink keeps the events of the earlier cases, so each case compares with the count
        // before its own load.
        const size_t changes = Events(KVE_ONMAPCHANGED).size();
        const std::string doc = dir_ / "site.xml";
        WriteFile(doc, Document(server.url(""), Image(1, "Campus", c.name),
                                R"(<Map id="1" linkPos="0:0">)" + Door("7") + "</Map>"));
        ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0) << c.name;
        EXPECT_EQ(Events(KVE_ONMAPCHANGED).size(), changes + (c.shown ? 1 : 0)) << c.name;
        // Lists the whole folder rather than looking for the one name, so a partial or temporary
        // file would be seen as well. The iterator throws when the folder does not exist, so it
        // must be there by the first case.
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(imgPath_ + "/LocalDomain"))
            kept.push_back(entry.path().filename().string());
        EXPECT_EQ(kept, c.shown ? std::vector<std::string>{c.name} : std::vector<std::string>{}) << c.name;
        // The limits are half the areas, to leave room for icons and the panel drawn on top: 64 x
        // 48 / 2 is 1536 pixels of the picture, 500 x 500 / 2 is 125000 of the placeholder.
        const auto [placeholder, picture] = PlaceholderAndPicturePixels(CWnd::FromHandle(window_));
        if (c.shown) {
            // The door's icon covers a corner of it.
            EXPECT_GT(picture, 64 * 48 / 2) << c.name;
            EXPECT_EQ(placeholder, 0) << c.name;
        } else {
            EXPECT_EQ(picture, 0) << c.name;
            EXPECT_GT(placeholder, 500 * 500 / 2) << c.name;
        }
        // The door is listed whether the picture or the placeholder is shown: the nodes come from
        // the document, not from the picture.
        char list[32] = "";
        Call(KV_GETCAMERALISTINEMAP,
             {Variant::Int32(1), Variant::Pointer(reinterpret_cast<uintptr_t>(list)), Variant::Int32(sizeof list)});
        EXPECT_STREQ(list, "7#") << c.name;
        // Removed so that the next case starts with an empty folder; where nothing was kept,
        // remove does nothing.
        std::filesystem::remove(Local(c.name));
    }
}

TEST_F(KorvaneTest, ClearMapCtrlDeletesOnlyThePictureFolderTheHostSet)
{
    const std::string doc = dir_ / "site.xml";
    WriteFile(doc, Document("http://127.0.0.1:1/", Image(1, "Campus", "campus.png"), R"(<Map id="1" linkPos="0:0"/>)"));
    WritePicture(Local("campus.png"), 50, 50);
    // Lies beside the picture folder, in its parent, to show that the deletion stays inside the
    // folder that was set.
    WriteFile(dir_ / "keep.txt", "keep");
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    EXPECT_EQ(Call(KV_CLEARMAPCTRL, {}), Variant::Int16(0));
    EXPECT_FALSE(std::filesystem::exists(imgPath_));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "keep.txt"));
    // After the clearing there is no map any more, so the count answers -1 as it does before the
    // first load.
    EXPECT_EQ(Int(KV_GETCAMERACOUNTINEMAP, {Variant::Int32(1), Variant::Int32(0)}), -1);
    // An empty ImgPath is no picture folder: nothing is deleted.
    Call(KV_IMGPATH, {Variant::String("")}, DISPATCH_PROPERTYPUT);
    // The added separator turns the empty path into the root folder, which is why the clearing
    // below has to recognise it and delete nothing.
    EXPECT_EQ(Call(KV_IMGPATH, {}, DISPATCH_PROPERTYGET), Variant::String("/"));
    EXPECT_EQ(Call(KV_CLEARMAPCTRL, {}), Variant::Int16(0));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "keep.txt"));
}

TEST_F(KorvaneTest, AnEventHandlerMayCallBackIntoTheControl)
{
    const std::string doc = dir_ / "site.xml";
    WriteFile(doc, Document("http://127.0.0.1:1/", Image(1, "Campus", "campus.png"),
                            R"(<Map id="1" linkPos="0:0">)" + Camera("1001") + "</Map>"));
    WritePicture(Local("campus.png"), 50, 50);
    Call(KV_ENABLECAMERANODE, {Variant::String("1001"), Variant::Int32(1), Variant::Int32(0)});
    // -7 stands for a handler that has not run; none of the calls inside answers it.
    int32_t countInside = -7;
    int16_t refreshInside = -7;
    sink_.onEvent = [&](DISPID id) {
        // The body runs for the first map change only. Once countInside is set, further events
        // pass through, which keeps the handler from running inside itself.
        if (id != KVE_ONMAPCHANGED || countInside != -7)
            return;
        Variant r;
        control_->Invoke(KV_GETCAMERACOUNTINEMAP, DISPATCH_METHOD, {Variant::Int32(1), Variant::Int32(0)}, &r);
        r.ToInt32(&countInside);
        // Rebuilds the node lists from inside the event: the same thread takes their locks again.
        control_->Invoke(KV_ENABLECAMERANODE, DISPATCH_METHOD,
                         {Variant::String("1002"), Variant::Int32(1), Variant::Int32(1)}, &r);
        int32_t v = 0;
        r.ToInt32(&v);
        refreshInside = static_cast<int16_t>(v);
        control_->Invoke(KV_FLASHINMAP, DISPATCH_METHOD, {Variant::Int32(1), Variant::String("1001")}, &r);
    };
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    // The camera is counted from inside the event, so the node lists are filled before
    // onMapChanged is fired.
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(refreshInside, 0);
    // The answer is 0 and not -1, so the flash started inside the handler did enter the blink set.
    EXPECT_EQ(Int(KV_STOPFLASHINMAP, {Variant::String("1001")}), 0);
}

// The width of the drawn picture (colour 0x336699) along row y of the control.
int PictureWidthAt(CWnd* control, int y)
{
    const QImage shot = control->GetWidget()->grab().toImage();
    // Counts matching pixels instead of measuring from edge to edge, so anything drawn over the
    // row lowers the result; the checks allow 2 pixels of difference.
    int width = 0;
    for (int x = 0; x < shot.width(); ++x)
        width += (shot.pixel(x, y) & 0xFFFFFF) == 0x336699 ? 1 : 0;
    return width;
}

TEST_F(KorvaneTest, TheSliderAndItsStepButtonsZoomThePictureAndThePanelFollowsAResize)
{
    WritePicture(Local("hall.png"), 200, 100);
    const std::string doc = dir_ / "hall.xml";
    WriteFile(doc, Document("http://127.0.0.1:1/", Image(1, "Hall", "hall.png"), R"(<Map id="1" linkPos="0:0"/>)"));
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    CWnd* control = CWnd::FromHandle(window_);
    ASSERT_NE(control, nullptr);
    CWnd* slider = control->GetDlgItem(205);
    ASSERT_NE(slider, nullptr);
    // 200 x 100 in 500 x 500 fits at 1.0; each slider step below 10 adds 0.1.
    EXPECT_NEAR(PictureWidthAt(control, 250), 200, 2);
    // The zoom may take effect only after messages have been processed, so this pumps them until
    // the width fits or 5 seconds have passed. It returns the width measured last, which a failing
    // check then prints.
    auto waitForWidth = [&](int width) {
        QElapsedTimer timer;
        timer.start();
        while (std::abs(PictureWidthAt(control, 250) - width) > 2 && timer.elapsed() < 5000)
            qel::ui::ProcessPendingMessages(5);
        return PictureWidthAt(control, 250);
    };
    // The thumb (centre at row 102 for position 10) dragged to row 54: position 5, 1.5 when let go.
    slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 102));
    // 48 rows of movement make 5 positions. At position 5 the factor is 1.0 + 5 x 0.1 = 1.5, and
    // 200 x 1.5 gives 300 pixels.
    slider->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 54));
    slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(7, 54));
    EXPECT_NEAR(waitForWidth(300), 300, 2);
    // The step button above the slider enlarges, the one below shrinks.
    QTest::mouseClick(control->GetDlgItem(215)->GetWidget(), Qt::LeftButton);
    // Position 4: 200 x 1.6 is 320.
    EXPECT_NEAR(waitForWidth(320), 320, 2);
    QTest::mouseClick(control->GetDlgItem(216)->GetWidget(), Qt::LeftButton);
    QTest::mouseClick(control->GetDlgItem(216)->GetWidget(), Qt::LeftButton);
    // Two steps back lead to position 6: 200 x 1.4 is 280.
    EXPECT_NEAR(waitForWidth(280), 280, 2);
    // Fitting puts the slider back and the picture at its fitted size.
    Call(KV_FITTOCLIENT, {});
    control->Invalidate();
    EXPECT_NEAR(waitForWidth(200), 200, 2);

    // A resize moves the panel: the slider to (R-40, T+80), the history buttons to the bottom.
    control->MoveWindow(0, 0, 400, 300);
    RECT at{};
    QElapsedTimer timer;
    timer.start();
    // The layout follows once the resize has been processed, so the slider's place is polled.
    // GetWindowRect answers in screen coordinates, which are turned into the control's before they
    // are compared.
    do {
        qel::ui::ProcessPendingMessages(5);
        slider->GetWindowRect(&at);
        control->ScreenToClient(&at);
    } while (at.left != 360 && timer.elapsed() < 5000);
    // 400 - 40 is 360 across, and the top edge 0 + 80 gives 80 down.
    EXPECT_EQ(at.left, 360);
    EXPECT_EQ(at.top, 80);
    control->GetDlgItem(209)->GetWindowRect(&at);
    control->ScreenToClient(&at);
    EXPECT_EQ(at.left, 57);
    EXPECT_EQ(at.top, 280);
}

TEST_F(KorvaneTest, TheButtonTipsFollowTheLanguageOfTheAttributes)
{
    const char* before = std::getenv("QEL_HOME");
    // Copied because the text that getenv returns may change with the next setenv; afterwards
    // before is only compared with null. The variable belongs to the whole process, so it is put
    // back at the end for the other tests.
    const std::string saved = before != nullptr ? before : "";
    setenv("QEL_HOME", dir_.path().c_str(), 1);
    // GetUIText looks for its texts in the ocx folder of the program folder, which QEL_HOME now
    // places in the test's own folder. Both files hold the same key with different words, so the
    // tip shows which one was read.
    WriteFile(dir_ / "ocx/English.ini", "[Info]\nThe former map=Back\n");
    WriteFile(dir_ / "ocx/Chinese.ini", "[Info]\nThe former map=Hou\n");
    CWnd* control = CWnd::FromHandle(window_);
    auto tip = [&](int id) { return control->GetDlgItem(id)->GetWidget()->toolTip().toStdString(); };
    // The tips are made by SetOcxAttribute, so before the first call there are none.
    EXPECT_EQ(tip(208), "");
    EXPECT_EQ(Int(KV_SETOCXATTRIBUTE, {Variant::Int32(0), Variant::Int32(1), Variant::UInt32(0x00CA9050)}), 0);
    EXPECT_EQ(tip(208), "Back");
    // The file has no entry for this text, so the key itself becomes the tip.
    EXPECT_EQ(tip(205), "Drag to zoom");
    EXPECT_EQ(Int(KV_SETOCXATTRIBUTE, {Variant::Int32(1), Variant::Int32(0), Variant::UInt32(0x00CA9050)}), 0);
    // Language 0 selects the other file, and the existing tips are replaced.
    EXPECT_EQ(tip(208), "Hou");
    if (before != nullptr)
        setenv("QEL_HOME", saved.c_str(), 1);
    else
        unsetenv("QEL_HOME");
}

// The drawing script's body colours of the pictures a test looks for (MapResource::rgb).
constexpr unsigned kCameraRightBody = 0x963CBE;
constexpr unsigned kCameraUpBody = 0x3CAA50;
constexpr unsigned kDoorBody = 0x966028;
constexpr unsigned kAlarmMarkBody = 0xE61E1E;
constexpr unsigned kBlinkMarkBody = 0xFAAA00;

// The smallest rectangle of the shot's pixels of a colour inside area; empty when none.
QRect Extent(const QImage& shot, unsigned rgb, const QRect& area)
{
    // Starts as a null rectangle; joining the first pixel gives just that pixel, and each further
    // one widens it. The area must lie inside the shot.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == rgb)
                found |= QRect(x, y, 1, 1);
    return found;
}

// Whether anything but the picture's colour lies in area.
bool Drawn(const QImage& shot, const QRect& area)
{
    // bottom and right are the last row and column inside a QRect, so the loops include them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != 0x336699u)
                return true;
    return false;
}

TEST_F(KorvaneTest, NodesArePaintedWithTheirIconsMarksAndLabelsAndBlinkWithTheTimer)
{
    const std::string doc = dir_ / "site.xml";
    // Five nodes placed to be looked at one by one: two cameras with long names, one with a
    // direction that has no icon, one that is marked, and a door.
    WriteFile(doc, Document("http://127.0.0.1:1/", Image(1, "Campus", "campus.png"),
                            R"(<Map id="1" linkPos="0:0">)" + Camera("1001", "300:440") +
                                R"(<Camera id="1002" type="1" direction="0" pos="300:660"/>)"
                                R"(<Camera id="1003" type="1" direction="8" pos="700:660"/>)"
                                R"(<Camera id="1004" type="1" direction="0" pos="700:440"/>)"
                                R"(<Door id="7" physicalid="p" title="t" pos="120:200" type="1" num="1"/>)"
                                "</Map>"));
    WritePicture(Local("campus.png"), 1000, 1000);
    for (const char* key : {"1001", "1002", "1003", "1004"})
        Call(KV_ENABLECAMERANODE, {Variant::String(key), Variant::Int32(1), Variant::Int32(0)});
    // One record for each key below, in the same order. The third field of the last is state 2,
    // the marked one, with an empty name so that no label is expected there.
    NodeInfo names[] = {{"Main gate north side cam", 0, 0, ""},
                        {"Underground car park entrance north", 0, 0, ""},
                        {"hidden", 0, 0, ""},
                        {"", 0, 2, ""}};
    const char* keys[] = {"1001", "1002", "1003", "1004"};
    for (size_t k = 0; k < std::size(keys); ++k)
        Call(KV_SETNODEINFO, {Variant::String(keys[k]), Variant::Pointer(reinterpret_cast<uintptr_t>(&names[k]))});
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    CWnd* wnd = CWnd::FromHandle(window_);
    ASSERT_NE(wnd, nullptr);
    // Paints the control afresh at each call, so a shot shows the blink phase of that moment.
    auto shot = [&] { return wnd->GetWidget()->grab().toImage(); };

    // 1000 x 1000 at 0.5 from (0, 0): each icon's top-left corner at (x / 2, y / 2).
    QImage image = shot();
    struct Icon {
        unsigned body;
        int x, y;
    };
    // Half the document's positions: 300:440 gives (150, 220), 300:660 gives (150, 330), 700:440
    // gives (350, 220) and the door's 120:200 gives (60, 100).
    for (const Icon& icon : {Icon{kCameraRightBody, 150, 220}, Icon{kCameraUpBody, 150, 330},
                             Icon{kCameraUpBody, 350, 220}, Icon{kDoorBody, 60, 100}}) {
        // Searches 8 pixels beyond the 32 x 32 icon on each side, so a body drawn a little out of
        // place is found and then fails the containment check. A missing one fails it too, because
        // no rectangle contains a null one.
        const QRect body = Extent(image, icon.body, QRect(icon.x - 8, icon.y - 8, 48, 48));
        EXPECT_TRUE(QRect(icon.x, icon.y, 32, 32).contains(body)) << std::hex << icon.body << " " << body.x();
        EXPECT_GE(body.width(), 24) << std::hex << icon.body;
    }
    // Direction 8 names no icon: neither icon nor label.
    EXPECT_FALSE(Drawn(image, QRect(350, 330, 32, 32)));
    // Where the label would be: the row under the icon, 330 + 32 = 362.
    EXPECT_FALSE(Drawn(image, QRect(300, 362, 130, 32)));
    // Labels, 16 pixels a line under the icon, broken between words: 24 characters on three lines,
    // 35 shortened to two.
    auto lines = [&](int x, int top) {
        // The strip is centred on the icon: x - 109 + 125 is x + 16, the middle of its 32 pixels.
        // Lines are counted until one shows nothing but the picture, with 6 as the upper limit.
        int n = 0;
        while (n < 6 && Drawn(image, QRect(x - 109, top + 16 * n, 250, 16)))
            ++n;
        return n;
    };
    // The three lines end at 252 + 48 = 300, above the next icon at 330, so that icon is not
    // counted as a line.
    EXPECT_EQ(lines(150, 220 + 32), 3);
    EXPECT_EQ(lines(150, 330 + 32), 2);

    // A marked camera shows its alarm mark always; a blinking one its blink mark every other tick.
    const QRect blinkMark(150, 220, 16, 16);
    const QRect alarmMark(350, 220, 16, 16);
    EXPECT_FALSE(Extent(image, kAlarmMarkBody, alarmMark).isEmpty());
    EXPECT_EQ(Int(KV_FLASHINMAP, {Variant::Int32(1), Variant::String("1001")}), 0);
    for (int tick = 0; tick < 3; ++tick) {
        image = shot();
        // The phase starts at 0 and turns with each timer message, so of the three shots only the
        // second shows the blink mark.
        const bool phase = tick % 2 == 1;
        // The area is larger than the 16 x 16 mark, so one drawn in the wrong place is noticed
        // too.
        EXPECT_EQ(Extent(image, kBlinkMarkBody, QRect(130, 200, 60, 60)).isEmpty(), !phase) << tick;
        if (phase)
            EXPECT_TRUE(blinkMark.contains(Extent(image, kBlinkMarkBody, QRect(130, 200, 60, 60))));
        EXPECT_FALSE(Extent(image, kAlarmMarkBody, alarmMark).isEmpty()) << tick;
        // 9 is the flash timer's id. The message is sent directly, so the test does not wait a
        // second for each tick.
        wnd->SendMessage(WM_TIMER, 9, 0);
    }
}

TEST_F(KorvaneTest, NodesAreDrawnOverThePlaceholderWhenThePictureIsMissing)
{
    const std::string doc = dir_ / "site.xml";
    WriteFile(doc,
              Document("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/maps/", Image(1, "Campus", "campus.png"),
                       R"(<Map id="1" linkPos="0:0">)" + Camera("1001", "64:48") + "</Map>"));
    // Enabled before the load, since a camera without an entry would not be drawn on the
    // placeholder either.
    Call(KV_ENABLECAMERANODE, {Variant::String("1001"), Variant::Int32(1), Variant::Int32(0)});
    ASSERT_EQ(Int(KV_LOADXMLFILE, {Variant::String(doc)}), 0);
    // A missing picture loads the map without reporting a change.
    EXPECT_TRUE(Events(KVE_ONMAPCHANGED).empty());
    // The 320 x 240 placeholder fills the 500 x 500 view: 64:48 lies at (100, 100).
    const QImage image = CWnd::FromHandle(window_)->GetWidget()->grab().toImage();
    // The placeholder is stretched separately in each direction: 64 x 500 / 320 is 100 and 48 x
    // 500 / 240 is 100. The whole image is searched, so an icon of this colour elsewhere would
    // fail the check.
    const QRect body = Extent(image, kCameraRightBody, image.rect());
    EXPECT_TRUE(QRect(100, 100, 32, 32).contains(body)) << body.x() << "," << body.y();
    EXPECT_GE(body.width(), 24);
}

}  // namespace
