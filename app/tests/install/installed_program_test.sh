#!/usr/bin/env bash
# Installs Morvel from a build folder into a temporary prefix, checks what
# lies there (the desktop entry with desktop-file-validate), then starts the
# installed program under Xvfb with German chosen in its settings and reads
# its window through the accessibility bus, as a screen reader would: the
# tabs must be German (the catalogue found in share/morvel/) and the tag
# pool must hold the example categories (Example.dat found there too).
#   installed_program_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in desktop-file-validate xvfb-run dbus-daemon /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is missing (scripts/deps installs it)"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/morvel share/morvel/Example.dat share/morvel/translations/morvel_de.qm \
         share/applications/morvel.desktop share/icons/hicolor/scalable/apps/morvel.svg; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
desktop-file-validate "$prefix/share/applications/morvel.desktop" || fail "the desktop entry is not valid"
echo "installed under $prefix; the desktop entry is valid"

# A home of its own: German chosen, a root folder, no pool yet.
home=$tmp/home
mkdir -p "$home/.local/share/morvel" "$home/Docs"
printf '[Prompts]\nLanguage=de\n\n[Dateien]\nVerzeichnis=%s/Docs/\n' "$home" > "$home/.local/share/morvel/config.ini"

cat > "$tmp/inside.sh" <<'INSIDE'
set -euo pipefail
dbus-daemon --session --nofork --print-address=1 > "$TMP/bus" 2>/dev/null & echo $! >> "$TMP/pids"
for _ in $(seq 100); do [ -s "$TMP/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$TMP/bus") QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & echo $! >> "$TMP/pids"
# Started from another folder, as a desktop starts it.
(cd / && HOME="$HOME_DIR" XDG_DATA_HOME= XDG_CONFIG_HOME= ASAN_OPTIONS=detect_leaks=0 \
   "$PREFIX/bin/morvel" > "$TMP/morvel.log" 2>&1) & echo $! >> "$TMP/pids"
/usr/bin/python3 - <<'PY'
import sys, time, pyatspi

def names(node, out, depth=0):
    try:
        out.append((node.getRoleName(), node.name or ''))
        for i in range(min(node.childCount, 300)):
            if depth < 40:
                names(node.getChildAtIndex(i), out, depth + 1)
    except Exception:
        pass

want_tabs = ['Organisieren', 'Suchen', 'Optionen']
seen = []
deadline = time.time() + 60
while time.time() < deadline:
    desk = pyatspi.Registry.getDesktop(0)
    apps = [desk.getChildAtIndex(i) for i in range(desk.childCount)]
    apps = [a for a in apps if a is not None and (a.name or '').lower() == 'morvel']
    seen = []
    for a in apps:
        names(a, seen)
    tabs = [n for r, n in seen if r == 'page tab']
    if all(t in tabs for t in want_tabs) and any(n == 'Document type' for r, n in seen):
        print('the installed program shows the tabs', tabs, 'and the example pool')
        sys.exit(0)
    time.sleep(0.5)
print('FAIL: the installed program did not show German tabs and the example pool; it showed:', file=sys.stderr)
for r, n in seen[:80]:
    print('  ', r, repr(n), file=sys.stderr)
sys.exit(1)
PY
INSIDE
: > "$tmp/pids"
status=0
TMP=$tmp HOME_DIR=$home PREFIX=$prefix xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" \
  bash "$tmp/inside.sh" || status=$?
while read -r p; do kill "$p" 2>/dev/null || true; done < "$tmp/pids"
if [ $status -ne 0 ]; then
  echo "--- the program's output:" >&2
  cat "$tmp/morvel.log" >&2 || true
  exit $status
fi
echo "PASS"
