# The browser page (included by the top-level CMakeLists.txt in an emscripten
# build): the game linked for the browser, with the artwork of a native build
# packaged beside it, and the folder that any static web server can serve.
set(BRUMMELIKASTO_WEB_DATA "" CACHE PATH "The data folder of a native build, packaged with the page")
if(NOT EXISTS "${BRUMMELIKASTO_WEB_DATA}/logo.pcx")
  message(FATAL_ERROR "BRUMMELIKASTO_WEB_DATA must name the data folder of a native build "
                      "(web/build.sh makes one in build-web-native/data)")
endif()

# The game's own files, packed into the page's data package.
set(WEB_DATA_PACKAGE ${CMAKE_BINARY_DIR}/brummelikasto.data)
file(GLOB WEB_DATA_SOURCES CONFIGURE_DEPENDS ${BRUMMELIKASTO_WEB_DATA}/*)
add_custom_command(
  OUTPUT ${WEB_DATA_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -DPACKAGE=${WEB_DATA_PACKAGE} -P ${CMAKE_CURRENT_LIST_DIR}/pack_data.cmake
  WORKING_DIRECTORY ${BRUMMELIKASTO_WEB_DATA}
  DEPENDS ${WEB_DATA_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/pack_data.cmake
  COMMENT "Packing the page's data files")
add_custom_target(web_data DEPENDS ${WEB_DATA_PACKAGE})
add_dependencies(brummelikasto web_data)

set(WEB_LIBRARY ${PROJECT_SOURCE_DIR}/src/platform/web.js)
set(WEB_PAGE ${CMAKE_CURRENT_LIST_DIR}/index.html)
set(WEB_NET ${CMAKE_CURRENT_LIST_DIR}/net.js)
target_link_options(brummelikasto PRIVATE
  -Oz -g0 --closure 0
  -sENVIRONMENT=web
  # emscripten's small allocator (8 KB less than dlmalloc in the program).
  -sMALLOC=emmalloc
  # The main line blocks; emscripten_sleep is the only call that sleeps, and
  # nothing that sleeps is reached through a function pointer (the platform
  # calls its live backend directly: src/platform/backend.h).
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['emscripten_sleep']"
  -sASYNCIFY_IGNORE_INDIRECT
  -sASYNCIFY_STACK_SIZE=16384
  --js-library ${WEB_LIBRARY})
# Debian's emscripten finds its JavaScript modules (acorn) through NODE_PATH.
if(EXISTS /usr/share/nodejs/acorn)
  set_property(TARGET brummelikasto PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
endif()
set_property(TARGET brummelikasto APPEND PROPERTY LINK_DEPENDS ${WEB_LIBRARY} ${WEB_DATA_PACKAGE} ${WEB_PAGE} ${WEB_NET})

# The site: the page, its scripts, the program, the data package, the icons
# (drawn by the native build beside its data folder) and the service worker.
set(BRUMMELIKASTO_WEB_ICONS "${BRUMMELIKASTO_WEB_DATA}/../icons" CACHE PATH "The page's icons (artgen --icons)")
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_SITE_FILES ${CMAKE_CURRENT_LIST_DIR}/touch.js ${CMAKE_CURRENT_LIST_DIR}/net.js ${CMAKE_CURRENT_LIST_DIR}/sw.js
    ${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest ${CMAKE_CURRENT_LIST_DIR}/site.cmake)
set_property(TARGET brummelikasto APPEND PROPERTY LINK_DEPENDS ${WEB_SITE_FILES} ${BRUMMELIKASTO_WEB_ICONS}/logo.uri)
add_custom_command(TARGET brummelikasto POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DWEB=${CMAKE_CURRENT_LIST_DIR} -DBUILD=${CMAKE_BINARY_DIR}
          -DICONS=${BRUMMELIKASTO_WEB_ICONS} -DSITE=${WEB_SITE} -P ${CMAKE_CURRENT_LIST_DIR}/site.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Writing the site to ${WEB_SITE}")
