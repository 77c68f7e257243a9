#!/usr/bin/env bash
# Installs the build into a temporary root as a package would (prefix /usr) and
# checks that the installed program finds its help pages and default tag list.
# Arguments: <build folder> <source folder> <probe executable>
set -euo pipefail
build=$1
source=$2
probe=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
prefix=$work/root/usr
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null

[ -x "$prefix/bin/quillon" ] || fail "bin/quillon is not installed"
diff -r "$source/Help" "$prefix/share/quillon/Help" || fail "installed help pages differ"
cmp "$source/taglist/helper.ini" "$prefix/share/quillon/helper.ini" \
  || fail "installed default tag list differs"
[ -f "$prefix/share/icons/hicolor/scalable/apps/quillon.svg" ] || fail "icon is not installed"
desktop-file-validate "$prefix/share/applications/quillon.desktop" \
  || fail "desktop entry does not validate"

# A session of its own: no display, and settings and user data in the temporary folder.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# Beside the installed program the probe resolves the data folder from the same place.
cp "$probe" "$prefix/bin/"
found=$("$prefix/bin/$(basename "$probe")") || fail "the probe found no data beside bin/"
[ "$found" = "$prefix/share/quillon" ] || fail "data folder is $found, not $prefix/share/quillon"

# The installed program itself, given a file that is no page the way "Open with…"
# gives it: it starts up, loading its tag list, hands the file to the desktop's
# opener and ends.
mkdir "$work/stubs"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/opened"\n' "$work" > "$work/stubs/xdg-open"
chmod +x "$work/stubs/xdg-open"
echo "notes" > "$work/notes.txt"
status=0
PATH=$work/stubs:$PATH timeout 120 "$prefix/bin/quillon" "$work/notes.txt" || status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
for _ in $(seq 100); do
  [ -s "$work/opened" ] && break
  sleep 0.1
done
[ "$(cat "$work/opened" 2>/dev/null)" = "$work/notes.txt" ] \
  || fail "the installed program did not hand the file to the desktop's opener"
echo "installed program found its data in $found"
