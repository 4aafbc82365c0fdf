# Link rules of the macOS cross build: Zig's own linker rejects -exported_symbols_list, so every
# executable, module and library is linked by clang-14 with LLVM's Mach-O linker, against the
# libSystem stub, the stub Cocoa framework and the C++ runtime Zig built for the target.
set(vx_driver "${VX_CROSS_LINKER} --target=arm64-apple-macos11 -fuse-ld=lld -nostdlib++")
set(vx_sdk_flags "-L${VX_CROSS_SDK}/usr/lib -F${VX_CROSS_SDK}/System/Library/Frameworks")
set(vx_cxx_runtime "${VX_CROSS_SDK}/usr/lib/libc++.a ${VX_CROSS_SDK}/usr/lib/libc++abi.a")

foreach(lang C CXX)
  set(runtime "")
  if(lang STREQUAL "CXX")
    set(runtime " ${vx_cxx_runtime}")
  endif()
  set(CMAKE_${lang}_LINK_EXECUTABLE
      "${vx_driver} <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${vx_sdk_flags}${runtime}")
  foreach(kind SHARED_LIBRARY SHARED_MODULE)
    string(REPLACE "<CMAKE_${lang}_COMPILER>" "${vx_driver}" rule "${CMAKE_${lang}_CREATE_${kind}}")
    set(CMAKE_${lang}_CREATE_${kind} "${rule} ${vx_sdk_flags}${runtime}")
  endforeach()
  # Apple's ranlib options are not LLVM's.
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> <TARGET>")
endforeach()
