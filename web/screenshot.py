#!/usr/bin/env python3
"""Makes the README's picture of the page, docs/hashprobe-page.png: a session
in progress in headless Chromium, through the DevTools protocol as the
page's tests drive it (the program runs in a worker, which a plain
--screenshot does not wait for).

  web/screenshot.py [BUILD-WASM-FOLDER]      (default: build-wasm)
"""
import base64
import os
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import browser_engines  # noqa: E402


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-wasm"
    page = os.path.abspath(os.path.join(build, "hashprobe.html"))
    # Seventeen slots and thirteen words, the last one's walk probing; the
    # next word typed but not yet sent.
    data = b"17\ncat act tac dog god hash probe table slot word key home walk\n"
    browser = browser_engines.Chromium()
    try:
        browser.call("Emulation.setDeviceMetricsOverride", width=1400, height=900, deviceScaleFactor=1, mobile=False)
        browser.open("file://" + page + "#input=" + urllib.parse.quote_from_bytes(data, safe=""))
        deadline = time.time() + 30
        while browser.evaluate("document.body.dataset.waits || '0'") == "0" and time.time() < deadline:
            time.sleep(0.05)
        browser.call("Input.insertText", text="step")
        time.sleep(1)  # the view's frame draws its page
        shot = browser.call("Page.captureScreenshot", format="png")["data"]
    finally:
        browser.close()
    target = os.path.join(HERE, "..", "docs", "hashprobe-page.png")
    with open(target, "wb") as out:
        out.write(base64.b64decode(shot))
    print("wrote docs/hashprobe-page.png")


if __name__ == "__main__":
    main()
