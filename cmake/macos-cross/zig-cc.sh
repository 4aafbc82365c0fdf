#!/bin/sh
# Zig's clang for macOS, installed as cc and c++ in the cross toolchain's bin directory.
#
# CMake describes an Apple target with -arch and -mmacosx-version-min; Zig knows only -target, so
# the two become one -target (the last -mmacosx-version-min wins, as with Apple's clang). One
# architecture per call, given any number of times: two different ones are refused, a universal
# file is joined from thin ones. Zig refuses linker options it does not know
# even when it only compiles (CMake's compiler checks pass -Wl,-v with -c); no linker runs then,
# so they go. Everything is found from this script's own place, so the toolchain can move.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lang=$(basename "$0")

compile=false
for arg; do
  [ "$arg" = -c ] && compile=true
done

arch=
version=
n=$#
while [ "$n" -gt 0 ]; do
  arg=$1
  shift
  n=$((n - 1))
  case $arg in
    -arch)
      [ "$n" -gt 0 ] || { echo "$lang: -arch needs a value" >&2; exit 1; }
      if [ -n "$arch" ] && [ "$arch" != "$1" ]; then
        echo "$lang: one architecture per call, got $arch and $1" >&2
        exit 1
      fi
      arch=$1
      shift
      n=$((n - 1))
      ;;
    -mmacosx-version-min=*) version=${arg#*=} ;;
    -Wl,*) $compile || set -- "$@" "$arg" ;;
    *) set -- "$@" "$arg" ;;
  esac
done

case ${arch:-arm64} in
  arm64) zig_arch=aarch64 ;;
  x86_64) zig_arch=x86_64 ;;
  *) echo "$lang: no macOS architecture \"$arch\"" >&2; exit 1 ;;
esac

ZIG_GLOBAL_CACHE_DIR=$root/cache
ZIG_LOCAL_CACHE_DIR=$root/cache
export ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR
exec "$root/zig" "$lang" -target "$zig_arch-macos${version:+.$version}" "$@"
