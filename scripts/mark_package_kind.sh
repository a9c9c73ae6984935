#!/usr/bin/env bash
# Marks a built executable with the kind of package it ships in: rewrites the last three
# letters of its 27-byte package-kind marker (config/bundle_kind.h) in place.
# Usage: scripts/mark_package_kind.sh FILE DEB|RPM|APP|MSI|NSS
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 FILE DEB|RPM|APP|MSI|NSS" >&2
    exit 2
fi
file="$1"
kind="$2"
case "$kind" in
    DEB | RPM | APP | MSI | NSS) ;;
    *) echo "unknown package kind: $kind" >&2; exit 2 ;;
esac

prefix="__QUILLVANE_BUNDLE_KIND_"
# Byte offsets of every marker (prefix and three letters or underscores).
mapfile -t offsets < <(LC_ALL=C grep -obUaP "${prefix}[A-Z_]{3}" "$file" | cut -d: -f1)
if ((${#offsets[@]} != 1)); then
    echo "$file: expected one package-kind marker, found ${#offsets[@]}" >&2
    exit 1
fi
printf '%s' "$kind" | dd of="$file" bs=1 seek=$((offsets[0] + ${#prefix})) conv=notrunc status=none
