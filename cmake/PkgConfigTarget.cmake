# PkgConfig::<prefix>: an imported target for pkg-config modules whose flags are the same at every
# configure. pkg_check_modules(IMPORTED_TARGET) of CMake 3.25 takes a module's "-isystem" folders
# (krb5-gssapi's /usr/include/mit-krb5) as include directories when it has just run pkg-config,
# but as compile options when it reads them from its cache at every later configure: the second
# configure of a build folder changed the command line of every file that uses the module, and
# the next build compiled them all again. Here both come from the module's whole flags, which
# the cache keeps as pkg-config gave them.
function(taskvale_pkg_config_target prefix)
    if(TARGET PkgConfig::${prefix})
        return()
    endif()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${prefix} REQUIRED ${ARGN})
    set(folders)
    set(options)
    set(folder_follows FALSE)
    foreach(flag IN LISTS ${prefix}_CFLAGS)
        if(folder_follows)
            list(APPEND folders ${flag})
            set(folder_follows FALSE)
        elseif(flag STREQUAL "-isystem" OR flag STREQUAL "-I")
            set(folder_follows TRUE)
        elseif(flag MATCHES "^-(isystem|I)(.+)$")
            list(APPEND folders ${CMAKE_MATCH_2})
        else()
            list(APPEND options ${flag})
        endif()
    endforeach()
    add_library(PkgConfig::${prefix} INTERFACE IMPORTED GLOBAL)
    # An imported target's include directories count as the system's: their headers' warnings
    # are not the program's.
    set_target_properties(PkgConfig::${prefix} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${folders}"
        INTERFACE_COMPILE_OPTIONS "${options}"
        INTERFACE_LINK_LIBRARIES "${${prefix}_LINK_LIBRARIES}"
        INTERFACE_LINK_OPTIONS "${${prefix}_LDFLAGS_OTHER}")
endfunction()
