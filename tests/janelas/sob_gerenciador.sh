#!/bin/sh
# Runs the window tests once more on a virtual X display framed by a real
# window manager (Xvfb and openbox), where the title bars and borders are
# the window manager's own. Exits 77 (skipped) when either is not installed.
#   sob_gerenciador.sh <test binary> [gtest arguments...]
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run não instalado"; exit 77; }
command -v openbox >/dev/null 2>&1 || { echo "openbox não instalado"; exit 77; }
command -v xprop >/dev/null 2>&1 || { echo "xprop não instalado"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool não instalado"; exit 77; }
if [ -z "$QUELVO_SOB_XVFB" ]; then
    QUELVO_SOB_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The window manager is ready once it names its check window on the root.
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    if [ $i -gt 600 ] || ! kill -0 $wm 2>/dev/null; then
        echo "openbox não iniciou"
        kill $wm 2>/dev/null
        exit 1
    fi
    sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $rc
