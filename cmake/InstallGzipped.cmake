# install_gzipped(SOURCE DESTINATION): installs SOURCE as <name>.gz into DESTINATION. Manual
# pages and Debian changelogs are installed compressed; gzip -n keeps the time stamp out, so
# the same source gives the same bytes.
function(install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND gzip -9 -n -c ${source} > ${compressed}
        DEPENDS ${source}
        VERBATIM)
    string(MAKE_C_IDENTIFIER "gzip_${name}" target)
    add_custom_target(${target} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
endfunction()
