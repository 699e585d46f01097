"""How the browser tests (view_page_test.py, view_teaching_test.py,
web_page_test.py) choose and count their checks. Each names its checks in
parts of about equal length, which CTest runs side by side, and what an
engine leaves out, with the reason beside it; this module reads the command
line, picks the checks, says what is left out and why, and counts them:

  SCRIPT WORDS... [--part NAME | CHECK-NAME...]
      one part's checks, or those named, or every one, in the engine that
      HASHPROBE_ENGINE names (browser_engines.py), less what it leaves out
  SCRIPT --list-parts
      "ENGINE PART", a line for each part in each engine that runs it: what
      tests/CMakeLists.txt reads when it is configured, a CTest test a line,
      so that the parts are named in the scripts alone

A part is a list of checks, in the order they run, or a tuple of such lists
that the script runs its own way (side by side, say). What a script leaves
out maps a part's name, or a check, to {engine: why}: a part left out in an
engine is not listed for it, a check left out is passed over there, saying
why. Without the engine's browser the script ends skipped (status 77), or
failed in CI (browser_engines.require).
"""
import argparse
import sys

import browser_engines
import host_tools
from checker import Checker


def command_line(description, words):
    """The options of a browser test whose own words, before a part or the
    names of checks, are named in words (in order); .engine is the engine
    HASHPROBE_ENGINE names. --list-parts needs none of the words, and
    leaves .engine None."""
    listing = "--list-parts" in sys.argv[1:]
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    for word in words:
        parser.add_argument(word, metavar=word.upper(), nargs="?" if listing else None, default="")
    parser.add_argument("--part", help="the part to run")
    parser.add_argument("--list-parts", action="store_true", help="list each engine and part that CTest runs, and end")
    parser.add_argument("checks", nargs="*", metavar="CHECK-NAME", help="checks to run alone")
    options = parser.parse_args()
    if options.part and options.checks:
        parser.error("either a part or the names of checks")
    options.engine = None if listing else browser_engines.chosen()
    return options


def checks_of(part):
    """A part's checks, in one list."""
    return [run for pool in part for run in pool] if isinstance(part, tuple) else list(part)


def kept_of(part, keep):
    """A part's checks that keep(check) keeps, in the part's shape."""
    if isinstance(part, tuple):
        return tuple([run for run in pool if keep(run)] for pool in part)
    return [run for run in part if keep(run)]


def listed(parts, left_out):
    """(engine, part) for each part in each engine that does not leave it out."""
    return [(engine, name) for engine in browser_engines.ENGINES for name in parts
            if engine not in left_out.get(name, {})]


def run(options, parts, left_out, run_checks):
    """Runs the checks options choose, in HASHPROBE_ENGINE's engine:
    run_checks(check, chosen) with a Checker and [(part name, the part's
    checks kept)], each part in its shape; the exit status. With
    --list-parts, lists the engines' parts instead."""
    every = [run for part in parts.values() for run in checks_of(part)]
    assert len(every) == len(set(every)), "every check is in one part"
    for key, engines in left_out.items():
        assert key in parts or key in every, "left out: %r is neither a part nor a check" % (key,)
        assert set(engines) <= set(browser_engines.ENGINES), "left out in %s: no such engine" % ", ".join(engines)
    if options.list_parts:
        for engine, name in listed(parts, left_out):
            print(engine, name)
        return 0
    if options.part is not None and options.part not in parts:
        raise SystemExit("--part %s: not one of %s" % (options.part, ", ".join(parts)))
    unknown = set(options.checks) - {run.__name__ for run in every}
    if unknown:
        raise SystemExit("no such check: %s" % ", ".join(sorted(unknown)))
    engine = browser_engines.require(options.engine)
    wanted = lambda run: not options.checks or run.__name__ in options.checks
    chosen = []
    for name in [options.part] if options.part else list(parts):
        if not any(wanted(run) for run in checks_of(parts[name])):
            continue
        why = left_out.get(name, {}).get(engine)
        if why:
            print("left out in %s: the part %s: %s" % (engine, name, why))
            continue

        def keep(run):
            why = left_out.get(run, {}).get(engine)
            if why and wanted(run):
                print("left out in %s: %s: %s" % (engine, run.__name__, why))
            return wanted(run) and not why
        part = kept_of(parts[name], keep)
        if checks_of(part):
            chosen.append((name, part))
    if not chosen:
        # The script's own choice, not a tool the machine lacks: skipped, in CI too.
        print("SKIP: every check chosen is left out in %s" % engine)
        sys.exit(host_tools.SKIPPED)
    check = Checker()
    run_checks(check, chosen)
    return check.finish()
