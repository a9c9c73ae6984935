#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is missing.
# Usage: scripts/setup.sh [run|test|fuzz|bench]   (default: test, which needs everything
# but the fuzzing compiler; bench adds the profilers)
set -euo pipefail

what="${1:-test}"

run_packages=(
    cmake ninja-build g++ pkg-config
    libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev nlohmann-json3-dev libayatana-appindicator3-dev
)
test_packages=(
    "${run_packages[@]}"
    libgtest-dev libgmock-dev libbenchmark-dev googletest
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
    xvfb xauth xdotool x11-utils openbox python3 python3-gi gir1.2-glib-2.0 dbus-daemon
    weston xwayland
    iproute2 util-linux
    libpng-dev librsvg2-bin optipng nsis desktop-file-utils dpkg-dev lintian
    chromium
)
# Profilers that explain a benchmark figure (docs/performance.md).
bench_packages=("${test_packages[@]}" linux-perf valgrind)

# The fuzz targets: Debian 12's clang 14 cannot read GCC 12's <expected>, and
# clang 16 cannot either, so they build with clang 16 against its own libc++.
fuzz_packages=(
    "${run_packages[@]}"
    clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev
)

case "$what" in
    run) wanted=("${run_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    fuzz) wanted=("${fuzz_packages[@]}") ;;
    bench) wanted=("${bench_packages[@]}") ;;
    *) echo "usage: $0 [run|test|fuzz|bench]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
