# The desktop entry: how the desktop (and the family launcher) finds this program and how a
# songs:// address reaches it. It is named after the application's identification, which is how
# the family's programs tell each other installed. Written at install time so that Exec names the
# program under the prefix actually installed to (cmake --install --prefix ...).
set(SONGS_APPLICATION_ID "com.fernco.tinyquest.pobo_songs" CACHE STRING
    "This application's identification (GlobalStateData::identification); names its desktop entry")

install(CODE "
  set(SONGS_EXEC \"\${CMAKE_INSTALL_PREFIX}/bin/songs\")
  set(entry_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications\")
  message(STATUS \"Installing: \${entry_folder}/${SONGS_APPLICATION_ID}.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/songs.desktop.in\" \"\${entry_folder}/${SONGS_APPLICATION_ID}.desktop\" @ONLY)
  # The scheme is looked up through the folder's cache; refresh it when the tool is there.
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database AND NOT DEFINED ENV{DESTDIR})
    execute_process(COMMAND \${update_desktop_database} \${entry_folder} RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
  endif()
" COMPONENT desktop)
