#!/usr/bin/env bash
# Builds the sample application, makes its bundle with the bundle tool and starts it.
#
#   run-demo.sh TOOL LAUNCHER JDK FEATURE OUTPUT_DIR
#
# JDK is a JDK with javac, jar and jlink and FEATURE its feature release, as the build found it.
set -euo pipefail
tool=$1 launcher=$2 jdk=$3 feature=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out/classes"
"$jdk/bin/javac" -d "$out/classes" "$here/sample/Sample.java"
"$jdk/bin/jar" --create --file "$out/sample.jar" -C "$out/classes" .

# Trained where the JDK can train (Java 25 or later: an older runtime's archive does not survive
# a move of the bundle).
train=
if [ "$feature" -ge 25 ]; then
  train=--train
fi

# $ROOTDIR stays in the configuration; the launcher puts the bundle's path in its place.
"$tool" --launcher "$launcher" --jdk "$jdk" --force \
  --jar "$out/sample.jar" --main sample.Sample \
  --jvm-option -Xss2m --jvm-option '-Dsample.bundle=$ROOTDIR' \
  --arg "first default argument" --arg second \
  --id org.example.Sample --app-version 1.0 ${train:+"$train"} \
  "$out/Sample.app"

echo "Starting $out/Sample.app/Contents/MacOS/Sample (runtime made by jlink from $jdk)"
exec "$out/Sample.app/Contents/MacOS/Sample"
