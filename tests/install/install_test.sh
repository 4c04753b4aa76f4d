#!/usr/bin/env bash
# The installed game, as a player's machine gets it:
#   install_test.sh staged BUILD    cmake --install into a staging folder (DESTDIR)
#   install_test.sh package BUILD   the Debian package from cpack, unpacked
# Checks that the desktop entry, the icon and the AppStream metainfo are in their places (and
# valid, where the validators are installed), then runs the installed binary headless from
# another folder: the demo passes, and it reads the installed assets, not the source tree's.
set -euo pipefail
how=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "install test ($how): $*" >&2; exit 1; }

case "$how" in
  staged)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
      { cat "$work/install.log"; fail "cmake --install failed"; }
    ;;
  package)
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
      { cat "$work/cpack.log"; fail "cpack failed"; }
    deb=$(ls "$work"/cpack/stopline_*.deb 2>/dev/null | head -1)
    [ -n "$deb" ] || fail "cpack made no stopline_*.deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libsdl2 libyaml-cpp libsqlite3 fonts-dejavu-core; do
      [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed (Depends: $depends)"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = stopline ] || fail "the package is not named stopline"
    dpkg-deb -x "$deb" "$work/root"
    ;;
  *) fail "unknown kind '$how' (staged or package)" ;;
esac

root=$work/root
for f in usr/bin/stopline usr/share/stopline/assets/scenes/scenes.yaml usr/share/stopline/scenarios/demo.yaml \
  usr/share/applications/org.stopline.Stopline.desktop usr/share/icons/hicolor/scalable/apps/org.stopline.Stopline.svg \
  usr/share/metainfo/org.stopline.Stopline.metainfo.xml; do
  [ -e "$root/$f" ] || fail "$f is not installed"
done
grep -qx 'Exec=stopline' "$root/usr/share/applications/org.stopline.Stopline.desktop" || fail "the desktop entry does not run stopline"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/org.stopline.Stopline.desktop" || fail "the desktop entry is not valid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.stopline.Stopline.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "the metainfo is not valid"; }
fi

# From another folder, with no display and nothing of this shell's environment (as a fresh
# account has it): the demo, on the installed assets.
cd "$work"
env -i PATH=/usr/bin:/bin "$root/usr/bin/stopline" --headless >"$work/out" 2>"$work/err" ||
  { cat "$work/err"; fail "the installed game's demo did not pass"; }
grep -q '^passed: ' "$work/err" || { cat "$work/err"; fail "no passed: line"; }
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/stopline" --help | grep -q '^Usage: stopline ' || fail "--help does not name stopline"
# Without its installed scene list the installed game cannot start: it does not fall back on
# the source tree.
rm "$root/usr/share/stopline/assets/scenes/scenes.yaml"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/stopline" --headless >"$work/out" 2>"$work/err" || status=$?
[ $status -eq 3 ] || { cat "$work/err"; fail "without its scene list the installed game exited $status, not 3"; }
grep -q "$root/usr/share/stopline/assets/scenes/scenes.yaml" "$work/err" || { cat "$work/err"; fail "the error does not name the installed scene list"; }
echo "install test ($how): the installed game plays from $root"
