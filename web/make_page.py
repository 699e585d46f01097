"""Makes hashprobe.html: the page's own files with the module, asyncified by
wasm-opt, embedded as base64, and a Content-Security-Policy that lets exactly
this style and this script run, WebAssembly be compiled, and a worker start
from the page's own blob: address; nothing is ever fetched.

  make_page.py --script FILE... --worker-script FILE... PAGE.html PAGE.css MODULE.wasm VIEW-DATA.json
               VIEW.css VIEW.js OUTPUT

The page's script is the files given with --script, and the worker's (one
script from a blob: address) those given with --worker-script, each joined
in the order given: web/CMakeLists.txt lists each once, every file after
those it uses. Both hold the viewer's escapes.js and shortening.js, so that
the pane shows words and shortens long lines as the viewer does; the page's
holds output_feed.js too, the cap on a saved transcript's one home, which
its footer states.

The view beside the pane is hashprobe-view's page, with its own style and
script, in a frame made from the page's text (srcdoc), which is held to this
page's policy as well as its own: so this policy lets the viewer's style
and script run too, by their hashes. That page, for a session not begun, and
the dialogue's texts come in VIEW-DATA.json, which the viewer's page writer
made (make_view_data.mjs): the page carries it as it is, as data.
"""
import argparse
import base64
import hashlib
import os
import sys


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def encoded(data):
    """data in base64, wrapped at 100 columns so that no editor meets one giant line."""
    text = base64.b64encode(data).decode()
    return "\n".join(text[i:i + 100] for i in range(0, len(text), 100))


def main():
    parser = argparse.ArgumentParser(description="Makes hashprobe.html.")
    parser.add_argument("--script", action="append", required=True, metavar="FILE",
                        help="a file of the page's script, in the order they are joined")
    parser.add_argument("--worker-script", action="append", required=True, metavar="FILE",
                        help="a file of the worker's script, in the order they are joined")
    parser.add_argument("files", nargs=7, metavar="FILE")
    arguments = parser.parse_intermixed_args()
    html_file, css_file, module_file, view_data_file, view_css_file, view_script_file, output = arguments.files
    read = lambda name: open(name, encoding="utf-8").read()
    joined = lambda *names: "".join(text + ("" if text.endswith("\n") else "\n") for text in map(read, names))
    html, css = read(html_file), read(css_file)
    script = joined(*arguments.script)
    worker = joined(*arguments.worker_script)
    module = encoded(open(module_file, "rb").read())
    view_data = read(view_data_file).strip()
    for name, text in [("style", css), ("script", script), ("worker", worker), ("view data", view_data)]:
        if "</" in text.replace("<\\/", ""):
            sys.exit("make_page.py: the %s holds '</', which would end its element early" % name)
    policy = ("default-src 'none'; script-src %s %s 'wasm-unsafe-eval'; style-src %s %s; worker-src blob:; "
              "img-src 'none'; connect-src 'none'; base-uri 'none'; form-action 'none'"
              % (csp_hash(script), csp_hash(read(view_script_file)), csp_hash(css), csp_hash(read(view_css_file))))
    page = html
    for marker, text in [("@CSP@", policy), ("@STYLE@", css), ("@WORKER@", worker),
                         ("@MODULE@", module), ("@VIEW_DATA@", view_data), ("@SCRIPT@", script)]:
        if page.count(marker) != 1:
            sys.exit("make_page.py: %s is not in the page once" % marker)
        head, tail = page.split(marker)
        page = head + text + tail
    with open(output + ".new", "w", encoding="utf-8", newline="\n") as out:
        out.write(page)
    os.replace(output + ".new", output)


if __name__ == "__main__":
    main()
