// The web launcher control by its names and numbers: what a host (a page's script, qel-web-host,
// the tests) includes.
//   methods  1 StartClient(I4 nParam, BSTR strIp, I4 nPort, BSTR strUser, BSTR strPsw) -> I4, always 0
//            2 StartQelClient(BSTR strIp, I4 nPort, BSTR strUser, BSTR strPassword, BSTR strParam,
//                             I4 nParam) -> I4, always 0
//   no properties, no events
#pragma once

#include <cstdint>

namespace qel::weblauncher {

constexpr char kClassId[] = "{3C6E1A52-7F04-4B9D-A1E8-52D0C4B7E911}";
constexpr char kProgId[] = "QELWEBACTIVEX.QelWebActiveXCtrl.1";
constexpr char kTypeName[] = "QelWebActiveX Control";  // string 1
constexpr char kClassName[] = "QelWebActiveX";         // the control class of the type library
constexpr int kToolboxBitmap = 1;

constexpr char kPropPageClassId[] = "{3C6E1A52-7F04-4B9D-A1E8-52D0C4B7E912}";
constexpr char kPropPageProgId[] = "QELWEBACTIVEX.QelWebActiveXPropPage.1";
constexpr char kPropPageTypeName[] = "QelWebActiveX Property Page";  // string 2

constexpr char kTypeLibId[] = "{3C6E1A52-7F04-4B9D-A1E8-52D0C4B7E910}";
constexpr char kTypeLibName[] = "QelWebActiveXLib";
constexpr char kTypeLibVersion[] = "1.0";
constexpr uint32_t kTypeLibLocale = 0x0409;
constexpr char kDispatchInterface[] = "_DQelWebActiveX";
constexpr char kEventInterface[] = "_DQelWebActiveXEvents";

// OLEMISC_ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST | INSIDEOUT | CANTLINKINSIDE | RECOMPOSEONRESIZE
constexpr uint32_t kMiscStatus = 0x20191;

constexpr char kScriptableDescription[] = "Controls that are safely scriptable";
constexpr char kInitializableDescription[] = "Controls safely initializable from persistent data";
constexpr uint32_t kCategoryLocale = 0x0409;

// The updater program the control starts, beside the control's own file.
constexpr char kUpdaterName[] = "Tavrin";

enum WebActiveXDispId : int32_t {
    WA_STARTCLIENT = 1,
    WA_STARTQELCLIENT = 2,
};

}  // namespace qel::weblauncher
