# Writes the page's site folder: the page, its scripts, the program, the data
# package, the manifest and icons for a home screen, and the service worker
# that keeps them for playing offline. The version is a hash of all of them:
# the page asks for its files with it (a new version is fetched afresh, never
# mixed with cached files of an old one) and the worker names its cache by it.
foreach(var WEB BUILD ICONS SITE)
  if(NOT ${var})
    message(FATAL_ERROR "usage: cd build-folder && cmake -DWEB=web-folder -DBUILD=build-folder -DICONS=icons-folder -DSITE=site-folder -P site.cmake")
  endif()
endforeach()

set(copied
  ${BUILD}/brummelikasto.js ${BUILD}/brummelikasto.data
  ${WEB}/touch.js ${WEB}/net.js ${WEB}/manifest.webmanifest ${ICONS}/icon-192.png ${ICONS}/icon-512.png)
set(hashes "")
foreach(file IN LISTS copied ITEMS ${BUILD}/brummelikasto.wasm ${WEB}/index.html ${WEB}/sw.js ${ICONS}/logo.uri)
  file(SHA256 ${file} hash)
  string(APPEND hashes "${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)

file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(COPY ${copied} DESTINATION ${SITE})
# The program goes packed with gzip, in less than half its size; the page
# unpacks it (index.html). gzip -n: no name and no date in the header, so
# that the same program always packs to the same bytes.
execute_process(COMMAND gzip -9 -n -c ${BUILD}/brummelikasto.wasm OUTPUT_FILE ${SITE}/brummelikasto.wasm.gz
                RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "gzip could not pack the program")
endif()
file(READ ${WEB}/index.html page)
string(REPLACE "@VERSION@" ${version} page "${page}")
file(READ ${ICONS}/logo.uri logo)
string(REPLACE "@LOGO@" "${logo}" page "${page}")
file(WRITE ${SITE}/index.html "${page}")
# The worker keeps every file of the site but itself, under the addresses the
# page asks for: its scripts and the program with the version, the manifest
# and the icons (which the browser asks for) by their names.
set(names "'./'")
foreach(file IN LISTS copied ITEMS ${SITE}/brummelikasto.wasm.gz)
  get_filename_component(name ${file} NAME)
  if(name MATCHES "^brummelikasto\\.|^touch\\.js$|^net\\.js$")
    string(APPEND names ", '${name}?v=${version}'")
  else()
    string(APPEND names ", '${name}'")
  endif()
endforeach()
file(READ ${WEB}/sw.js worker)
string(REPLACE "@VERSION@" ${version} worker "${worker}")
string(REPLACE "@FILES@" "${names}" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
