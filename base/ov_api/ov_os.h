// The operating-system layer: threads with an optional priority, sleeping, clocks.
// All functions are safe to call from any thread.
#pragma once

#include <cstdint>

// Thread function: takes the argument pointer, returns the thread's exit code.
using OV_ThreadFunc = uint32_t (*)(void* arg);

// Opaque handle of a thread created by OV_CreateThread; owned by whoever asked for it and
// closed by OV_JoinThread.
struct OV_ThreadRec;
using OV_ThreadHandle = OV_ThreadRec*;

// Creation flag: the thread is created suspended and waits for OV_ResumeThread.
constexpr uint32_t OV_CREATE_SUSPENDED = 0x00000004;
// Priority that leaves the thread as the system sets it.
constexpr int OV_PRIORITY_UNCHANGED = 127;

// Priorities in the system's scale: -15 idle, -2 lowest .. 0 normal .. 2 highest, 15 time critical.
// They map to the thread's nice value; raising it needs the right to do so, lowering always works.

// Starts a thread. A priority other than 127 starts it held, sets the priority (a refusal is
// ignored) and then lets it run, unless the caller's flags ask for a suspended thread. Without a
// place for the handle the thread runs detached. Returns 0, or -1 (logged) when it cannot be made.
int OV_CreateThread(OV_ThreadFunc func, void* arg, uint32_t flags, uint32_t* threadId, OV_ThreadHandle* handle,
                    int priority, uint32_t stackSize);
// Lets a thread created suspended run. Returns 0, or -1 when it was not suspended.
int OV_ResumeThread(OV_ThreadHandle handle);
// Returns 0, or -1 when the system refuses.
int OV_SetThreadPriority(OV_ThreadHandle handle, int priority);
// Current priority of the thread in the system's scale (nearest step).
int OV_GetThreadPriority(OV_ThreadHandle handle);
// Waits for the thread to end; on success reads the exit code, closes the handle and returns 0.
// Returns -1 and leaves the handle open otherwise (for example on the thread itself).
int OV_JoinThread(OV_ThreadHandle handle, uint32_t* exitCode);

int OV_Sleep(uint32_t milliseconds);
// Milliseconds of a monotonic clock; only differences are meaningful.
int64_t OV_GetMilliseconds();
// Kernel id of the calling thread.
uint32_t OV_GetCurrentThreadId();
bool OV_IsCurrentThread(uint32_t threadId);
// Names the calling thread (shown by top -H and gdb; cut to 15 characters).
void OV_SetCurrentThreadName(const char* name);

// Wall clock. Loggers and file names read it through here so tests can set the time.
struct OV_DateTime {
    int year;   // four digits
    int month;  // 1..12
    int day;    // 1..31
    int hour;
    int minute;
    int second;
    int millisecond;
};
// Milliseconds since 1970 (UTC).
int64_t OV_GetUtcMilliseconds();
// Local date and time of a UTC time in milliseconds.
OV_DateTime OV_ToLocalTime(int64_t utcMilliseconds);
// Local date and time now.
OV_DateTime OV_GetLocalTime();

// Replaces the wall clock (UTC milliseconds) for tests; nullptr restores the real one.
using OV_WallClock = int64_t (*)();
void OV_SetWallClock(OV_WallClock clock);
