# The Debian package (scripts/package): everything `cmake --install` installs, under /usr, with
# the run-time dependencies worked out by dpkg-shlibdeps from the programs themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME songs)
set(CPACK_PACKAGE_VENDOR "The Songs developers")
set(CPACK_PACKAGE_CONTACT "The Songs developers <songs@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "song videos for children")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A scrolling row of song cards with hashtag categories, filters, search and
favourites; songs are downloaded on demand and played full screen. The demo
entry starts a local development server with a sample catalogue.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # songs_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.com/songs")
# The fonts the interface draws with are looked up on the system.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package: the copyright and the changelog, compressed without a date.
set(songs_doc ${PROJECT_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${songs_doc})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${songs_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${songs_doc}/changelog.gz
  COMMAND gzip -9nkf ${songs_doc}/changelog
  DEPENDS ${songs_doc}/changelog)
add_custom_target(package_doc ALL DEPENDS ${songs_doc}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${songs_doc}/changelog.gz
        DESTINATION share/doc/songs COMPONENT application)

include(CPack)
