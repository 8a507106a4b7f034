/*
 * Sets and reads a terminal's speed as a plain number through the termios2 ioctls, leaving its
 * other settings as they are.
 */
#include "platform/serial/customrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace qel::serial::detail {

bool SetCustomRate(int fd, int rate)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
    // BOTHER makes the kernel take the numbers in c_ispeed and c_ospeed instead of a coded rate.
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = static_cast<speed_t>(rate);
    tio.c_ospeed = static_cast<speed_t>(rate);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

int CurrentRate(int fd)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return static_cast<int>(tio.c_ospeed);
}

}  // namespace qel::serial::detail
