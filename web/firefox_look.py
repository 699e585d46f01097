#!/usr/bin/env python3
"""A look at hashprobe.html in Firefox (Debian: firefox-esr), headless: opens
the page on an #input= session, waits until the program waits for more
input, prints what the page says of its state and its view, and saves a
screenshot. firefox --screenshot alone shoots at the load event, before the
worker has run; this waits, through WebDriver BiDi.

  web/firefox_look.py [BUILD-WASM-FOLDER [PNG]]    (default: build-wasm, firefox-look.png)
"""
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import view_devtools  # noqa: E402  (its websocket, which BiDi speaks too)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-wasm"
    target = sys.argv[2] if len(sys.argv) > 2 else "firefox-look.png"
    page = os.path.abspath(os.path.join(build, "hashprobe.html"))
    data = b"17\ncat act tac dog god hash probe table slot word key home walk \xff\x01 <b>x</b>\n"
    url = "file://" + page + "#input=" + urllib.parse.quote_from_bytes(data, safe="")
    profile = tempfile.mkdtemp()
    port = free_port()
    firefox = subprocess.Popen(["firefox-esr", "--headless", "--remote-debugging-port", str(port), "--profile", profile,
                                "--window-size=1400,900", "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    try:
        deadline = time.time() + 60
        while time.time() < deadline and b"WebDriver BiDi listening" not in firefox.stderr.readline():
            pass
        client = object.__new__(view_devtools.Browser)
        client.socket = view_devtools.Browser._connect("ws://127.0.0.1:%d/session" % port)
        client.next_id = 0

        def call(method, **params):
            client.next_id += 1
            client._send(json.dumps({"id": client.next_id, "method": method, "params": params}))
            while True:
                reply = client._receive()
                if reply.get("id") == client.next_id:
                    if reply.get("type") == "error":
                        raise RuntimeError("%s: %s" % (method, reply))
                    return reply.get("result", {})

        def value(expression):
            return call("script.evaluate", expression=expression, target={"context": context},
                        awaitPromise=False)["result"].get("value")

        call("session.new", capabilities={})
        context = call("browsingContext.getTree")["contexts"][0]["context"]
        call("browsingContext.navigate", context=context, url=url, wait="complete")
        deadline = time.time() + 30
        while value("document.body.dataset.waits || '0'") == "0" and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(1)  # the view's frame draws its page
        print("state:", value("document.body.dataset.state"))
        print("view:", value("document.getElementById('view-note').textContent"),
              "(%s bytes)" % value("document.body.dataset.viewBytes"))
        print("pane ends:", repr(value("document.getElementById('pane').textContent.slice(-120)")))
        shot = call("browsingContext.captureScreenshot", context=context)["data"]
        with open(target, "wb") as out:
            out.write(base64.b64decode(shot))
        print("wrote", target)
    finally:
        os.killpg(firefox.pid, signal.SIGKILL)
        firefox.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
