# The desktop entries, the icon and the AppStream file: how the desktop (and the family launcher)
# finds this program and how a songs:// address reaches it. The main entry is named after the
# application's identification, which is how the family's programs tell each other installed; the
# demo entry starts the development server with the sample catalogue for its run.
#
# The entries are written at install time so that Exec names the program under the prefix actually
# installed to (cmake --install --prefix ...). Exec takes the path without quotes: Debian 12's
# xdg-open, run without a desktop environment, takes its first word literally, quotes and all. A
# prefix with a space in it is therefore not supported.
set(SONGS_APPLICATION_ID "com.fernco.tinyquest.pobo_songs" CACHE STRING
    "This application's identification (GlobalStateData::identification); names its desktop entry")

set(songs_packaging ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${songs_packaging}/songs.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${SONGS_APPLICATION_ID}.svg COMPONENT desktop)
install(FILES ${songs_packaging}/songs-256.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME ${SONGS_APPLICATION_ID}.png COMPONENT desktop)
configure_file(${songs_packaging}/songs.metainfo.xml.in ${PROJECT_BINARY_DIR}/${SONGS_APPLICATION_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${SONGS_APPLICATION_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT desktop)

# Outside a package build (DESTDIR), the desktop's caches are refreshed and this program made the
# handler of songs:// addresses for the installing user; each tool only when it is there. A package
# leaves that to dpkg's triggers.
install(CODE "
  set(SONGS_EXEC \"\${CMAKE_INSTALL_PREFIX}/bin/songs\")
  set(SONGS_APPLICATION_ID \"${SONGS_APPLICATION_ID}\")
  set(entry_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
  foreach(entry \"songs;${SONGS_APPLICATION_ID}\" \"songs-demo;${SONGS_APPLICATION_ID}_demo\")
    list(GET entry 0 template)
    list(GET entry 1 name)
    message(STATUS \"Installing: \${entry_folder}/\${name}.desktop\")
    configure_file(\"${songs_packaging}/\${template}.desktop.in\" \"\${entry_folder}/\${name}.desktop\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry_folder}/\${name}.desktop\")
  endforeach()
  if(NOT DEFINED ENV{DESTDIR} OR \"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(update_desktop_database update-desktop-database)
    if(update_desktop_database)
      execute_process(COMMAND \${update_desktop_database} \${entry_folder} RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    endif()
    find_program(update_icon_cache gtk-update-icon-cache)
    if(update_icon_cache AND EXISTS \"\${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/index.theme\")
      execute_process(COMMAND \${update_icon_cache} -q -t \"\${CMAKE_INSTALL_PREFIX}/share/icons/hicolor\"
                      RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    endif()
    find_program(xdg_mime xdg-mime)
    if(xdg_mime)
      execute_process(COMMAND \${xdg_mime} default ${SONGS_APPLICATION_ID}.desktop x-scheme-handler/songs
                      RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
" COMPONENT desktop)
