# 32-bit x86 Linux: older PCs and NAS boxes with an Atom.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZAMTIK_LINUX_TRIPLE i686-linux-gnu)
set(ZAMTIK_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
