// The keyboard emulator's typed lines as the control keyboard's key frames: "layout 9",
// "window 3", "camera 12", "preset 2", "cruise 1", "project 1" (the numbered keys, their digits and
// Enter), "up 5" (an arrow key with its speed; also down, left, right, upleft, downleft, upright,
// downright), "stop" (the stick back in the middle: up at speed 0), "zoomin" .. "irisclose",
// "enter", "clear", "digit 7", "popup" (the lock key), "exit", "tree", "info", "alarm",
// "fullscreen", "grid1" .. "grid3", "raw A8 01 ..." (bytes as written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a line; false with a reason for a line it does not know.
bool KeyboardLineBytes(const std::string& line, std::vector<uint8_t>& bytes, std::string* error);
