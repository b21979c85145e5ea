# The whole program cross-built for 64-bit Windows: the MinGW-w64 toolchain, with the
# libraries that scripts/windows/build-windows-deps.sh built from Debian's sources (static Qt and
# OpenSSL) under TASKVALE_WINDOWS_DEPS, and the host's Qt tools for moc, uic and rcc.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

if(NOT TASKVALE_WINDOWS_DEPS)
    set(TASKVALE_WINDOWS_DEPS $ENV{TASKVALE_WINDOWS_DEPS})
endif()
if(NOT TASKVALE_WINDOWS_DEPS)
    message(FATAL_ERROR "Set TASKVALE_WINDOWS_DEPS to the prefix of the Windows libraries")
endif()
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TASKVALE_WINDOWS_DEPS)
list(APPEND CMAKE_FIND_ROOT_PATH ${TASKVALE_WINDOWS_DEPS})
list(APPEND CMAKE_PREFIX_PATH ${TASKVALE_WINDOWS_DEPS})
set(OPENSSL_ROOT_DIR ${TASKVALE_WINDOWS_DEPS})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
