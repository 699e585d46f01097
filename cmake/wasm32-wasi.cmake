# Compiles hashprobe to WebAssembly, hashprobe.wasm: a WASI preview-1 command
# that any WASI runtime runs as the program. Debian's packages: clang-19,
# lld-19, wasi-libc, libc++-19-dev-wasm32, libc++abi-19-dev-wasm32 and
# libclang-rt-19-dev-wasm32; binaryen for the browser page, nodejs for the
# tests, which run the module under node's WASI (tests/wasi_run.mjs):
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# CMake knows no WASI platform of its own; cmake/Platform/WASI.cmake is ours.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(wasi_target wasm32-wasi)
find_program(CMAKE_CXX_COMPILER NAMES clang++-19 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET ${wasi_target})
# wasi-libc's headers are in /usr/include/wasm32-wasi and its libraries in
# /usr/lib/wasm32-wasi, where clang looks for that target in the sysroot /usr.
set(CMAKE_SYSROOT /usr)
set(CMAKE_FIND_ROOT_PATH /usr/lib/${wasi_target} /usr/include/${wasi_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# That C++ library is built without exceptions, so the program is too.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# lld for WebAssembly; a stack of 1 MiB rather than its 64 KiB, and the
# memory may grow to all that 32-bit addresses reach; no debugging sections
# (the C++ library brings its own).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,-z,stack-size=1048576 -Wl,--max-memory=4294967296 -Wl,--strip-debug")

# A compile test links a program; the library is static and so is everything.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The tests run the module as a program under node's WASI (behind a flag
# before node 20).
find_program(HASHPROBE_NODE NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH)
if(HASHPROBE_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HASHPROBE_NODE} --experimental-wasi-unstable-preview1
      ${CMAKE_CURRENT_LIST_DIR}/../tests/wasi_run.mjs)
endif()
