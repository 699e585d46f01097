"""Just enough of the Chrome DevTools protocol, over a websocket made with
the standard library, to drive a page in headless Chromium: evaluate script
in it and press keys. Also what every script that runs Chromium shares:
finding it, and the flags of a headless run. Opening a page and waiting
until it is ready is every engine's: browser_engines.Chromium does it."""
import base64
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request

import host_tools

BROWSERS = ("chromium", "chromium-browser", "google-chrome")


def find_browser():
    """The path of a Chromium found on PATH, or None."""
    for name in BROWSERS:
        path = shutil.which(name)
        if path:
            return path
    return None


def require_browser():
    """The path of a Chromium found on PATH; without one the script ends,
    skipped, or failed in CI (host_tools.missing)."""
    path = find_browser()
    if path is None:
        host_tools.missing([BROWSERS[0]], "the page tests need a browser")
    return path


def browser_command(executable, *arguments):
    """The command line of a headless Chromium with arguments after the
    flags every run here takes: no first-run work, no network of its own, no
    GPU, and --no-sandbox as root, where Chromium does not start without it."""
    command = [executable, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-dev-shm-usage"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    return command + list(arguments)


class Browser:
    def __init__(self, executable=None):
        """executable: the browser's path; a Chromium found on PATH if None."""
        executable = executable or find_browser()
        if executable is None:
            raise RuntimeError("no Chromium on PATH (%s)" % ", ".join(BROWSERS))
        self.profile = tempfile.mkdtemp()
        command = browser_command(executable, "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                                  "--window-size=1200,900", "about:blank")
        # A session of its own, so that closing ends the browser's helper processes too.
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
        port = None
        deadline = time.time() + 30
        while port is None and time.time() < deadline:
            line = self.process.stderr.readline().decode("utf-8", "replace")
            if not line and self.process.poll() is not None:
                break
            found = re.search(r"DevTools listening on ws://[^:]+:(\d+)/", line)
            if found:
                port = int(found.group(1))
        if port is None:
            self.close()
            raise RuntimeError("the browser gave no DevTools port")
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = self._connect(page["webSocketDebuggerUrl"])
        self.next_id = 0

    @staticmethod
    def _connect(url):
        host, port, path = re.match(r"ws://([^:/]+):(\d+)(/.*)", url).groups()
        # A reply may take long on a slow machine (a script that steps a page
        # through every step, on two cores beside other work): minutes, not seconds.
        sock = socket.create_connection((host, int(port)), timeout=30)
        sock.settimeout(300)
        key = base64.b64encode(os.urandom(16)).decode()
        sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, host, port, key)).encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += sock.recv(1)
        if b" 101 " not in reply.split(b"\r\n")[0]:
            raise RuntimeError("no websocket: %r" % reply)
        return sock

    def _send(self, text):
        data = text.encode()
        header = bytes([0x81])
        if len(data) < 126:
            header += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        mask = os.urandom(4)
        self.socket.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _exactly(self, n):
        data = b""
        while len(data) < n:
            chunk = self.socket.recv(n - len(data))
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            data += chunk
        return data

    def _receive(self):
        message = b""
        while True:
            first, second = self._exactly(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._exactly(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._exactly(8))[0]
            message += self._exactly(length)
            if first & 0x80:
                return json.loads(message)

    def call(self, method, in_session=None, **params):
        """A DevTools call, in the target session in_session when given."""
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if in_session is not None:
            request["sessionId"] = in_session
        self._send(json.dumps(request))
        while True:
            reply = self._receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})

    def evaluate(self, expression, wait=False):
        """The value of expression; with wait, of the promise it gives, once settled."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=wait)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def viewport(self, width, height):
        """Lays the page out as in a window of width x height CSS pixels."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    KEYS = {"ArrowLeft": 37, "ArrowRight": 39, "ArrowUp": 38, "ArrowDown": 40, "Home": 36, "End": 35, " ": 32, "Tab": 9, "Enter": 13,
            "Backspace": 8}
    TYPED = {" ": " ", "Enter": "\r"}

    def press(self, key):
        """One key down and up; a digit types itself."""
        digit = len(key) == 1 and key.isdigit()
        code = ord(key) if digit else self.KEYS[key]
        text = key if digit else self.TYPED.get(key, "")
        name = "Digit" + key if digit else "Space" if key == " " else key
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, windowsVirtualKeyCode=code,
                      code=name, text=text if kind == "keyDown" else "")

    def click(self, selector):
        """A mouse click at the middle of the element selector picks, scrolled into view."""
        x, y = self.evaluate("(() => { const e = document.querySelector(%s); e.scrollIntoView({ block: 'center' });"
                             " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"
                             % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def type(self, keys):
        for key in keys:
            self.press(key)

    def print_pdf(self, **options):
        """The page printed to PDF, as bytes."""
        return base64.b64decode(self.call("Page.printToPDF", **options)["data"])

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
