// Starts the main window after the login and runs it modally; returns when it has closed. The
// main window takes the password the operator typed (its lock screen compares against it); the
// configuration takes the TV-wall organisations the login loaded.
#pragma once

#include <string>

class CQelClientApp;
struct LoginDocuments;

int RunMainWindow(CQelClientApp& app, const std::string& password, LoginDocuments& documents);
