#!/usr/bin/env bash
# Builds the sample application, makes its bundle with the bundle tool and starts it.
#
#   run-demo.sh TOOL LAUNCHER OUTPUT_DIR
set -euo pipefail
tool=$1 launcher=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)

is_jdk() { [ -x "$1/bin/javac" ] && [ -x "$1/bin/jar" ] && [ -x "$1/bin/jlink" ]; }

jdk=
if [ -n "${JAVA_HOME:-}" ] && is_jdk "$JAVA_HOME"; then
  jdk=$JAVA_HOME
else
  for candidate in /usr/lib/jvm/default-java /usr/lib/jvm/*; do
    if is_jdk "$candidate"; then
      jdk=$candidate
      break
    fi
  done
fi
if [ -z "$jdk" ]; then
  echo "No JDK found: install one with 'apt-get install default-jdk-headless' or set JAVA_HOME" >&2
  exit 1
fi

rm -rf "$out/classes"
"$jdk/bin/javac" -d "$out/classes" "$here/sample/Sample.java"
"$jdk/bin/jar" --create --file "$out/sample.jar" -C "$out/classes" .

# Trained where the JDK can train (Java 25 or later: an older runtime's archive does not survive
# a move of the bundle).
feature=$(sed -n 's/^JAVA_VERSION="\([0-9]*\).*/\1/p' "$jdk/release" 2>/dev/null || true)
train=
if [ "${feature:-0}" -ge 25 ]; then
  train=--train
fi

# $ROOTDIR stays in the configuration; the launcher puts the bundle's path in its place.
"$tool" --launcher "$launcher" --jdk "$jdk" --force \
  --jar "$out/sample.jar" --main sample.Sample \
  --jvm-option -Xss2m --jvm-option '-Dsample.bundle=$ROOTDIR' \
  --arg "first default argument" --arg second \
  --id org.example.Sample --version 1.0 ${train:+"$train"} \
  "$out/Sample.app"

echo "Starting $out/Sample.app/Contents/MacOS/Sample (runtime made by jlink from $jdk)"
exec "$out/Sample.app/Contents/MacOS/Sample"
