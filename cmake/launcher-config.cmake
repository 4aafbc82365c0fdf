# The macros a launcher configuration's values may hold, each standing for a directory of the
# bundle: read by the launcher and the fuzz targets (a generated header), the bundle tool (a file
# of its jar) and the README check.
set(VX_MACRO_APPDIR "$APPDIR")
set(VX_MACRO_ROOTDIR "$ROOTDIR")
set(VX_MACRO_BINDIR "$BINDIR")
set(VX_MACROS ${VX_MACRO_APPDIR} ${VX_MACRO_ROOTDIR} ${VX_MACRO_BINDIR})
