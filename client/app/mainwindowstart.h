// Starts the main window after the login and runs it modally; returns when it has closed. The
// main window takes the password the operator typed (its lock screen compares against it) and
// what the login loaded for the configuration.
#pragma once

#include <functional>
#include <string>

class CQelClientApp;
class CWnd;
struct LoginDocuments;

inline constexpr unsigned int IDD_MAIN_WINDOW = 102;

int RunMainWindow(CQelClientApp& app, const std::string& password, LoginDocuments& documents);

// Called on the UI thread once the main window shows (the screenshot tool saves it then); an empty
// hook removes it.
void SetMainWindowShownHook(std::function<void(CWnd*)> hook);
