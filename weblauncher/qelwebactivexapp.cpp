// The web launcher control's library: its module object (the type library, the control's and the
// property page's class factories, the objects alive) and its four exports, the only symbols that
// leave the library (qelwebactivex.map).
#include "platform/component/component.h"
#include "platform/win/profile.h"
#include "weblauncher/qelwebactivexctrl.h"
#include "weblauncher/qelwebactivexids.h"

namespace {

using namespace qel::component;
using namespace qel::weblauncher;

ComponentModule& WebActiveXModule();

// The control's factory also lists the control under the two component categories a page's script
// checks before it calls a control: safe for scripting and safe for initialising.
class CQelWebActiveXCtrlFactory : public IClassFactory {
public:
    const ClassInfo& Info() const override { return info_; }
    IControl* CreateInstance() override { return new CQelWebActiveXCtrl(WebActiveXModule()); }
    bool UpdateRegistry(ComponentRegistry& registry, const std::string& libraryPath, bool doRegister) const override
    {
        if (!doRegister) {
            if (!registry.UnregisterClassCategory(info_.classId, CATID_SafeForScripting) ||
                !registry.UnregisterClassCategory(info_.classId, CATID_SafeForInitializing))
                return false;
            return registry.Unregister(info_.classId);
        }
        if (!registry.RegisterCategory(CATID_SafeForScripting, kCategoryLocale, kScriptableDescription) ||
            !registry.RegisterClassCategory(info_.classId, CATID_SafeForScripting) ||
            !registry.RegisterCategory(CATID_SafeForInitializing, kCategoryLocale, kInitializableDescription) ||
            !registry.RegisterClassCategory(info_.classId, CATID_SafeForInitializing))
            return false;
        // Insertable and apartment-threaded.
        return registry.Register(info_, libraryPath) &&
               WritePrivateProfileString(info_.classId.c_str(), "Insertable", "1", registry.File().c_str());
    }

private:
    ClassInfo info_{kClassId,        kProgId,     kTypeName,   true,          kTypeLibId,
                    kTypeLibVersion, kMiscStatus, "Apartment", kToolboxBitmap};
};

class CQelWebActiveXPropPageFactory : public IClassFactory {
public:
    const ClassInfo& Info() const override { return info_; }
    IControl* CreateInstance() override { return nullptr; }

private:
    ClassInfo info_{kPropPageClassId, kPropPageProgId, kPropPageTypeName};
};

// The module object: one static instance; starting and ending it only run the base operations.
class CQelWebActiveXApp {
public:
    ComponentModule& Module() { return module_; }
    bool InitInstance() { return true; }
    int ExitInstance() { return 0; }

private:
    CQelWebActiveXCtrlFactory ctrlFactory_;
    CQelWebActiveXPropPageFactory propPageFactory_;
    ComponentModule module_{TypeLibInfo{kTypeLibId, kTypeLibName, kTypeLibVersion, kTypeLibLocale},
                            {&ctrlFactory_, &propPageFactory_}};
};

CQelWebActiveXApp& TheApp()
{
    static CQelWebActiveXApp app;
    return app;
}

ComponentModule& WebActiveXModule()
{
    return TheApp().Module();
}

}  // namespace

QEL_COMPONENT_EXPORTS(WebActiveXModule())
