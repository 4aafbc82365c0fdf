#!/bin/sh
# The macOS cross toolchain's own scripts, without the toolchain: the compiler wrapper, moved to
# a fresh directory beside a stand-in zig that records its arguments, and setup's refusal of a
# host it does not run on.
#
# usage: ToolchainTest.sh SOURCE_DIR
set -eu
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A toolchain directory of its own: bin/cc and bin/c++ are the wrapper, zig records each call.
root=$tmp/moved/toolchain
mkdir -p "$root/bin"
cp "$source_dir/cmake/macos-cross/zig-cc.sh" "$root/bin/cc"
cp "$source_dir/cmake/macos-cross/zig-cc.sh" "$root/bin/c++"
cat >"$root/zig" <<'ZIG'
#!/bin/sh
{
  for arg; do
    printf '[%s]' "$arg"
  done
  echo
  echo "cache=$ZIG_GLOBAL_CACHE_DIR"
} >"$(dirname "$0")/call"
ZIG
chmod +x "$root/bin/cc" "$root/bin/c++" "$root/zig"

# check <wrapper> <zig's arguments as recorded> <arguments>...
check() {
  wrapper=$1
  want=$2
  shift 2
  rm -f "$root/call"
  if ! "$root/bin/$wrapper" "$@" 2>"$tmp/err"; then
    fail "$wrapper $*: failed: $(cat "$tmp/err")"
    return
  fi
  have=$(cat "$root/call")
  [ "$have" = "$want" ] || fail "$wrapper $*: zig got $have, expected $want"
}

cache="cache=$root/cache"
# No Apple flags: arm64 and Zig's own minimum.
check cc "[cc][-target][aarch64-macos][a.c]
$cache" a.c
# CMake's flags become the target; the last minimum wins; the other arguments keep their order.
check c++ "[c++][-target][x86_64-macos.12.0][-O2][-c][a b.cpp][-o][a.o]
$cache" -arch x86_64 -mmacosx-version-min=11.0 -O2 -c "a b.cpp" -mmacosx-version-min=12.0 -o a.o
# Linker options go when it only compiles, and stay when it links.
check cc "[cc][-target][aarch64-macos.11.0][-c][a.c]
$cache" -Wl,-v -arch arm64 -c a.c -mmacosx-version-min=11.0
check cc "[cc][-target][aarch64-macos.11.0][a.o][-Wl,-v]
$cache" -arch arm64 -mmacosx-version-min=11.0 a.o -Wl,-v
# The same architecture twice is one.
check cc "[cc][-target][x86_64-macos][-c][a.c]
$cache" -arch x86_64 -c -arch x86_64 a.c

# Refused: two architectures in one call, an unknown one, -arch without a value.
for args in "-arch arm64 -arch x86_64 -c a.c" "-arch ppc -c a.c" "-c a.c -arch"; do
  rm -f "$root/call"
  # shellcheck disable=SC2086
  if "$root/bin/cc" $args 2>"$tmp/err"; then
    fail "cc $args: succeeded"
  elif [ -f "$root/call" ]; then
    fail "cc $args: zig was called"
  elif [ "$(wc -l <"$tmp/err")" -ne 1 ]; then
    fail "cc $args: expected one line, got: $(cat "$tmp/err")"
  fi
done

# Setup on a host that is not Linux x86_64: one line, nothing made.
mkdir -p "$tmp/stub"
cat >"$tmp/stub/uname" <<'UNAME'
#!/bin/sh
case $1 in -s) echo Darwin ;; -m) echo arm64 ;; esac
UNAME
chmod +x "$tmp/stub/uname"
if PATH="$tmp/stub:$PATH" sh "$source_dir/cmake/macos-cross/setup.sh" "$tmp/cache" lipo 11.0 arm64 \
  >"$tmp/out" 2>"$tmp/err"; then
  fail "setup on Darwin arm64: succeeded"
fi
want="macos-cross setup: the cross toolchain runs on Linux x86_64 only, not on Darwin arm64"
[ "$(cat "$tmp/err")" = "$want" ] || fail "setup on Darwin arm64: said \"$(cat "$tmp/err")\""
[ ! -e "$tmp/cache" ] || fail "setup on Darwin arm64: made $tmp/cache"

[ "$failures" -eq 0 ] || exit 1
echo "toolchain scripts: all checks passed"
