#!/usr/bin/env python3
"""The X side of scripts/measure-live-grid.sh, through the X libraries themselves (ctypes, no
bindings needed):

  live-grid-x11.py maximise TITLE             double-clicks the title bar of the top-level window
                                              named TITLE (as a person would) and waits until it
                                              fills the screen's width; prints its geometry
  live-grid-x11.py damage TITLE SECONDS CELLS counts the areas the window puts on the screen
                                              for SECONDS: each picture a grid cell shows is one
                                              rectangle of the cell's size (the most frequent
                                              size); prints "damage seconds=S cell=WxH
                                              rects=N pictures=P cells=C per_window=F min=A max=B"
  live-grid-x11.py shot TITLE FILE.png        saves the window's picture
  live-grid-x11.py measure TITLE PID SECONDS CELLS [PLATFORM_PID] [picture=WxH]
                                              the damage count, and over the same period the
                                              processor time of every thread of process PID
                                              (/proc/PID/task/*/stat), grouped by the threads'
                                              names (decoding, frame-timer, ui, scaling,
                                              network, other):
                                              cores, share of the process, wake-ups per second
                                              (and the platform's cores, when given); with
                                              picture=WxH (the cameras' picture size) also the
                                              age of the pictures on the screen: twice a second
                                              the window's picture is read and every cell's time
                                              strip (tools/simplatform/patternlayout.h) is
                                              decoded and set against the clock; prints "age
                                              samples=N unreadable=U median_ms=M max_ms=X"

The display is DISPLAY's. Exit 1 with a line on standard error when the window is not found.
"""
import ctypes
import ctypes.util
import sys
import time

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

Window = ctypes.c_ulong
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XGetGeometry.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint)]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, Window, ctypes.c_int]
xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


def open_display():
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("live-grid-x11: cannot open the display")
    return display


def find_window(display, title):
    root = xlib.XDefaultRootWindow(display)
    parent, rootret = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    xlib.XQueryTree(display, root, ctypes.byref(rootret), ctypes.byref(parent), ctypes.byref(children),
                    ctypes.byref(count))
    found = None
    for i in range(count.value):
        name = ctypes.c_char_p()
        if xlib.XFetchName(display, children[i], ctypes.byref(name)) and name.value is not None:
            if name.value.decode(errors="replace") == title:
                found = children[i]
            xlib.XFree(name)
    if children:
        xlib.XFree(children)
    return found


def geometry(display, window):
    root = Window()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    xlib.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y), ctypes.byref(w),
                      ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
    return x.value, y.value, w.value, h.value


def maximise(title):
    display = open_display()
    window = None
    for _ in range(600):
        window = find_window(display, title)
        if window:
            break
        time.sleep(0.1)
    if not window:
        sys.exit("live-grid-x11: no window named %r" % title)
    # The window may show before its title bar takes clicks: clicked again until it fills the width.
    for _ in range(30):
        x, y, w, h = geometry(display, window)
        if w >= 1900:
            break
        # A point of the title bar left of its buttons.
        xtst.XTestFakeMotionEvent(display, -1, x + w // 3, y + 8, 0)
        for _ in range(2):
            xtst.XTestFakeButtonEvent(display, 1, 1, 0)
            xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        xlib.XSync(display, 0)
        for _ in range(30):
            x, y, w, h = geometry(display, window)
            if w >= 1900:
                break
            time.sleep(0.1)
    print("window %dx%d+%d+%d" % (w, h, x, y))
    return 0 if w >= 1900 else 1


# The simulated cameras' time strip (tools/simplatform/patternlayout.h): 42 cells of k x k blocks of
# 16 pixels at the bottom of the picture; a white and a black mark, 32 bits of the picture's time in
# milliseconds modulo 2^32, a CRC-8 of them.
STRIP_CELLS = 42


def strip_cells(width, height):
    """The cells' rectangles in the picture (x, y, side), or None when it has no strip."""
    cell = max(1, width // 704)
    per_row = (width // 16) // cell
    if per_row < 2:
        return None
    top = height // 16 - -(-STRIP_CELLS // per_row) * cell
    side = cell * 16
    return [((c % per_row) * side, (top + (c // per_row) * cell) * 16, side) for c in range(STRIP_CELLS)]


def crc8(value):
    crc = 0
    for shift in (24, 16, 8, 0):
        crc ^= (value >> shift) & 0xFF
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def strip_band(rect, picture):
    """The rows (top, height) of a cell shown at rect (x, y, w, h) that hold its picture's strip."""
    x0, y0, w, h = rect
    pw, ph = picture
    cells = strip_cells(pw, ph)
    if not cells:
        return None
    top = y0 + cells[0][1] * h // ph
    bottom = y0 + -(-(cells[-1][1] + cells[-1][2]) * h // ph)
    return top, max(1, bottom - top)


def read_strip(luma, rect, picture):
    """The strip's time read from a cell shown at rect (x, y, w, h) of the screen; luma(x, y) gives a
    screen pixel's luma. None when the marks are not told apart or the CRC does not hold."""
    x0, y0, w, h = rect
    pw, ph = picture
    cells = strip_cells(pw, ph)
    if not cells:
        return None
    means = []
    for cx, cy, side in cells:
        # The middle half of the cell, scaled to the screen (at least one pixel).
        left = x0 + int((cx + side / 4) * w / pw)
        right = max(left + 1, x0 + int((cx + side * 3 / 4) * w / pw))
        top = y0 + int((cy + side / 4) * h / ph)
        bottom = max(top + 1, y0 + int((cy + side * 3 / 4) * h / ph))
        values = [luma(x, y) for y in range(top, bottom) for x in range(left, right)]
        means.append(sum(values) / len(values))
    if means[0] - means[1] < 64:
        return None
    threshold = (means[0] + means[1]) / 2
    bits = [1 if m > threshold else 0 for m in means[2:]]
    time_ms = 0
    for b in bits[:32]:
        time_ms = (time_ms << 1) | b
    crc = 0
    for b in bits[32:]:
        crc = (crc << 1) | b
    return time_ms if crc == crc8(time_ms) else None


class WindowPicture:
    """One read of a rectangle of a window's picture (XGetImage, 32-bit pixels) and the wall time it
    was taken. A read costs the X server in proportion to its size, and a server busy reading holds
    the client's drawing back: read no more than needed."""

    def __init__(self, display, window, width, height, left=0, top=0):
        xlib.XGetImage.restype = ctypes.c_void_p
        xlib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
        before = time.time()
        self.image = xlib.XGetImage(display, window, left, top, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        self.taken_ms = int((before + time.time()) / 2 * 1000)
        self.left, self.top, self.width, self.height = left, top, width, height
        if self.image:
            # XImage: width, height, xoffset, format, data (a pointer), ..., bytes_per_line at 44.
            self.data = ctypes.c_void_p.from_address(self.image + 16).value
            self.stride = ctypes.c_int.from_address(self.image + 44).value

    def luma(self, x, y):
        """The luma of the window's pixel (x, y), clamped to the rectangle read."""
        x = min(max(x - self.left, 0), self.width - 1)
        y = min(max(y - self.top, 0), self.height - 1)
        b, g, r = ctypes.string_at(self.data + y * self.stride + x * 4, 3)
        return 0.299 * r + 0.587 * g + 0.114 * b

    def close(self):
        if self.image:
            xlib.XDestroyImage(self.image)
            self.image = None


def damage(title, seconds, cells, picture=None, ages=None):
    """The damage count; with picture (W, H) the age of every cell's picture is appended to ages
    (None for a cell whose strip could not be read) twice a second."""
    display = open_display()
    window = find_window(display, title)
    if not window:
        sys.exit("live-grid-x11: no window named %r" % title)
    base, error = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(display, ctypes.byref(base), ctypes.byref(error)):
        sys.exit("live-grid-x11: the display has no DAMAGE extension")
    xdamage.XDamageCreate(display, window, 0)  # raw rectangles: one event per drawn area
    xlib.XSync(display, 0)
    event = XEvent()
    sizes, places = {}, {}
    rects = 0
    start = time.monotonic()
    end = start + seconds
    next_read = start + 0.5
    while time.monotonic() < end:
        if picture and time.monotonic() >= next_read and sizes:
            # Each cell's strip rows, read one cell at a time.
            next_read += 0.5
            cell = max(sizes, key=lambda s: (sizes[s] if s[0] * s[1] > 0 else -1))
            for rect in [p for p in places if abs(p[2] - cell[0]) <= 3 and abs(p[3] - cell[1]) <= 3]:
                band = strip_band(rect, picture)
                if not band:
                    continue
                grab = WindowPicture(display, window, rect[2], band[1], rect[0], band[0])
                strip = read_strip(grab.luma, rect, picture) if grab.image else None
                ages.append(None if strip is None else
                            ((grab.taken_ms & 0xFFFFFFFF) - strip + 2**31) % 2**32 - 2**31)
                grab.close()
        if not xlib.XPending(display):
            time.sleep(0.002)  # the X queue is read in batches; nothing is lost meanwhile
            continue
        xlib.XNextEvent(display, ctypes.byref(event))
        if event.type != base.value:
            continue
        a = event.damage.area
        rects += 1
        size = (a.width, a.height)
        sizes[size] = sizes.get(size, 0) + 1
        places[(a.x, a.y, a.width, a.height)] = places.get((a.x, a.y, a.width, a.height), 0) + 1
    elapsed = time.monotonic() - start
    if not sizes:
        print("damage seconds=%.1f cell=0x0 rects=0 pictures=0 per_window=0 min=0 max=0" % elapsed)
        return 0
    # The cell: the most frequent size among those a grid of CELLS cells could have.
    cell = max(sizes, key=lambda s: (sizes[s] if s[0] * s[1] > 0 else -1))
    area = cell[0] * cell[1]
    # The grid's cells differ by a pixel or two where its size does not divide evenly.
    def cell_like(w, h):
        return abs(w - cell[0]) <= 3 and abs(h - cell[1]) <= 3

    pictures = 0.0
    for (x, y, w, h), n in places.items():
        if cell_like(w, h):
            pictures += n
        elif w * h > area and (w + 4) % cell[0] <= 12 and (h + 4) % cell[1] <= 12:
            pictures += n * round(w * h / area)  # neighbouring cells drawn as one area
    per_cell = sorted(n / elapsed for (x, y, w, h), n in places.items() if cell_like(w, h))
    per_window = pictures / cells / elapsed
    print("damage seconds=%.1f cell=%dx%d rects=%d pictures=%d cells=%d per_window=%.2f min=%.2f max=%.2f" %
          (elapsed, cell[0], cell[1], rects, pictures, len(per_cell), per_window, per_cell[0] if per_cell else 0,
           per_cell[-1] if per_cell else 0))
    return 0


def shot(title, path):
    import struct
    import zlib
    display = open_display()
    window = find_window(display, title)
    if not window:
        sys.exit("live-grid-x11: no window named %r" % title)
    x, y, w, h = geometry(display, window)
    grab = WindowPicture(display, window, w, h)
    if not grab.image:
        sys.exit("live-grid-x11: the window's picture cannot be read")
    raw = bytearray()
    for row in range(h):
        raw.append(0)
        line = ctypes.string_at(grab.data + row * grab.stride, w * 4)
        for col in range(w):
            b, g, r = line[col * 4], line[col * 4 + 1], line[col * 4 + 2]
            raw += bytes((r, g, b))
    grab.close()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
    print("shot %s %dx%d taken_ms=%d" % (path, w, h, grab.taken_ms))
    return 0


def thread_times(pid, main="ui"):
    """Per thread of PID: (name, processor seconds, voluntary switches); the main thread is MAIN."""
    import os
    tick = os.sysconf("SC_CLK_TCK")
    threads = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                stat = f.read()
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                status = f.read()
        except OSError:
            continue  # ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        cpu = (int(fields[11]) + int(fields[12])) / tick  # utime, stime
        switches = 0
        for line in status.splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                switches = int(line.split()[1])
        threads[int(tid)] = (main if main and int(tid) == pid else name, cpu, switches)
    return threads


# Thread names by group.
GROUPS = (("decoding", ("psdk-port",)), ("frame-timer", ("frame-timer",)), ("ui", ("ui", "QXcbEventQueue")),
          ("scaling", ("cell-scaler",)), ("network", ("rtp-", "rtsp-", "dms-session", "cms", "proxy", "live-view", "notifier")))


def group_of(name):
    for group, prefixes in GROUPS:
        if any(name.startswith(p) for p in prefixes):
            return group
    return "other"


def measure(title, pid, seconds, cells, platform=0, picture=None):
    """The client's threads over the damage count's period (and the platform's processor time, and
    the age of the pictures shown)."""
    import io
    import contextlib
    platform_before = thread_times(platform, None) if platform else {}
    before = thread_times(pid)
    t0 = time.monotonic()
    text = io.StringIO()
    ages = []
    with contextlib.redirect_stdout(text):
        damage(title, seconds, cells, picture, ages)
    after = thread_times(pid)
    wall = time.monotonic() - t0
    platform_after = thread_times(platform, None) if platform else {}
    platform_threads = {}
    for tid, (name, cpu, _) in platform_after.items():
        used = cpu - platform_before.get(tid, (name, 0.0, 0))[1]
        platform_threads[name] = platform_threads.get(name, 0.0) + used
    platform_cores = sum(platform_threads.values()) / wall
    groups, names, switches = {}, {}, {}
    for tid, (name, cpu, sw) in after.items():
        was = before.get(tid, (name, 0.0, 0))
        used = cpu - was[1]
        group = group_of(name)
        groups[group] = groups.get(group, 0.0) + used
        names[name] = names.get(name, 0.0) + used
        switches[group] = switches.get(group, 0) + sw - was[2]
    total = sum(groups.values())
    print(text.getvalue().strip())
    print("client cores=%.3f wall=%.1f threads=%d" % (total / wall, wall, len(after)))
    if platform:
        # Its busiest threads: one near a whole core holds the streams back.
        busiest = sorted(platform_threads.items(), key=lambda kv: -kv[1])[:3]
        print("platform cores=%.3f busiest %s" %
              (platform_cores, " ".join("%s=%.3f" % (name, used / wall) for name, used in busiest)))
    for group, _ in GROUPS + (("other", ()),):
        used = groups.get(group, 0.0)
        print("group %s cores=%.3f share=%.3f wakeups_per_s=%.0f" %
              (group, used / wall, used / total if total else 0, switches.get(group, 0) / wall))
    for name, used in sorted(names.items(), key=lambda kv: -kv[1])[:12]:
        print("thread %s cores=%.3f" % (name, used / wall))
    if picture:
        read = sorted(a for a in ages if a is not None)
        print("age samples=%d unreadable=%d median_ms=%s max_ms=%s" %
              (len(read), len(ages) - len(read), read[len(read) // 2] if read else "none",
               read[-1] if read else "none"))
    return 0


def main(argv):
    if len(argv) >= 5 and argv[0] == "measure":
        picture = None
        rest = argv[5:]
        if rest and rest[-1].startswith("picture="):
            width, height = rest.pop()[len("picture="):].split("x")
            picture = (int(width), int(height))
        return measure(argv[1], int(argv[2]), float(argv[3]), int(argv[4]), int(rest[0]) if rest else 0, picture)
    if len(argv) >= 2 and argv[0] == "shot":
        return shot(argv[1], argv[2])
    if len(argv) >= 2 and argv[0] == "maximise":
        return maximise(argv[1])
    if len(argv) >= 4 and argv[0] == "damage":
        return damage(argv[1], float(argv[2]), int(argv[3]))
    sys.stderr.write("usage: live-grid-x11.py maximise TITLE | damage TITLE SECONDS CELLS | shot TITLE FILE.png"
                     " | measure TITLE PID SECONDS CELLS [PLATFORM_PID] [picture=WxH]\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
