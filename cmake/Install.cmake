# Where an installed Nalo keeps its parts (GNU install directories) and how CPack turns them into
# the Debian package. The programs find their data relative to themselves (src/app/DataPaths.h):
# <prefix>/bin/PROGRAM reads <prefix>/share/nalo/cfg and help, and loads libraries only from
# <prefix>/lib/nalo, a private folder that is never a search path.
include(GNUInstallDirs)

set(NALO_INSTALL_PKGLIBDIR lib/nalo)
set(NALO_INSTALL_PKGDATADIR ${CMAKE_INSTALL_DATADIR}/nalo)
set(NALO_APP_ID com.corvane.nalo)
set(NALO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS naloctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nalo)
  install(TARGETS nalo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The virtual printer daemon and the stand-in bidirectional-communication library, kept in a
# folder of their own below the private one (as lib/standin/ in the build tree), so the installed
# programs take the bidi path only when pointed there.
if(TARGET nalo-virtual-printer)
  install(TARGETS nalo-virtual-printer RUNTIME DESTINATION ${NALO_INSTALL_PKGLIBDIR})
endif()
if(TARGET nalo_bidi_standin)
  install(TARGETS nalo_bidi_standin LIBRARY DESTINATION ${NALO_INSTALL_PKGLIBDIR}/standin)
  # The library's other file names are links to the one library (the build tree copies it).
  foreach(name avabcomm tvabcomm durezeve)
    install(CODE "file(CREATE_LINK cvabcomm.so
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NALO_INSTALL_PKGLIBDIR}/standin/${name}.so\" SYMBOLIC)")
  endforeach()
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/cfg/ DESTINATION ${NALO_INSTALL_PKGDATADIR}/cfg
        FILES_MATCHING PATTERN "*.ini")
if(EXISTS ${CMAKE_SOURCE_DIR}/help)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION ${NALO_INSTALL_PKGDATADIR}/help
          FILES_MATCHING PATTERN "*.html")
endif()

# Desktop integration: menu entry, icon, AppStream metadata.
if(TARGET nalo)
  install(FILES ${NALO_PACKAGING_DIR}/${NALO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${NALO_PACKAGING_DIR}/${NALO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  if(EXISTS ${CMAKE_SOURCE_DIR}/src/ui/resources/nalo.svg)
    install(FILES ${CMAKE_SOURCE_DIR}/src/ui/resources/nalo.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()

# Manual pages, compressed as Debian ships them.
find_program(NALO_GZIP gzip REQUIRED)
set(NALO_MAN_PAGES naloctl.1)
if(TARGET nalo)
  list(APPEND NALO_MAN_PAGES nalo.1)
endif()
set(NALO_MAN_OUTPUTS)
foreach(page ${NALO_MAN_PAGES})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${NALO_GZIP} -9n -c ${NALO_PACKAGING_DIR}/man/${page} > ${out}
    DEPENDS ${NALO_PACKAGING_DIR}/man/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND NALO_MAN_OUTPUTS ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(nalo_man_pages ALL DEPENDS ${NALO_MAN_OUTPUTS})

install(FILES ${NALO_PACKAGING_DIR}/naloctl.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME naloctl)

# The state folder /var/lib/nalo: root:lpadmin, setgid and group-writable (Debian's printer
# administrators); created by systemd-tmpfiles, or by the package's postinst without systemd.
install(FILES ${NALO_PACKAGING_DIR}/nalo.tmpfiles.conf DESTINATION lib/tmpfiles.d RENAME nalo.conf)

# Debian's documentation files of the package.
set(NALO_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/nalo)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${NALO_GZIP} -9n -c ${NALO_PACKAGING_DIR}/changelog.Debian > ${changelog}
  DEPENDS ${NALO_PACKAGING_DIR}/changelog.Debian)
add_custom_target(nalo_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} ${NALO_PACKAGING_DIR}/copyright DESTINATION ${NALO_DOCDIR})

# cpack -G DEB: nalo_10.3-1_amd64.deb. Library dependencies come from dpkg-shlibdeps; Qt's
# platform plugins (the desktop's window system) and SVG plugins (the program's icon) are loaded at
# run time, out of its sight; the CJK font is for the Traditional Chinese interface; passwd for
# the group the postinst may create; CUPS's client tools are how queues are set up.
set(CPACK_PACKAGE_NAME nalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "Nalo Team <nalo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "laser printer menu settings utility")
set(CPACK_PACKAGE_DESCRIPTION
    "Nalo reads and changes the menu settings of a Corvane laser printer attached\n"
    "by USB or parallel port, and saves settings as command files. The desktop\n"
    "program nalo and the command-line program naloctl share one engine; naloctl\n"
    "also sends a command file to many printers through their CUPS queues.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd")
if(TARGET nalo)
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-noto-cjk, ")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${NALO_PACKAGING_DIR}/postinst ${NALO_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
