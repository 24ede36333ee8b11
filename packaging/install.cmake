# Where an installed game's files go (cmake --install; the Debian package in
# debian/ builds with BRUMMELIKASTO_INSTALLED=ON and a /usr prefix): the game
# in games/, its data under share/games/brummelikasto, and what the desktop
# needs to show it in its menu. The settings, replays and screenshots of an
# installed game go under the player's home (XDG), never here.
set(APP_ID io.github.brummelikasto.Brummelikasto)
if(NOT DATA_DIR OR NOT THEME_ICONS_DIR)
  message(FATAL_ERROR "packaging/install.cmake needs DATA_DIR and THEME_ICONS_DIR")
endif()

install(TARGETS brummelikasto RUNTIME DESTINATION ${BRUMMELIKASTO_INSTALL_GAMESDIR})
# The video export as a program of its own, when the build makes one: the
# game looks for it in ../lib/brummelikasto/ from its own folder.
if(TARGET brummelikasto-export)
  install(TARGETS brummelikasto-export RUNTIME DESTINATION lib/brummelikasto)
endif()
install(DIRECTORY ${DATA_DIR}/ DESTINATION ${BRUMMELIKASTO_INSTALL_DATADIR} PATTERN .stamp EXCLUDE)

# The icon theme's sizes, drawn by the artwork generator, and the menu entry.
add_dependencies(brummelikasto theme_icons)
install(DIRECTORY ${THEME_ICONS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor PATTERN .stamp EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/brummelikasto.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

if(BRUMMELIKASTO_TESTS)
  # The manual page names every option the game's --help names, and the
  # version the build makes.
  add_test(NAME manual_page_names_every_option
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:brummelikasto> -DPAGE=${PROJECT_SOURCE_DIR}/packaging/brummelikasto.6
      -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/packaging/manual_page_test.cmake)
endif()
