#!/usr/bin/env python3
"""A look at hashprobe.html in Firefox (Debian: firefox-esr), headless: opens
the page on an #input= session, waits until the program waits for more
input, prints what the page says of its state and its view, and saves a
screenshot. firefox --screenshot alone shoots at the load event, before the
worker has run; this waits, through WebDriver BiDi (the page tests' driver,
tests/browser_engines.py, which runs every page test in Firefox as well).

  web/firefox_look.py [BUILD-WASM-FOLDER [PNG]]    (default: build-wasm, firefox-look.png)
"""
import os
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import browser_engines  # noqa: E402


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-wasm"
    target = sys.argv[2] if len(sys.argv) > 2 else "firefox-look.png"
    page = os.path.abspath(os.path.join(build, "hashprobe.html"))
    data = b"17\ncat act tac dog god hash probe table slot word key home walk \xff\x01 <b>x</b>\n"
    browser = browser_engines.launch("firefox")
    try:
        browser.viewport(1400, 900)
        browser.open("file://" + page + "#input=" + urllib.parse.quote_from_bytes(data, safe=""))
        deadline = time.time() + 30
        while browser.evaluate("document.body.dataset.waits || '0'") == "0" and time.time() < deadline:
            time.sleep(0.1)
        time.sleep(1)  # the view's frame draws its page
        print("browser:", browser.version)
        print("state:", browser.evaluate("document.body.dataset.state"))
        print("view:", browser.evaluate("document.getElementById('view-note').textContent"),
              "(%s bytes)" % browser.evaluate("document.body.dataset.viewBytes"))
        print("pane ends:", repr(browser.evaluate("document.getElementById('pane').textContent.slice(-120)")))
        with open(target, "wb") as out:
            out.write(browser.screenshot())
        print("wrote", target)
    finally:
        browser.close()


if __name__ == "__main__":
    main()
