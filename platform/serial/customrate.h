// The kernel's custom-rate setting (termios2), apart from <termios.h>, whose definitions clash
// with the kernel's.
#pragma once

namespace qel::serial::detail {

// Sets both directions of the open terminal fd to rate; false when the kernel refuses.
bool SetCustomRate(int fd, int rate);
// The output rate the terminal holds (0 when it cannot be read).
int CurrentRate(int fd);

}  // namespace qel::serial::detail
