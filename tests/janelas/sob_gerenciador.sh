#!/bin/sh
# Runs the window tests once more on a virtual X display framed by a real
# window manager (Xvfb and openbox), where the title bars and borders are
# the window manager's own. Exits 77 (skipped) when either is not installed.
#   sob_gerenciador.sh <test binary> [gtest arguments...]
#
# Many of these runs may start at once (the suite runs tests in parallel,
# and other builds may share the machine): Xvfb picks a free display itself
# (-displayfd) and admits only the cookie of this run, openbox runs with a
# home of its own, and the test starts only once openbox owns the screen.
# The output of both is kept and printed after the test.
for programa in Xvfb xauth openbox xprop xdotool; do
    command -v $programa >/dev/null 2>&1 || { echo "$programa não instalado"; exit 77; }
done

pasta=$(mktemp -d "${TMPDIR:-/tmp}/sob_gerenciador.XXXXXX") || exit 1
xvfb=
wm=
encerra() {
    [ -n "$wm" ] && kill $wm 2>/dev/null
    [ -n "$xvfb" ] && kill $xvfb 2>/dev/null
    wait 2>/dev/null
    rm -rf "$pasta"
}
trap encerra EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mostra_saidas() {
    for log in "$pasta"/xvfb.log "$pasta"/openbox*.log; do
        [ -s "$log" ] || continue
        echo "--- $(basename "$log") ---"
        cat "$log"
    done
}
falha() {
    echo "$1"
    mostra_saidas
    exit 1
}

# The server admits whoever shows the cookie of its file, whatever display
# the file names it for; the display's own entry is added once it is known.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$pasta/Xauthority"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" >"$pasta/xauth.log" 2>&1 ||
    falha "xauth falhou: $(cat "$pasta/xauth.log")"

: >"$pasta/display"
# Without -noreset the server starts afresh each time its last client
# leaves (as the checks below do) and turns away whoever comes meanwhile.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$pasta/display" >"$pasta/xvfb.log" 2>&1 </dev/null &
xvfb=$!
# Xvfb writes its display number once it accepts connections. On a loaded
# machine either program may take many seconds to start: each waits for at
# least a minute, counted in pauses of this script (a machine that stops
# altogether for a while does not use up the wait).
i=0
until grep -q '^[0-9][0-9]*$' "$pasta/display"; do
    kill -0 $xvfb 2>/dev/null || falha "Xvfb não iniciou"
    i=$((i + 1))
    [ $i -gt 1200 ] && falha "Xvfb não iniciou em 60 s"
    sleep 0.05
done
export DISPLAY=":$(cat "$pasta/display")"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie" >"$pasta/xauth.log" 2>&1 ||
    falha "xauth falhou: $(cat "$pasta/xauth.log")"
xprop -root >/dev/null 2>"$pasta/xprop.log" ||
    falha "Xvfb em $DISPLAY não atende: $(cat "$pasta/xprop.log")"

# The window manager is ready once it names its check window on the root.
# One that exits before that is started again, twice at most.
mkdir "$pasta/home"
wm_pronto() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
tentativa=0
while ! wm_pronto; do
    if [ -z "$wm" ] || ! kill -0 $wm 2>/dev/null; then
        [ -n "$wm" ] && wait $wm 2>/dev/null
        tentativa=$((tentativa + 1))
        [ $tentativa -gt 3 ] && falha "openbox não iniciou em $DISPLAY (3 tentativas)"
        HOME="$pasta/home" XDG_CONFIG_HOME="$pasta/home/.config" \
            XDG_CACHE_HOME="$pasta/home/.cache" XDG_DATA_HOME="$pasta/home/.local/share" \
            openbox --sm-disable >"$pasta/openbox$tentativa.log" 2>&1 </dev/null &
        wm=$!
        i=0
    fi
    i=$((i + 1))
    [ $i -gt 1200 ] && falha "openbox não tomou a tela $DISPLAY em 60 s"
    sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
rc=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
wm=
mostra_saidas
exit $rc
