// The web launcher control: a page's script calls StartClient or StartQelClient with the server,
// port, user and password; the control starts the updater "Tavrin" beside its own library file with
// those values as an argument array (the password on the updater's standard input), then asks its
// host to end the message loop of the calling thread. Both methods answer 0 whatever happens; a
// refused value or an updater that can't be started is logged, and the host's loop goes on. No
// properties, no events, no state between calls. Windowless: the host asks it to draw its face.
#pragma once

#include <string>
#include <vector>

#include "platform/component/component.h"

namespace qel::weblauncher {

class CQelWebActiveXCtrl : public component::IControl {
public:
    explicit CQelWebActiveXCtrl(component::ComponentModule& module);

    int Invoke(component::DISPID id, uint16_t kind, const std::vector<component::Variant>& args,
               component::Variant* result) override;
    void Advise(component::IEventSink*) override {}
    HWND CreateControlWindow(HWND, const RECT&, UINT) override { return 0; }
    const component::TypeInfo* GetTypeInfo() const override;
    void SetClientSite(component::IControlSite* site) override { site_ = site; }
    void Draw(component::IDrawContext& dc, const RECT& bounds) override { OnDraw(dc, bounds); }

    int32_t StartClient(int32_t nParam, const std::string& strIp, int32_t nPort, const std::string& strUser,
                        const std::string& strPsw);
    int32_t StartQelClient(const std::string& strIp, int32_t nPort, const std::string& strUser,
                           const std::string& strPassword, const std::string& strParam, int32_t nParam);
    // The white stock brush over the bounds, then the ellipse inscribed in them.
    void OnDraw(component::IDrawContext& dc, const RECT& bounds);

    // The control's own library file (dladdr, then realpath); empty when it can't be told.
    static std::string OwnLibraryFile();

private:
    void Launch(const std::string& host, int32_t port, const std::string& user, const std::string& password,
                const std::string& startOptions, int32_t nParam);

    component::ModuleLock lock_;
    component::IControlSite* site_ = nullptr;
};

}  // namespace qel::weblauncher
