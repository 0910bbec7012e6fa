# 32-bit ARM Linux, ARMv7 with hardware floating point: a Raspberry Pi 2 or later on a
# 32-bit system, older ARM NAS boxes.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZAMTIK_LINUX_TRIPLE arm-linux-gnueabihf)
set(ZAMTIK_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)
