# Sourced by the end-to-end benchmarks: the release workstation on a fresh demo installation,
# logged in by keystrokes under Xvfb, with the simulator as its controller over TCP on node
# 0010, fed through file descriptor 3. Needs: build, port, display, pin (an array, may be empty).
# Gives: home, ws, sim, xvfb, and the functions sql, count, rss, cpu.
home=$(mktemp -d)
cleanup() { kill $ws $sim $xvfb 2>/dev/null || true; wait 2>/dev/null || true; exec 3>&- || true; rm -rf "$home"; }
trap cleanup EXIT
scripts/demo-home "$build" "$home" >/dev/null
sed -i "s/^port=.*/port=$port/" "$home/profiles/demo.ini"
export XDG_CONFIG_HOME="$home/config"

sql() { # runs statements on the demo database
  printf "PRAGMA key='kqv7302';\n%s\n" "$1" | sqlcipher "$home/data/demo.accdb" 2>/dev/null
}
count() { # stored mutations
  sql "SELECT COUNT(*) FROM Mutations;" | tail -1
}
rss() { ps -o rss= -p "$ws" | tr -d ' '; }
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; } # user + system clock ticks

start_workstation() {
  mkfifo "$home/simin"
  "${pin[@]}" "$build/zepsim" --tcp 127.0.0.1:$port --nodes 0010 --quiet < "$home/simin" > "$home/sim.out" 2>&1 &
  sim=$!
  exec 3>"$home/simin"
  Xvfb $display -screen 0 1280x800x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  export DISPLAY=$display
  ZEPCENTRAL_HOME="$home" "${pin[@]}" "$build/zepcentral" >/dev/null 2>&1 &
  ws=$!
  local login=""
  for _ in $(seq 100); do
    login=$(xdotool search --onlyvisible --name '^Login required$' 2>/dev/null | head -1) && [ -n "$login" ] && break
    sleep 0.1
  done
  sleep 0.5
  xdotool windowfocus --sync "$login"
  xdotool type --delay 30 admin; xdotool key Tab; xdotool type --delay 30 admin; xdotool key Return
  for _ in $(seq 200); do grep -q 'Sent ping nodes command' "$home/actionlog.log" 2>/dev/null && break; sleep 0.1; done
  sleep 2
}
