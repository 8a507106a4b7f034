// qel-cli device ...: a device visitor driven from the shell (login, live, record query, playback).
#pragma once

#include <string>

// argv[0] is "device". Returns the exit status.
int RunDeviceCommand(int argc, char** argv);
