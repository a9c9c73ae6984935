#!/usr/bin/env bash
# Builds the Debian package of the Linux client from a built binary.
# Usage: scripts/build_deb.sh BINARY VERSION OUTPUT.deb
# The package holds the stripped binary marked "DEB" (config/bundle_kind.h), the
# desktop entry and the icons in the hicolor theme; its dependencies are the shared
# libraries' packages as dpkg-shlibdeps finds them (GTK 3, WebKitGTK 4.1 and the C/C++
# runtimes).
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 BINARY VERSION OUTPUT.deb" >&2
    exit 2
fi
binary="$1"
version="$2"
output="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
umask 022

install -D -m 0755 "$binary" "$stage/usr/bin/quillvane"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/quillvane"
"$root/scripts/mark_package_kind.sh" "$stage/usr/bin/quillvane" DEB
install -D -m 0644 "$root/config/packaging/quillvane.desktop" \
    "$stage/usr/share/applications/quillvane.desktop"
for size in 16 24 32 48 64 128 256; do
    install -D -m 0644 "$root/config/icons/${size}x${size}.png" \
        "$stage/usr/share/icons/hicolor/${size}x${size}/apps/quillvane.png"
done

# dpkg-shlibdeps reads a source package's control file; give it a minimal one.
mkdir -p "$work/debian"
printf 'Source: quillvane\n\nPackage: quillvane\nArchitecture: any\n' >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O -e"stage/usr/bin/quillvane" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')"
for needed in libgtk-3-0 libwebkit2gtk-4.1-0; do
    if [[ "$depends" != *"$needed"* ]]; then
        echo "dependencies lack $needed: $depends" >&2
        exit 1
    fi
done

mkdir -p "$stage/DEBIAN"
installed_size="$(du -sk --apparent-size "$stage/usr" | cut -f1)"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: quillvane
Version: $version
Architecture: $(dpkg --print-architecture)
Maintainer: Quillvane authors <dev@quillvane.com.br>
Installed-Size: $installed_size
Depends: $depends
Section: net
Priority: optional
Description: Quillvane — sala de voz, vídeo e tela sobre WebRTC
 Desktop client of the Quillvane voice, video and screen-sharing rooms: a
 window that hosts the room server's page in a WebKitGTK web view.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

# Fixed timestamps so that the same inputs give the same package.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-0}"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$(dirname "$output")"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$output" >/dev/null
