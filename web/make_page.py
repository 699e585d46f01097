"""Makes hashprobe.html: the page's own files with the module, asyncified by
wasm-opt, embedded as base64, and a Content-Security-Policy that lets exactly
this style and this script run, WebAssembly be compiled, and a worker start
from the page's own blob: address; nothing is ever fetched.

  make_page.py PAGE.html PAGE.css TERMINAL.js WORKER.js MODULE.wasm OUTPUT
"""
import base64
import hashlib
import os
import re
import sys


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def main():
    html_file, css_file, script_file, worker_file, module_file, output = sys.argv[1:]
    read = lambda name: open(name, encoding="utf-8").read()
    html, css, script, worker = read(html_file), read(css_file), read(script_file), read(worker_file)
    # The page states the cap on a saved transcript that the worker keeps to.
    cap = re.search(r"const TRANSCRIPT_CAP = (\d+) \* 1024 \* 1024;", worker)
    if not cap:
        sys.exit("make_page.py: no TRANSCRIPT_CAP in MiB in the worker")
    cap = cap.group(1) + " MiB"
    module = base64.b64encode(open(module_file, "rb").read()).decode()
    # Base64 wraps at 100 columns, so no editor meets one giant line.
    module = "\n".join(module[i:i + 100] for i in range(0, len(module), 100))
    for name, text in [("style", css), ("script", script), ("worker", worker)]:
        if "</" in text.replace("<\\/", ""):
            sys.exit("make_page.py: the %s holds '</', which would end its element early" % name)
    policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src %s; worker-src blob:; "
              "img-src 'none'; connect-src 'none'; base-uri 'none'; form-action 'none'"
              % (csp_hash(script), csp_hash(css)))
    page = html
    for marker, text in [("@CSP@", policy), ("@STYLE@", css), ("@CAP@", cap), ("@WORKER@", worker),
                         ("@MODULE@", module), ("@SCRIPT@", script)]:
        if page.count(marker) != 1:
            sys.exit("make_page.py: %s is not in the page once" % marker)
        head, tail = page.split(marker)
        page = head + text + tail
    with open(output + ".new", "w", encoding="utf-8", newline="\n") as out:
        out.write(page)
    os.replace(output + ".new", output)


if __name__ == "__main__":
    main()
