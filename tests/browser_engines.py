"""One way for the page tests to drive a browser, whichever engine it is:
Chromium over the DevTools protocol (view_devtools.py), Firefox over
WebDriver BiDi, which it speaks itself with --remote-debugging-port, and
WebKitGTK's MiniBrowser through WebKitWebDriver, a W3C WebDriver server, on
an X display of its own (Xvfb). Each engine's browser has the methods of
Engine below; the engine is HASHPROBE_ENGINE's (chromium, firefox, webkit),
chromium when unset.

What only one protocol does stays with that engine, and says so by raising
Unsupported: printing to PDF and emulating print media (Chromium), a script
run before a page's own (Chromium, Firefox).
"""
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
import threading
import time
import urllib.error
import urllib.request

import host_tools
import view_devtools

try:
    import fcntl
except ImportError:  # Windows
    fcntl = None

ENGINES = ("chromium", "firefox", "webkit")
FIREFOXES = ("firefox-esr", "firefox")
MINIBROWSERS = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser",
                "/usr/libexec/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.0/MiniBrowser")
PATIENCE = 30  # seconds a browser may take to start, or a page to get ready


def png_size(data):
    """A PNG's width and height, from its header."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def screenshot_to(browser, name):
    """A screenshot of what browser shows, written as NAME-ENGINE.png into
    HASHPROBE_SCREENSHOTS (the build tree's screenshots/, as CTest runs the
    tests), for a person to look at; its width and height."""
    folder = os.environ.get("HASHPROBE_SCREENSHOTS") or os.path.join(os.getcwd(), "screenshots")
    os.makedirs(folder, exist_ok=True)
    data = browser.screenshot()
    with open(os.path.join(folder, "%s-%s.png" % (name, browser.engine)), "wb") as file:
        file.write(data)
    return png_size(data)


# What a page at a width must keep: laid out to the window's width, nothing
# wider than it, so that no scroll bar runs sideways.
FITS = "[innerWidth, document.documentElement.scrollWidth <= innerWidth]"


AXE_VERSION = "4.14.1"  # the same as .ci/run installs


def axe_script(folder=None):
    """axe-core's script: from the folder HASHPROBE_AXE names (CI installs it
    there once), else from folder, installed there first with npm when
    missing; None when there is none."""
    given = os.environ.get("HASHPROBE_AXE")
    path = os.path.join(given or folder or "", "node_modules", "axe-core", "axe.min.js")
    if not given and folder and not os.path.exists(path) and shutil.which("npm"):
        # CTest runs the parts that want it side by side: one installs, the
        # others wait for it rather than write the same folder at once.
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "install.lock"), "w") as lock:
            if fcntl:  # POSIX; elsewhere the parts take their chance
                fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(path):
                subprocess.run(["npm", "install", "--prefix", folder, "--no-save", "--no-audit", "--no-fund",
                                "axe-core@" + AXE_VERSION], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=300)
    if not (given or folder) or not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as file:
        return file.read()


class Unsupported(Exception):
    """What this engine's protocol cannot do."""


def chosen():
    """The engine HASHPROBE_ENGINE names; chromium when it is unset."""
    name = os.environ.get("HASHPROBE_ENGINE", "") or "chromium"
    if name not in ENGINES:
        raise SystemExit("HASHPROBE_ENGINE=%s: not one of %s" % (name, ", ".join(ENGINES)))
    return name


def _which(names):
    for name in names:
        path = name if os.path.isabs(name) else shutil.which(name)
        if path and os.access(path, os.X_OK):
            return path
    return None


def missing_tools(engine):
    """What the machine lacks to run engine: names of packages' programs."""
    if engine == "chromium":
        return [] if view_devtools.find_browser() else [view_devtools.BROWSERS[0]]
    if engine == "firefox":
        return [] if _which(FIREFOXES) else [FIREFOXES[0]]
    lacking = []
    if not _which(["WebKitWebDriver"]):
        lacking.append("WebKitWebDriver (webkit2gtk-driver)")
    if not _which(MINIBROWSERS):
        lacking.append("MiniBrowser (webkit2gtk-driver)")
    if not os.environ.get("DISPLAY") and not _which(["Xvfb"]):
        lacking.append("Xvfb (xvfb)")
    return lacking


def require(engine=None):
    """The engine to test in, HASHPROBE_ENGINE's unless named; when the
    machine lacks it, the script ends: skipped, or failed in CI."""
    engine = engine or chosen()
    lacking = missing_tools(engine)
    if lacking:
        host_tools.missing(lacking, "the page tests in %s need them" % engine)
    return engine


def launch(engine=None):
    """A browser of engine (HASHPROBE_ENGINE's unless named), showing about:blank."""
    engine = engine or chosen()
    return {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}[engine]()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# The W3C WebDriver key values, which BiDi takes as well, for the keys the
# tests press by name; any other key is a character that types itself.
# Enter is the main keyboard's (U+E007 is the keypad's, which Firefox does
# not take to press a button), and the blank is Space's key, as a character
# it would only type itself.
WEBDRIVER_KEYS = {" ": "\ue00d", "Backspace": "\ue003", "Tab": "\ue004", "Enter": "\ue006", "Shift": "\ue008", "Control": "\ue009",
                  "Alt": "\ue00a", "Escape": "\ue00c", "PageUp": "\ue00e", "PageDown": "\ue00f", "End": "\ue010",
                  "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014",
                  "ArrowDown": "\ue015", "Meta": "\ue03d"}


def key_actions(key, modifiers=()):
    """One key pressed with modifiers held, as a WebDriver key action source."""
    value = WEBDRIVER_KEYS.get(key, key)
    held = [WEBDRIVER_KEYS[m] for m in modifiers]
    steps = [{"type": "keyDown", "value": m} for m in held]
    steps += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
    steps += [{"type": "keyUp", "value": m} for m in reversed(held)]
    return {"type": "key", "id": "keyboard", "actions": steps}


def click_actions(x, y):
    return {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": round(x), "y": round(y)},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}


def wheel_actions(x, y, delta_y):
    return {"type": "wheel", "id": "wheel", "actions": [{"type": "scroll", "x": round(x), "y": round(y),
                                                         "deltaX": 0, "deltaY": round(delta_y)}]}


class WebDriverInput:
    """Keys, text, clicks and the wheel as WebDriver action sources, which
    BiDi (Firefox) and W3C WebDriver (WebKitGTK) take alike; the engine's
    _perform sends them."""
    def press(self, key, modifiers=()):
        self._perform(key_actions(key, modifiers))

    def insert_text(self, text):
        steps = []
        for c in text:
            steps += [{"type": "keyDown", "value": c}, {"type": "keyUp", "value": c}]
        self._perform({"type": "key", "id": "keyboard", "actions": steps})

    def click_at(self, x, y):
        self._perform(click_actions(x, y))

    def wheel(self, x, y, delta_y):
        self._perform(wheel_actions(x, y, delta_y))


# The middle of an element, scrolled into view, once the scroll has been
# laid out (WebKit may scroll at the next frame).
CENTRE_OF = """new Promise((done) => { const e = document.querySelector(%s); e.scrollIntoView({ block: 'center' });
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const r = e.getBoundingClientRect(); done([r.left + r.width / 2, r.top + r.height / 2]); })); })"""


def wait_until_ready(evaluate, url, seconds=PATIENCE):
    """Returns once the page at url, navigated to, says it is ready
    (document.body.dataset.ready), its script having run; evaluate runs an
    expression in it, raising RuntimeError while there is no document."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            if evaluate("document.readyState") == "complete" and \
                    evaluate("document.body && document.body.dataset.ready") == "true":
                return
        except RuntimeError:
            pass
        time.sleep(0.05)
    raise RuntimeError("the page did not get ready: " + url)


class Engine:
    """What every engine's browser does. A subclass gives the protocol's
    calls; what is written here once is the same in every engine."""
    engine = None
    version = ""
    prints = False  # print_pdf works

    def open(self, url):
        """Goes to url and returns once the page says it is ready
        (document.body.dataset.ready), its script having run."""
        self.navigate(url)
        wait_until_ready(self.evaluate, url)

    def reopen(self, url):
        """open, by way of a blank page: an address that differs from the
        one shown only after its # loads afresh too."""
        self.navigate("about:blank")
        self.open(url)

    def type(self, keys):
        """Keys pressed one after another, by press's names."""
        for key in keys:
            self.press(key)

    def click(self, selector):
        """A mouse click at the middle of the element selector picks, scrolled into view."""
        x, y = self.evaluate(CENTRE_OF % json.dumps(selector), wait=True)
        self.click_at(x, y)

    def document_html(self):
        """The document as markup, as --dump-dom writes it."""
        return self.evaluate("document.documentElement.outerHTML")

    def expect_download(self):
        """Before the page is made to save a file: the downloads folder emptied."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))

    def downloaded(self, name, size, seconds=60):
        """The bytes of the file name the page saved, once size bytes of it are there."""
        path = os.path.join(self.downloads, name)
        deadline = time.time() + seconds
        while not (os.path.exists(path) and os.path.getsize(path) == size) and time.time() < deadline:
            time.sleep(0.05)
        with open(path, "rb") as file:
            return file.read()

    def problems(self):
        """Uncaught errors and what the Content-Security-Policy refused since
        the last call, where the protocol tells them; None where it does not."""
        return None

    # What only some engines do.
    def print_pdf(self, **options):
        raise Unsupported("printing to PDF is Chromium's (Page.printToPDF)")

    def emulate_media(self, media):
        raise Unsupported("emulating print media is Chromium's (Emulation.setEmulatedMedia)")

    def emulate_focus(self, enabled):
        """As in a window that has the focus, where focus shows: only headless
        Chromium needs telling; the others' windows have it."""

    def emulate_reduced_motion(self, reduced):
        raise Unsupported("emulating prefers-reduced-motion is Chromium's (Emulation.setEmulatedMedia)")

    def add_init_script(self, source):
        raise Unsupported("a script before the page's own: Chromium and Firefox only")

    def remove_init_script(self, handle):
        raise Unsupported("a script before the page's own: Chromium and Firefox only")


# ---- Chromium ---------------------------------------------------------------------------------------


class Chromium(Engine, view_devtools.Browser):
    engine = "chromium"
    prints = True

    # The keys' virtual key codes, as Windows numbers them, which DevTools takes.
    VIRTUAL = {"Backspace": 8, "Tab": 9, "Enter": 13, "Escape": 27, " ": 32, "PageUp": 33, "PageDown": 34, "End": 35,
               "Home": 36, "ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40}
    MODIFIER_BITS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}

    def __init__(self, executable=None):
        """executable: the browser's path; a Chromium found on PATH if None."""
        view_devtools.Browser.__init__(self, executable)
        self.version = self.call("Browser.getVersion").get("product", "")
        self.downloads = tempfile.mkdtemp()
        self.call("Page.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)

    print_pdf = view_devtools.Browser.print_pdf

    def navigate(self, url):
        self.call("Page.enable")
        self.call("Page.navigate", url=url)

    def press(self, key, modifiers=()):
        """One key down and up; a character types itself, unless Control or
        Alt is held; the keys of VIRTUAL by name."""
        character = len(key) == 1 and key != " "
        if character:
            upper = key.upper()
            code = ("Digit" + key if key.isdigit() else "Key" + upper if key.isalpha() and key.isascii() else "")
            virtual = ord(upper) if key.isascii() and key.isalnum() else 0
        else:
            code, virtual = ("Space" if key == " " else key), self.VIRTUAL[key]
        bits = sum(self.MODIFIER_BITS[m] for m in modifiers)
        text = {" ": " ", "Enter": "\r"}.get(key, key if character else "")
        if bits & 3:
            text = ""
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=virtual,
                      modifiers=bits, text=text if kind == "keyDown" else "")

    def insert_text(self, text):
        """text typed into the focused element, as an input method would."""
        self.call("Input.insertText", text=text)

    def click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def wheel(self, x, y, delta_y):
        self.call("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=0, deltaY=delta_y)

    def reset_viewport(self):
        self.call("Emulation.clearDeviceMetricsOverride")

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])

    def set_files(self, selector, paths):
        document = self.call("DOM.getDocument")["root"]["nodeId"]
        node = self.call("DOM.querySelector", nodeId=document, selector=selector)["nodeId"]
        self.call("DOM.setFileInputFiles", files=list(paths), nodeId=node)

    def frame_evaluate(self, url, expression):
        """expression's value in the frame whose document's address is url
        (a sandboxed frame is a target of its own here); None while the
        frame has no document to run it in."""
        targets = self.call("Target.getTargets")["targetInfos"]
        frame = next((t["targetId"] for t in targets if t["type"] == "iframe" and t["url"] == url), None)
        if frame is None:
            return None
        session = self.call("Target.attachToTarget", targetId=frame, flatten=True)["sessionId"]
        try:
            result = self.call("Runtime.evaluate", in_session=session, expression=expression, returnByValue=True)
            return result.get("result", {}).get("value")
        except RuntimeError as error:
            # Between two documents: the old one is gone, the new one has no context yet.
            if "execution context" in str(error) or "navigated or closed" in str(error):
                return None
            raise
        finally:
            self.call("Target.detachFromTarget", sessionId=session)

    def emulate_media(self, media):
        self.call("Emulation.setEmulatedMedia", media=media)

    def emulate_focus(self, enabled):
        self.call("Emulation.setFocusEmulationEnabled", enabled=enabled)

    def emulate_reduced_motion(self, reduced):
        self.call("Emulation.setEmulatedMedia",
                  features=[{"name": "prefers-reduced-motion", "value": "reduce" if reduced else "no-preference"}])

    def add_init_script(self, source):
        return self.call("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]

    def remove_init_script(self, handle):
        self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=handle)

    def close(self):
        view_devtools.Browser.close(self)
        shutil.rmtree(self.downloads, ignore_errors=True)


# ---- Firefox, over WebDriver BiDi ---------------------------------------------------------------------

FIREFOX_PREFERENCES = {
    # Downloads go to the profile's own folder at once, with no question.
    "browser.download.folderList": 2,
    "browser.download.useDownloadDir": True,
    "browser.download.always_ask_before_handling_new_types": False,
    "browser.download.alwaysOpenPanel": False,
    "browser.download.start_downloads_in_tmp_dir": False,
    "browser.helperApps.neverAsk.saveToDisk": "application/octet-stream,text/plain",
    # Nothing of its own on the network, no first-run pages.
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.safebrowsing.update.enabled": False,
}


def bidi_value(remote):
    """A BiDi remote value as Python data."""
    kind = remote.get("type")
    value = remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}.get(value, value) \
            if isinstance(value, str) else value
    if kind in ("string", "boolean"):
        return value
    if kind == "bigint":
        return int(value)
    if kind in ("array", "set", "nodelist", "htmlcollection"):
        return [bidi_value(item) for item in value or []]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else bidi_value(k)): bidi_value(v) for k, v in value or []}
    return remote  # a node, a window, a function: as BiDi gives it


class WebSocketClient(view_devtools.Browser):
    """view_devtools' websocket alone, without its Chromium."""

    def __init__(self, url):
        self.socket = view_devtools.Browser._connect(url)


# Enter presses a focused button at its keypress, Space at its keyup, when
# no handler prevented the key going down; listened for on the window, after
# the page's own handlers.
PRESS_FOCUSED_BUTTON = """((key) => {
  const button = document.activeElement;
  if (!button || !button.matches('button, input[type=button], input[type=submit], input[type=reset]')) return;
  let prevented = false;
  const down = (event) => { if (event.key === key) prevented = event.defaultPrevented; };
  const press = (event) => {
    if (event.key !== key) return;
    window.removeEventListener('keydown', down);
    window.removeEventListener(event.type, press);
    if (!prevented && !event.defaultPrevented && event.target === button && !button.disabled) button.click();
  };
  window.addEventListener('keydown', down);
  window.addEventListener(key === 'Enter' ? 'keypress' : 'keyup', press);
})(%s)"""


class Firefox(WebDriverInput, Engine):
    engine = "firefox"

    def __init__(self):
        executable = _which(FIREFOXES)
        if executable is None:
            raise RuntimeError("no Firefox on PATH (%s)" % ", ".join(FIREFOXES))
        self.profile = tempfile.mkdtemp()
        self.downloads = tempfile.mkdtemp()
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in dict(FIREFOX_PREFERENCES, **{"browser.download.dir": self.downloads}).items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        port = free_port()
        self.process = subprocess.Popen([executable, "--headless", "--no-remote", "--remote-debugging-port", str(port),
                                         "--profile", self.profile, "--window-size=1200,900", "about:blank"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        deadline = time.time() + PATIENCE
        listening = False
        while not listening and time.time() < deadline:
            line = self.process.stderr.readline()
            if not line and self.process.poll() is not None:
                break
            listening = b"WebDriver BiDi listening" in line
        if not listening:
            self.close()
            raise RuntimeError("Firefox gave no WebDriver BiDi port")
        # Its standard error is read on, so that the browser never waits on a full pipe.
        threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
        self.client = WebSocketClient("ws://127.0.0.1:%d/session" % port)
        self.next_id = 0
        self.log = []
        self.version = self.call("session.new", capabilities={"alwaysMatch": {"unhandledPromptBehavior": {"default": "ignore"}}}
                                 )["capabilities"].get("browserVersion", "")
        self.version = "Firefox " + self.version
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("session.subscribe", events=["log.entryAdded"])

    def call(self, method, **params):
        self.next_id += 1
        self.client._send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = self.client._receive()
            if reply.get("id") == self.next_id:
                if reply.get("type") == "error":
                    raise RuntimeError("%s: %s: %s" % (method, reply.get("error"), reply.get("message")))
                return reply.get("result", {})
            if reply.get("method") == "log.entryAdded":
                self.log.append(reply["params"])

    def navigate(self, url):
        # A navigation that something else in the page cut short (a frame's
        # document being replaced at that moment, say) fails with
        # NS_BINDING_ABORTED: it is asked for again, a few times at most.
        for attempt in range(3):
            try:
                self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")
                return
            except RuntimeError as error:
                if "NS_BINDING_ABORTED" not in str(error) or attempt == 2:
                    raise
                time.sleep(0.2)

    def _evaluate_in(self, context, expression, wait=False):
        result = self.call("script.evaluate", expression=expression, target={"context": context}, awaitPromise=wait,
                           resultOwnership="none")
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise RuntimeError("script failed: %s" % details.get("text", details))
        return bidi_value(result["result"])

    def evaluate(self, expression, wait=False):
        """The value of expression; with wait, of the promise it gives, once settled."""
        return self._evaluate_in(self.context, expression, wait)

    def frame_evaluate(self, url, expression):
        tree = self.call("browsingContext.getTree", root=self.context)["contexts"][0]
        frame = next((c["context"] for c in tree.get("children") or [] if c.get("url") == url), None)
        if frame is None:
            return None
        try:
            return self._evaluate_in(frame, expression)
        except RuntimeError as error:
            if "no such frame" in str(error) or "context" in str(error).lower() and "discarded" in str(error):
                return None
            raise

    def _perform(self, *sources):
        self.call("input.performActions", context=self.context, actions=list(sources))

    def press(self, key, modifiers=()):
        """One key down and up. Keys that BiDi sends reach the page's
        handlers but do not press a focused button, as Enter and Space do
        in Firefox at a keyboard: the button is pressed here as the browser
        would, unless a handler prevented it."""
        if key in ("Enter", " ") and not modifiers:
            self.evaluate(PRESS_FOCUSED_BUTTON % json.dumps(key))
        WebDriverInput.press(self, key, modifiers)

    def viewport(self, width, height):
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height})

    def reset_viewport(self):
        self.call("browsingContext.setViewport", context=self.context, viewport=None)

    def screenshot(self):
        return base64.b64decode(self.call("browsingContext.captureScreenshot", context=self.context)["data"])

    def set_files(self, selector, paths):
        found = self.call("script.evaluate", expression="document.querySelector(%s)" % json.dumps(selector),
                          target={"context": self.context}, awaitPromise=False, resultOwnership="root")
        element = {"sharedId": found["result"]["sharedId"]}
        self.call("input.setFiles", context=self.context, element=element, files=list(paths))

    def add_init_script(self, source):
        return self.call("script.addPreloadScript", functionDeclaration="() => {\n%s\n}" % source)["script"]

    def remove_init_script(self, handle):
        self.call("script.removePreloadScript", script=handle)

    def problems(self):
        """Uncaught errors and what the Content-Security-Policy refused, as logged since the last call."""
        seen, self.log = self.log, []
        return [entry.get("text", "") for entry in seen
                if entry.get("type") == "javascript" or "Content-Security-Policy" in entry.get("text", "")
                or "Content Security Policy" in entry.get("text", "")]

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)


# ---- WebKitGTK, through WebKitWebDriver -----------------------------------------------------------------

# A statement list cannot be returned as a function's value, which is how
# WebDriver runs a script; and eval, which would give its completion value,
# is what the pages' Content-Security-Policy refuses. So a script is run as
# an expression first and, when that does not parse, as statements, whose
# value is then None. What JavaScriptCore says of a script that does not parse:
NOT_PARSED = re.compile(r"^(SyntaxError|Unexpected|Parser error|Expected|Invalid|Unterminated|Missing|Cannot use)")


class Display:
    """An X display for browsers that need one: the one DISPLAY names, else
    an Xvfb of its own at a free number, shared by every browser of the
    process and ended with it."""
    lock = threading.Lock()
    server = None
    name = None

    @classmethod
    def get(cls):
        with cls.lock:
            if os.environ.get("DISPLAY"):
                return os.environ["DISPLAY"]
            if cls.server is None or cls.server.poll() is not None:
                read, write = os.pipe()
                cls.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24",
                                               "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, start_new_session=True)
                os.close(write)
                number = b""
                deadline = time.time() + PATIENCE
                while not number.endswith(b"\n") and time.time() < deadline:
                    chunk = os.read(read, 16)
                    if not chunk:
                        break
                    number += chunk
                os.close(read)
                if not number.strip():
                    raise RuntimeError("Xvfb did not start")
                cls.name = ":" + number.decode().strip()
                import atexit
                atexit.register(cls.end)
            return cls.name

    @classmethod
    def end(cls):
        if cls.server is not None:
            try:
                os.killpg(cls.server.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            cls.server.wait()
            cls.server = None


CATCH_DOWNLOADS = """(() => {
  window.hashprobeDownloads = {};
  const blobs = new Map(), made = URL.createObjectURL, click = HTMLAnchorElement.prototype.click;
  URL.createObjectURL = (blob) => { const url = made(blob); blobs.set(url, blob); return url; };
  HTMLAnchorElement.prototype.click = function () {
    if (!this.download || !blobs.has(this.href)) return click.call(this);
    const name = this.download;
    blobs.get(this.href).arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      let text = '';
      for (let k = 0; k < bytes.length; k += 8192) text += String.fromCharCode(...bytes.subarray(k, k + 8192));
      window.hashprobeDownloads[name] = btoa(text);
    });
  };
})()"""


class WebKit(WebDriverInput, Engine):
    engine = "webkit"

    def __init__(self):
        self.port = free_port()
        self.home = tempfile.mkdtemp()  # the browser's data and its downloads: a home of its own
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(self.downloads)
        # MiniBrowser's toolbar holds its window at least 447 px wide; shrunk
        # to nothing, the window can be as narrow as a phone's.
        os.makedirs(os.path.join(self.home, ".config", "gtk-3.0"))
        with open(os.path.join(self.home, ".config", "gtk-3.0", "gtk.css"), "w") as css:
            css.write("toolbar, toolbar *, entry, button { min-width: 0; min-height: 0; padding: 0; margin: 0;"
                      " border-width: 0; font-size: 1px; -gtk-icon-transform: scale(0.05); }\n")
        environment = dict(os.environ, DISPLAY=Display.get(), HOME=self.home,
                           XDG_DOWNLOAD_DIR=self.downloads, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                           XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                           XDG_DATA_HOME=os.path.join(self.home, ".local", "share"))
        self.process = subprocess.Popen([_which(["WebKitWebDriver"]), "--port=%d" % self.port], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.session = None
        deadline = time.time() + PATIENCE
        while True:
            try:
                self._request("GET", "/status")
                break
            except (OSError, RuntimeError):
                if time.time() > deadline or self.process.poll() is not None:
                    self.close()
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.05)
        created = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": _which(MINIBROWSERS), "args": ["--automation"]}}}})
        self.session = created["sessionId"]
        self.version = "WebKitGTK " + created["capabilities"].get("browserVersion", "")
        self.chrome = None  # the window's width and height less its page's, once known
        self.viewport(1200, 900)

    def _request(self, method, path, body=None):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=300) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as error:
            value = json.load(error).get("value", {})
            raise RuntimeError("%s %s: %s: %s" % (method, path.split("/")[-1], value.get("error"), value.get("message")))

    def call(self, method, path, body=None):
        return self._request(method, "/session/%s%s" % (self.session, path), body)

    def navigate(self, url):
        self.call("POST", "/url", {"url": url})

    def evaluate(self, expression, wait=False):
        """The value of expression; with wait, of the promise it gives, once
        settled. Statements that are no expression give None."""
        if wait:
            script = ("const done = arguments[arguments.length - 1];"
                      "Promise.resolve((\n%s\n)).then((v) => done([true, v]), (e) => done([false, String(e)]));" % expression)
            ok, value = self._run("/execute/async", script)
            if not ok:
                raise RuntimeError("script failed: " + value)
            return value
        try:
            return self._run("/execute/sync", "return (\n%s\n);" % expression)
        except RuntimeError as error:
            message = str(error).split("javascript error: ", 1)[-1]
            if not NOT_PARSED.match(message):
                raise
        self._run("/execute/sync", expression)
        return None

    def _run(self, path, script):
        try:
            return self.call("POST", path, {"script": script, "args": []})
        except RuntimeError as error:
            if "javascript error" in str(error):
                raise RuntimeError("script failed: " + str(error)) from None
            raise

    def frame_evaluate(self, url, expression):
        frame = self.call("POST", "/element", {"using": "css selector", "value": "iframe"})
        try:
            self.call("POST", "/frame", {"id": frame})
        except RuntimeError:
            return None
        try:
            if self.evaluate("location.href") != url:
                return None
            return self.evaluate(expression)
        except RuntimeError as error:
            if "no such frame" in str(error):
                return None
            raise
        finally:
            self.call("POST", "/frame/parent", {})

    def _perform(self, *sources):
        self.call("POST", "/actions", {"actions": list(sources)})

    def viewport(self, width, height):
        """The window sized so that its page is width x height: the window's
        toolbar and frame measured once, then added."""
        if self.chrome is None:
            self.call("POST", "/window/rect", {"width": width, "height": height})
            inner = self.evaluate("[innerWidth, innerHeight]")
            self.chrome = (width - inner[0], height - inner[1])
        self.call("POST", "/window/rect", {"width": width + self.chrome[0], "height": height + self.chrome[1]})

    def reset_viewport(self):
        self.viewport(1200, 900)

    def screenshot(self):
        return base64.b64decode(self.call("GET", "/screenshot"))

    def set_files(self, selector, paths):
        element = self.call("POST", "/element", {"using": "css selector", "value": selector})
        reference = next(iter(element.values()))
        self.call("POST", "/element/%s/value" % reference, {"text": "\n".join(paths)})

    # MiniBrowser under automation saves no download. What the page offers
    # to save is read instead: the blob of the link it clicks to download.
    def expect_download(self):
        self.evaluate(CATCH_DOWNLOADS)

    def downloaded(self, name, size, seconds=60):
        deadline = time.time() + seconds
        while time.time() < deadline:
            data = self.evaluate("(window.hashprobeDownloads || {})[%s]" % json.dumps(name))
            if data is not None and len(base64.b64decode(data)) == size:
                break
            time.sleep(0.05)
        return base64.b64decode(data or "")

    def close(self):
        if self.session:
            try:
                self._request("DELETE", "/session/%s" % self.session)
            except (OSError, RuntimeError):
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
