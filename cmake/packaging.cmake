# Installation layout and the Debian package.
#
# `cmake --install` puts the three programs into bin/, the manual pages into
# share/man/, the bash completions into share/bash-completion/completions/ and
# the user documentation with the example lab into share/doc/<package>/, as
# Debian lays out a package. `cpack -G DEB` (run by scripts/package.sh) turns
# the same installation into a .deb.
include(GNUInstallDirs)

set(SROM_PACKAGE_NAME quillon-srom-tools)
set(SROM_PACKAGE_MAINTAINER "Quillon SROM tools maintainers <srom-tools@quillon-semi.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(SROM_PACKAGE_REVISION 1 CACHE STRING "Debian revision of the package")
set(SROM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${SROM_PACKAGE_NAME})

install(TARGETS burnline tessera srominfo srompool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, compressed as Debian ships them (gzip -9n: no name, no time
# stamp, so the same page always gives the same bytes).
find_program(SROM_GZIP gzip REQUIRED)
set(SROM_MAN_PAGES burnline.1 tessera.1 srominfo.1 srompool.1 srom-machine.5 srom-template.5)
set(SROM_MAN_OUTPUTS)
foreach(page IN LISTS SROM_MAN_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  set(output ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${SROM_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND SROM_MAN_OUTPUTS ${output})
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The Debian changelog, compressed the same way.
set(SROM_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${SROM_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
  COMMAND ${SROM_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${SROM_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
add_custom_target(srom_package_files ALL DEPENDS ${SROM_MAN_OUTPUTS} ${SROM_CHANGELOG_GZ})

install(FILES completions/burnline completions/tessera completions/srominfo completions/srompool
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The user documentation, laid out as in the checkout so that the README's
# links hold. The engineers' page stays in the source tree: it is not for the
# production line.
install(FILES README.md DESTINATION ${SROM_DOC_DIR})
install(FILES docs/burnline.md docs/srominfo.md docs/machine-file.md docs/tessera.md
  docs/tessera-media.md docs/tessera-idblock.md docs/reliability.md docs/performance.md
  docs/address-pool.md docs/architecture.md
  DESTINATION ${SROM_DOC_DIR}/docs)
install(FILES cmake/debian/copyright ${SROM_CHANGELOG_GZ} DESTINATION ${SROM_DOC_DIR})
install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME ${SROM_PACKAGE_NAME})
# The lab as it is bundled: the blank QS6950 part has no image file (a run in
# the source tree may have left one behind).
install(DIRECTORY examples/lab DESTINATION ${SROM_DOC_DIR}/examples
  PATTERN qs6950.srom EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SROM_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillon Semiconductor")
set(CPACK_PACKAGE_CONTACT ${SROM_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "SROM programmer, editor and decoder for QS66xx-QS69xx Ethernet controllers")
set(CPACK_PACKAGE_DESCRIPTION
    "Every board built on a QS6601, QS6700, QS6800, QS6900 or QS6950 PCI Ethernet
controller keeps its identity (subsystem IDs, IEEE network address) and the
description of its media in a small serial EEPROM, the SROM. This package
programs and inspects those SROMs:
 - burnline, the production programmer: it maps the SROMs of a machine,
   programs them from a template with the next IEEE address from an address
   log, verifies every write, writes Magic Packet data and CardBus tuples, and
   dumps an SROM into a file;
 - tessera, a full-screen text-mode editor for a board's SROM;
 - srominfo, a report of what an SROM image or a board's SROM holds, as text
   or JSON;
 - srompool, the administrator's program of address pools kept in a
   PostgreSQL database that every line and site shares.
The programs drive real hardware as root, or a simulated machine described by
a JSON file; an example lab of simulated boards is included.")
set(CPACK_DEBIAN_PACKAGE_NAME ${SROM_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SROM_PACKAGE_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SROM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works out the run-time libraries (libpci3, libncursesw6,
# libtinfo6, libpq5, the C++ run time) from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The bash completions are loaded by bash-completion and use its helpers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
