# Link rules of the macOS cross build: Zig's own linker rejects -exported_symbols_list, so every
# executable, module and library is linked by clang with LLVM's Mach-O linker, against the
# libSystem stub, the stub Cocoa framework and the C++ runtime Zig built for the target. The
# architecture and the minimum macOS come with CMake's -arch and -mmacosx-version-min flags.
set(vx_driver "${VX_CROSS_LINKER} --target=arm64-apple-darwin -fuse-ld=lld -nostdlib++")
set(vx_sdk_flags "-L${VX_CROSS_SDK}/usr/lib -F${VX_CROSS_SDK}/System/Library/Frameworks")
set(vx_cxx_runtime "${VX_CROSS_SDK}/usr/lib/libc++.a ${VX_CROSS_SDK}/usr/lib/libc++abi.a")

foreach(lang C CXX)
  set(runtime "")
  if(lang STREQUAL "CXX")
    set(runtime " ${vx_cxx_runtime}")
  endif()
  set(CMAKE_${lang}_LINK_EXECUTABLE
      "${vx_driver} <FLAGS> <CMAKE_${lang}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${vx_sdk_flags}${runtime}")
  # The platform's rules start the compiler; these must start clang instead. The file is read
  # once for each language, and a rule made on an earlier read stays as it is.
  foreach(kind SHARED_LIBRARY SHARED_MODULE)
    set(rule "${CMAKE_${lang}_CREATE_${kind}}")
    string(FIND "${rule}" "${vx_driver} " made)
    string(FIND "${rule}" "<CMAKE_${lang}_COMPILER>" at)
    if(made EQUAL 0)
      continue()
    elseif(at EQUAL -1)
      message(FATAL_ERROR "CMake's CMAKE_${lang}_CREATE_${kind} no longer starts "
                          "<CMAKE_${lang}_COMPILER>, so the macOS cross build cannot hand it to "
                          "clang: \"${rule}\"")
    endif()
    string(REPLACE "<CMAKE_${lang}_COMPILER>" "${vx_driver}" rule "${rule}")
    set(CMAKE_${lang}_CREATE_${kind} "${rule} ${vx_sdk_flags}${runtime}")
  endforeach()
  # Apple's ranlib options are not LLVM's.
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> <TARGET>")
endforeach()
