# 64-bit ARM Linux: a Raspberry Pi 3, 4 or 5 on a 64-bit system, most ARM NAS boxes.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZAMTIK_LINUX_TRIPLE aarch64-linux-gnu)
set(ZAMTIK_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
