"""A picture server on 127.0.0.1 for the download tests: Python's own HTTP server, answering by
the requested file's name with the faults a server outside the system may show. It prints its
port on the first line of its output and serves until it is ended.

  huge.jpg     200, "Content-Length: 4294967296", then zeros for as long as the client reads
  endless.jpg  200 without a length (the body runs to the close), zeros for as long as it reads
  stall.jpg    200, "Content-Length: 100000", 5000 bytes, then nothing until the client goes
  drop.jpg     200, "Content-Length: 100000", 5000 bytes, then the connection closes
  small.jpg    200, "Content-Length: 3", "abc"
and, for what a download holds once it is complete, pictures made here (PNG, standard library only):
  good.png     a 64 x 48 picture in RGB(0x33, 0x66, 0x99)
  page.png     200, an HTML page (what a web server's error page or portal sends with status 200)
  cut.png      good.png with "Content-Length" half its size: the length header cuts the body short
  drop.png     good.png's length announced, half of it sent, then the connection closes
  claims.png   a 661-byte PNG whose header claims 100000 x 100000 pixels
  bomb.png     a decompression bomb: 8192 x 8192 one-bit pixels in 8 KB
  big.png      8000 x 8000 grey pixels in 62 KB
"""
import http.server
import struct
import sys
import zlib

BLOCK = b"\0" * 65536


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour_type, row, rows=None):
    """A PNG of `rows` (default: all) rows, each the filter byte 0 and `row`."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    packer = zlib.compressobj(9)
    line = b"\0" + row
    data = b"".join(packer.compress(line) for _ in range(height if rows is None else rows)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


GOOD = png(64, 48, 8, 2, bytes([0x33, 0x66, 0x99]) * 64)
PAGE = (b"<!DOCTYPE html>\n<html><head><title>Sign in</title></head>\n"
        b"<body><p>Please sign in to reach this page.</p></body></html>\n")
# Made on the first request for them.
MADE = {
    "claims.png": lambda: png(100000, 100000, 8, 2, bytes(3 * 100000), rows=2),
    "bomb.png": lambda: png(8192, 8192, 1, 0, bytes(8192 // 8)),
    "big.png": lambda: png(8000, 8000, 8, 0, bytes(8000)),
}
made = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def answer(self, length, kind="image/jpeg"):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        if length is None:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def stream_until_the_client_goes(self):
        try:
            while True:
                self.wfile.write(BLOCK)
        except OSError:
            self.close_connection = True

    def do_GET(self):
        name = self.path.rsplit("/", 1)[-1]
        if name == "huge.jpg":
            self.answer(1 << 32)
            self.stream_until_the_client_goes()
        elif name == "endless.jpg":
            self.answer(None)
            self.stream_until_the_client_goes()
        elif name in ("stall.jpg", "drop.jpg"):
            self.answer(100000)
            self.wfile.write(b"p" * 5000)
            self.wfile.flush()
            if name == "stall.jpg":
                self.rfile.read()  # returns when the client closes its end
            self.close_connection = True
        elif name == "small.jpg":
            self.answer(3)
            self.wfile.write(b"abc")
        elif name == "good.png":
            self.answer(len(GOOD), "image/png")
            self.wfile.write(GOOD)
        elif name == "page.png":
            self.answer(len(PAGE), "text/html")
            self.wfile.write(PAGE)
        elif name == "cut.png":
            self.answer(len(GOOD) // 2, "image/png")
            self.wfile.write(GOOD)
            self.close_connection = True
        elif name == "drop.png":
            self.answer(len(GOOD), "image/png")
            self.wfile.write(GOOD[: len(GOOD) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif name in MADE:
            if name not in made:
                made[name] = MADE[name]()
            self.answer(len(made[name]), "image/png")
            self.wfile.write(made[name])
        else:
            self.send_error(404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
