// The map control's library: its module (type library, the control's and the property page's
// class factories, the objects alive) and its four exports. Only these exports leave the library
// (korvane.map).
#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "platform/component/component.h"

namespace {

using namespace qel::component;
using namespace qel::korvane;

ComponentModule& KorvaneModule();

class CKorvaneCtrlFactory : public IClassFactory {
public:
    const ClassInfo& Info() const override { return info_; }
    IControl* CreateInstance() override { return new CKorvaneCtrl(&KorvaneModule()); }

private:
    ClassInfo info_{kClassId, kProgId, kTypeName, true, kTypeLibId, kTypeLibVersion, kMiscStatus, "Apartment", 1};
};

// The property page edits nothing: it is registered with the control and makes no object here.
class CKorvanePropPageFactory : public IClassFactory {
public:
    const ClassInfo& Info() const override { return info_; }
    IControl* CreateInstance() override { return nullptr; }

private:
    ClassInfo info_{kPropPageClassId, kPropPageProgId, kPropPageTypeName};
};

CKorvaneCtrlFactory g_ctrlFactory;
CKorvanePropPageFactory g_propPageFactory;

ComponentModule& KorvaneModule()
{
    static ComponentModule module(TypeLibInfo{kTypeLibId, kTypeLibName, kTypeLibVersion, kTypeLibLocale},
                                  {&g_ctrlFactory, &g_propPageFactory});
    return module;
}

}  // namespace

QEL_COMPONENT_EXPORTS(KorvaneModule())
