"""A picture server on 127.0.0.1 for the download tests: Python's own HTTP server, answering by
the requested file's name with the faults a server outside the system may show. It prints its
port on the first line of its output and serves until it is ended.

  huge.jpg     200, "Content-Length: 4294967296", then zeros for as long as the client reads
  endless.jpg  200 without a length (the body runs to the close), zeros for as long as it reads
  stall.jpg    200, "Content-Length: 100000", 5000 bytes, then nothing until the client goes
  drop.jpg     200, "Content-Length: 100000", 5000 bytes, then the connection closes
  small.jpg    200, "Content-Length: 3", "abc"
"""
import http.server
import sys

BLOCK = b"\0" * 65536


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def answer(self, length):
        self.send_response(200)
        self.send_header("Content-Type", "image/jpeg")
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
        else:
            self.send_error(404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
