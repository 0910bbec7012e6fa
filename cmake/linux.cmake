# Cross-compiling for Linux on another processor with Debian's cross compilers
# (g++-aarch64-linux-gnu, g++-arm-linux-gnueabihf, g++-i686-linux-gnu). The including
# toolchain file sets ZAMTIK_LINUX_TRIPLE and ZAMTIK_QEMU, the qemu-user program
# (qemu-user-static) that runs the tests of the build on this machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ZAMTIK_LINUX_TRIPLE}-g++)
set(CMAKE_C_COMPILER ${ZAMTIK_LINUX_TRIPLE}-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/${ZAMTIK_LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests link the cross compiler's shared C++ library, which qemu finds under -L.
find_program(ZAMTIK_QEMU_PROGRAM qemu-${ZAMTIK_QEMU}-static)
if(ZAMTIK_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZAMTIK_QEMU_PROGRAM} -L /usr/${ZAMTIK_LINUX_TRIPLE})
endif()
