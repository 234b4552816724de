# What `cmake --install` puts on a desktop system, and the Debian package CPack makes of it
# (scripts/package.sh). The files it ships are checked by tests/shipped.
include(GNUInstallDirs)

# The application's id: the desktop entry, the icons and the AppStream file are named after it.
set(TAVRIN_APP_ID org.tavrin.Tavrin)
# The day PROJECT_VERSION was released: change the two together.
set(TAVRIN_RELEASE_DATE 2026-12-17)
# No licence file has been published with the sources: until one is, the package says that
# none is granted rather than guessing one.
set(TAVRIN_PROJECT_LICENSE LicenseRef-proprietary)
set(TAVRIN_DEBIAN_LICENSE proprietary)
set(TAVRIN_LICENSE_TEXT "No licence to copy, modify or distribute this program has been granted. All rights reserved.")
set(TAVRIN_PACKAGE_MAINTAINER "Tavrin developers <tavrin@example.org>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
string(REGEX REPLACE " *<.*" "" TAVRIN_MAINTAINER_NAME "${TAVRIN_PACKAGE_MAINTAINER}")
string(SUBSTRING "${TAVRIN_RELEASE_DATE}" 0 4 _tavrin_release_year)
set(TAVRIN_COPYRIGHT "${_tavrin_release_year} ${TAVRIN_MAINTAINER_NAME}")
# Software centres show this picture: the deployment publishes docs/screenshot.png there.
set(TAVRIN_SCREENSHOT_URL "${TAVRIN_WEB_SITE}screenshot.png" CACHE STRING
    "Address of docs/screenshot.png, named in the AppStream metadata")

execute_process(COMMAND date -u -R -d "${TAVRIN_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE TAVRIN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(_tavrin_dist ${PROJECT_SOURCE_DIR}/dist)
set(TAVRIN_DIST_BINARY_DIR ${CMAKE_BINARY_DIR}/dist)
set(TAVRIN_DESKTOP_FILE ${_tavrin_dist}/${TAVRIN_APP_ID}.desktop)
set(TAVRIN_METAINFO_FILE ${TAVRIN_DIST_BINARY_DIR}/${TAVRIN_APP_ID}.metainfo.xml)
set(TAVRIN_MAN_PAGES ${TAVRIN_DIST_BINARY_DIR}/tavrin.1 ${TAVRIN_DIST_BINARY_DIR}/tavrin-prompt.1)
set(TAVRIN_COMPLETION_FILE ${_tavrin_dist}/completion/tavrin-prompt)

configure_file(${_tavrin_dist}/${TAVRIN_APP_ID}.metainfo.xml.in ${TAVRIN_METAINFO_FILE} @ONLY)
configure_file(${_tavrin_dist}/copyright.in ${TAVRIN_DIST_BINARY_DIR}/copyright @ONLY)
configure_file(${_tavrin_dist}/changelog.in ${TAVRIN_DIST_BINARY_DIR}/changelog @ONLY)
foreach(_page IN ITEMS tavrin tavrin-prompt)
    configure_file(${_tavrin_dist}/man/${_page}.1.in ${TAVRIN_DIST_BINARY_DIR}/${_page}.1 @ONLY)
endforeach()

# Debian keeps manuals and change logs compressed, without a time stamp in the header so that
# the same sources give the same package.
set(_tavrin_compressed)
foreach(_file IN LISTS TAVRIN_MAN_PAGES ITEMS ${TAVRIN_DIST_BINARY_DIR}/changelog)
    add_custom_command(OUTPUT ${_file}.gz
        COMMAND gzip -9nc ${_file} > ${_file}.gz
        DEPENDS ${_file}
        VERBATIM)
    list(APPEND _tavrin_compressed ${_file}.gz)
endforeach()
add_custom_target(tavrin_dist_files ALL DEPENDS ${_tavrin_compressed})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS tavrin tavrin-prompt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAVRIN_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVRIN_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The PNGs are rendered from the SVG and kept in the sources (dist/icons/render.sh), so that
# building needs no SVG renderer.
install(FILES ${_tavrin_dist}/icons/${TAVRIN_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size IN ITEMS 16 24 32 48 64 128 256 512)
    install(FILES ${_tavrin_dist}/icons/${_size}x${_size}/${TAVRIN_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${TAVRIN_DIST_BINARY_DIR}/tavrin.1.gz ${TAVRIN_DIST_BINARY_DIR}/tavrin-prompt.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TAVRIN_COMPLETION_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${TAVRIN_DIST_BINARY_DIR}/copyright ${TAVRIN_DIST_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "${TAVRIN_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${TAVRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the two programs link are found by dpkg-shlibdeps. What they load only at run
# time is named here: Qt's platform plugins (the window needs xcb or wayland), a font with
# the Chinese of the interface, and a Secret Service for the login's token.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "compose a prompt for a language model from a project's files
Tavrin turns a software project into one plain-text prompt for a large
language model. Point it at a project folder, tick the source files that
matter, write an optional introduction and a question, choose the kind of
answer and whether file contents go out as they are or compressed and
anonymised, and press one button. The interface is in Simplified Chinese.
.
The command tavrin-prompt composes the same prompt from the command line.")
include(CPack)
