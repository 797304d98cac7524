#!/bin/sh
# wine-desktop.sh COMMAND...: runs the command (a test run under Wine, WINEPREFIX and DISPLAY
# set) with the Wine desktop process of the prefix started here first, its output to /dev/null.
# Otherwise Wine starts that process for the first program that needs a desktop, and it keeps
# that program's standard output and error open for as long as any Wine program runs: CTest,
# waiting for the end of that output, would count the program as hanging at its exit.
"$(dirname "$0")/wine64-run.sh" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
desktop=$!
# The desktop ends with this script, also when a signal ends it.
trap 'kill "$desktop" 2>/dev/null; wait "$desktop" 2>/dev/null' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Returns once the desktop is there (a program with a window waits for it), within a minute.
timeout 60 "$(dirname "$0")/wine64-run.sh" rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
"$@"
exit $?
