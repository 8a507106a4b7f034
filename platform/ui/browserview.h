// A browser view: a window that shows a web page, behind a small interface (navigate to a URL,
// what was navigated). CBrowserView shows a local HTML file (a path or a "file://" URL) and an
// "http://" page fetched with a plain HTTP/1.0 GET over a new connection, both as rich text (no
// scripts, no further loads). A fetch waits at most 5 s and takes at most 1 MiB; a page that does
// not come shows a short error text instead. ScriptedBrowserView records the navigations for tests.
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/cwnd.h"

namespace qel::ui {

class IBrowserView {
public:
    virtual ~IBrowserView() = default;
    virtual void Navigate(const std::string& url) = 0;
    // The last URL navigated to (empty before the first).
    virtual std::string LocationURL() const = 0;
};

class ScriptedBrowserView : public IBrowserView {
public:
    void Navigate(const std::string& url) override { navigated.push_back(url); }
    std::string LocationURL() const override { return navigated.empty() ? std::string() : navigated.back(); }
    std::vector<std::string> navigated;
};

// The body of an http page: GET of the path at host:port. False (with the reason in *error) when no
// connection, no complete answer within timeoutMs, a status other than 200 or more than maxBytes.
bool FetchHttpPage(const std::string& url, std::string* body, std::string* error, int timeoutMs = 5000,
                   size_t maxBytes = 1 << 20);

}  // namespace qel::ui

class CBrowserView : public CWnd, public qel::ui::IBrowserView {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void Navigate(const std::string& url) override;
    std::string LocationURL() const override { return location_; }
    // The page's text as shown (markup removed).
    std::string ShownText() const;

protected:
    QWidget* CreateWidget(QWidget* parent, DWORD style) override;

private:
    void Show(const std::string& html);
    std::string location_;
};
