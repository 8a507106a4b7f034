// Starts the main window after the login and runs it modally; returns when it has closed. The
// main window takes the password the operator typed (its lock screen compares against it); the
// configuration takes the TV-wall organisations the login loaded.
#pragma once

#include <string>

class CWnd;
struct LoginDocuments;

// The program's side of the main window's run: the command line the program was started with,
// and where the program keeps the running window (its hooks and its close request reach it there)
// and the restart the operator asked for. UI thread.
class IMainWindowOwner {
public:
    virtual ~IMainWindowOwner() = default;
    virtual const std::string& CommandLine() const = 0;
    // The window once it is made, null again after it has closed.
    virtual void MainWindowChanged(CWnd* window) = 0;
    // Once the window has closed: true when the operator asked for a restart.
    virtual void RestartAsked(bool restart) = 0;
};

int RunMainWindow(IMainWindowOwner& owner, const std::string& password, LoginDocuments& documents);
