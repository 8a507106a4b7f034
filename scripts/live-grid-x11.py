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
  live-grid-x11.py measure TITLE PID SECONDS CELLS [PLATFORM_PID]
                                              the damage count, and over the same period the
                                              processor time of every thread of process PID
                                              (/proc/PID/task/*/stat), grouped by the threads'
                                              names (decoding, frame-timer, ui, network, other):
                                              cores, share of the process, wake-ups per second
                                              (and the platform's cores, when given)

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


def damage(title, seconds, cells):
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
    while time.monotonic() < end:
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
    xlib.XGetImage.restype = ctypes.c_void_p
    xlib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                               ctypes.c_ulong, ctypes.c_int]
    xlib.XGetPixel.restype = ctypes.c_ulong
    xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    image = xlib.XGetImage(display, window, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        sys.exit("live-grid-x11: the window's picture cannot be read")
    # XImage: width, height, xoffset, format, data (a pointer), byte order, ...; 32-bit pixels.
    data = ctypes.cast(ctypes.c_void_p.from_address(image + 16).value, ctypes.POINTER(ctypes.c_uint8))
    stride = ctypes.c_int.from_address(image + 44).value
    raw = bytearray()
    for row in range(h):
        raw.append(0)
        line = bytes(data[row * stride:row * stride + w * 4])
        for col in range(w):
            b, g, r = line[col * 4], line[col * 4 + 1], line[col * 4 + 2]
            raw += bytes((r, g, b))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
    print("shot %s %dx%d" % (path, w, h))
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
          ("network", ("rtp-", "rtsp-", "dms-session", "cms", "proxy", "live-view", "notifier")))


def group_of(name):
    for group, prefixes in GROUPS:
        if any(name.startswith(p) for p in prefixes):
            return group
    return "other"


def measure(title, pid, seconds, cells, platform=0):
    """The client's threads over the damage count's period (and the platform's processor time)."""
    import io
    import contextlib
    platform_before = thread_times(platform, None) if platform else {}
    before = thread_times(pid)
    t0 = time.monotonic()
    text = io.StringIO()
    with contextlib.redirect_stdout(text):
        damage(title, seconds, cells)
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
    return 0


def main(argv):
    if len(argv) >= 5 and argv[0] == "measure":
        return measure(argv[1], int(argv[2]), float(argv[3]), int(argv[4]), int(argv[5]) if len(argv) > 5 else 0)
    if len(argv) >= 2 and argv[0] == "shot":
        return shot(argv[1], argv[2])
    if len(argv) >= 2 and argv[0] == "maximise":
        return maximise(argv[1])
    if len(argv) >= 4 and argv[0] == "damage":
        return damage(argv[1], float(argv[2]), int(argv[3]))
    sys.stderr.write("usage: live-grid-x11.py maximise TITLE | damage TITLE SECONDS CELLS | shot TITLE FILE.png"
                     " | measure TITLE PID SECONDS CELLS\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
