// qel-cli device ...: a device visitor driven from the shell (login, live, record query, playback).
#pragma once

#include <string>

// The password: QEL_PASSWORD, else the first line of standard input (never the command line).
std::string ReadCliPassword();

// argv[0] is "device". Returns the exit status.
int RunDeviceCommand(int argc, char** argv);
