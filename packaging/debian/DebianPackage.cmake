# The Debian package, built by scripts/debian/package-deb.sh: the program with its desktop entry,
# icons, AppStream metainfo and manual page under /usr (CMAKE_INSTALL_PREFIX=/usr), and
# the copyright and changelog files that every Debian package carries. dpkg-shlibdeps
# computes Depends from the libraries the program links (libsecret-1-0 among them, which keeps
# the secrets in the desktop's keyring); the Qt platform plugins are loaded at run time, so no
# library names them and they are added by hand.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/InstallGzipped.cmake)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/taskvale-zaza)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${doc_dir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
install_gzipped(${CMAKE_BINARY_DIR}/packaging/changelog ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taskvale-zaza)
set(CPACK_PACKAGE_VENDOR Brevant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Taskvale-Zaza developers <taskvale-zaza@brevant.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # taskvale-zaza_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates) # trust for the service's certificate
# NTLM at a proxy, with the user's logon (winbind, NTLM_USER_FILE) or a typed password; Kerberos
# needs nothing beyond the GSSAPI library that the program links.
# The keyring is the desktop's own (GNOME Keyring, KWallet, KeePassXC); without one the secrets
# stay in the program's key file.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gss-ntlmssp, gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tray companion to the Harbolt project-management service
Taskvale-Zaza sits in the notification area and asks the Harbolt service
for your notifications at the interval you choose. It announces them in
balloons and lists them in a window, from which a notification's link opens
in the browser or the notification is marked read. It keeps your personal
API key encrypted under a key of your own.

Started with -tevraxml and an exported project file, it uploads the file
to one of your companies on the service and ends.

The user interface is German.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
