"""Starts and stops the Wine server for the tests of a Windows build run
under Wine, in the prefix that WINEPREFIX names (made on first use).

Each run of the program under Wine would otherwise start a server of its own,
which inherits the run's standard output and error and keeps them open for
seconds after the program has ended; a test that reads them to the end would
wait that long for every run. One server started here, with its standard
streams elsewhere, serves every run and goes a minute after the last.

  wine_server.py start WINESERVER WINE
  wine_server.py stop WINESERVER
"""
import os
import subprocess
import sys

QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    action, server = sys.argv[1], sys.argv[2]
    if action == "stop":
        subprocess.run([server, "-k"], **QUIET)
        return 0
    os.makedirs(os.environ["WINEPREFIX"], exist_ok=True)
    subprocess.run([server, "-p60"], check=True, **QUIET)
    # Makes the prefix, the first time: some seconds.
    subprocess.run([sys.argv[3], "wineboot", "--init"], check=True, timeout=300, **QUIET)
    return 0


if __name__ == "__main__":
    sys.exit(main())
