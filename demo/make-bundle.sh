#!/usr/bin/env bash
# Lays out an application bundle that the launcher can start: the reference for packagers.
#
#   make-bundle.sh LAUNCHER JDK APP_JAR MAIN_CLASS OUT/Name.app
#
# The result, for a bundle named Name.app:
#
#   Name.app/Contents/MacOS/Name            the launcher executable; its file name names the config
#   Name.app/Contents/app/Name.cfg          what to start: class path, main class, options, arguments
#   Name.app/Contents/app/<APP_JAR>         the application's jars, next to the config
#   Name.app/Contents/runtime/Contents/Home a Java runtime made with jlink
#   Name.app/Contents/Info.plist            for the desktop; the launcher does not read it
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 LAUNCHER JDK APP_JAR MAIN_CLASS OUT/Name.app" >&2
  exit 2
fi
launcher=$1 jdk=$2 app_jar=$3 main_class=$4 bundle=$5
name=$(basename "$bundle" .app)

rm -rf "$bundle"
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/app" "$bundle/Contents/runtime/Contents"

# The launcher finds everything else from its own path: the bundle is three levels up.
cp "$launcher" "$bundle/Contents/MacOS/$name"
chmod 755 "$bundle/Contents/MacOS/$name"

cp "$app_jar" "$bundle/Contents/app/"

# The config file is named after the executable. $APPDIR is Contents/app, $ROOTDIR the bundle,
# $BINDIR Contents/MacOS. Arguments given on the command line replace the [ArgOptions] ones.
cat > "$bundle/Contents/app/$name.cfg" <<CFG
[Application]
app.classpath=\$APPDIR/$(basename "$app_jar")
app.mainclass=$main_class

[JavaOptions]
java-options=-Xss2m
java-options=-Dsample.bundle=\$ROOTDIR

[ArgOptions]
arguments=first default argument
arguments=second
CFG

# Without app.runtime in the config, the launcher uses Contents/runtime. It loads the runtime's
# Contents/Home/lib/libjli.dylib (or Contents/Home/lib/jli/libjli.dylib).
home="$bundle/Contents/runtime/Contents/Home"
"$jdk/bin/jlink" --add-modules java.base --output "$home" \
  --strip-debug --no-header-files --no-man-pages
# A Linux runtime names its library libjli.so; it finds its home from where that file lies.
if [ ! -e "$home/lib/libjli.dylib" ]; then
  ln -s libjli.so "$home/lib/libjli.dylib"
fi

cat > "$bundle/Contents/Info.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleExecutable</key><string>$name</string>
  <key>CFBundleIdentifier</key><string>org.example.$name</string>
  <key>CFBundleName</key><string>$name</string>
  <key>CFBundlePackageType</key><string>APPL</string>
</dict>
</plist>
PLIST
