#!/usr/bin/env bash
# Builds the Debian package of the Linux client from the built launcher, client and
# WebKitGTK engine's module.
# Usage: scripts/build_deb.sh LAUNCHER CLIENT MODULE VERSION OUTPUT.deb
# The package holds the stripped launcher as /usr/bin/quillvane, the stripped client
# marked "DEB" (config/bundle_kind.h) and the stripped module in /usr/lib/quillvane
# (where the launcher and the client look for them), the
# desktop entry, the icons in the hicolor theme, the manual page, the copyright and
# changelog files and lintian's overrides (config/packaging/); its dependencies are
# the shared libraries' packages as dpkg-shlibdeps finds them for both (GTK 3,
# WebKitGTK 4.1 and the C/C++ runtimes). File times are SOURCE_DATE_EPOCH when set, else the last commit's time
# (the changelog entry's date outside a git checkout), so that the same sources give
# the same package.
set -euo pipefail

if (($# != 5)); then
    echo "usage: $0 LAUNCHER CLIENT MODULE VERSION OUTPUT.deb" >&2
    exit 2
fi
binary="$1"
client_binary="$2"
module="$3"
version="$4"
output="$5"
root="$(cd "$(dirname "$0")/.." && pwd)"
packaging="$root/config/packaging"

# The changelog's latest entry must be the version being packaged.
changelog_version="$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)"
if [[ "$changelog_version" != "$version" ]]; then
    echo "config/packaging/changelog names version '$changelog_version', not $version" >&2
    exit 1
fi
# Outside a git checkout, the changelog entry's date stands in for the commit's.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)" || SOURCE_DATE_EPOCH=""
    if [[ -z "$SOURCE_DATE_EPOCH" ]]; then
        SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp)"
    fi
fi
export SOURCE_DATE_EPOCH

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
umask 022

install -D -m 0755 "$binary" "$stage/usr/bin/quillvane"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/quillvane"
client="usr/lib/quillvane/$(basename "$client_binary")"
install -D -m 0755 "$client_binary" "$stage/$client"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/$client"
"$root/scripts/mark_package_kind.sh" "$stage/$client" DEB
engine="usr/lib/quillvane/$(basename "$module")"
install -D -m 0644 "$module" "$stage/$engine"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/$engine"
install -D -m 0644 "$packaging/quillvane.desktop" \
    "$stage/usr/share/applications/quillvane.desktop"
for size in 16 24 32 48 64 128 256; do
    install -D -m 0644 "$root/config/icons/${size}x${size}.png" \
        "$stage/usr/share/icons/hicolor/${size}x${size}/apps/quillvane.png"
done
doc="$stage/usr/share/doc/quillvane"
install -D -m 0644 "$packaging/copyright" "$doc/copyright"
install -d -m 0755 "$stage/usr/share/man/man1"
gzip -9nc "$packaging/changelog" >"$doc/changelog.gz"
gzip -9nc "$packaging/quillvane.1" >"$stage/usr/share/man/man1/quillvane.1.gz"
chmod 0644 "$doc/changelog.gz" "$stage/usr/share/man/man1/quillvane.1.gz"
install -D -m 0644 "$packaging/lintian-overrides" "$stage/usr/share/lintian/overrides/quillvane"

# dpkg-shlibdeps reads a source package's control file; give it a minimal one.
mkdir -p "$work/debian"
printf 'Source: quillvane\n\nPackage: quillvane\nArchitecture: any\n' >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O -e"stage/usr/bin/quillvane" -e"stage/$client" -e"stage/$engine" 2>/dev/null |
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
Recommends: chromium
Section: net
Priority: optional
Description: desktop client for Quillvane voice, video and screen-sharing rooms
 Quillvane — sala de voz, vídeo e tela sobre WebRTC.
 .
 A window that hosts the room server's page, tells the page which server to
 use and gives it a guarded bridge to a fixed set of desktop functions. The
 page runs in the system's Chromium, which calls need, or without it in a
 WebKitGTK web view. When the page cannot be
 loaded, the window says why and tries again by itself.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$(dirname "$output")"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$output" >/dev/null
