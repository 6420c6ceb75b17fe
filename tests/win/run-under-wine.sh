#!/usr/bin/env bash
# Runs a command (ctest) against the Wine prefix in $WINEPREFIX with Wine's own long-lived
# processes (wineserver, services, the desktop explorer) started first with their output
# sent nowhere. Started by a test instead, they would inherit that test's output pipe and
# keep ctest waiting for it long after the test had ended.
set -uo pipefail
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
"$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
exit $status
