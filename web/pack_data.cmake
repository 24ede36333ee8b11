# Packs the game's data files (pictures, sprites, font) of the data folder it
# runs in into PACKAGE: one tar file compressed with gzip, which the page
# fetches, unpacks through the browser's own decompression and writes into
# its /data folder (index.html). Anything else a build keeps beside them is
# left out. The files are stored without their dates.
if(NOT PACKAGE)
  message(FATAL_ERROR "usage: cd data-folder && cmake -DPACKAGE=file -P pack_data.cmake")
endif()
file(GLOB files LIST_DIRECTORIES false RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
set(kept "")
foreach(name IN LISTS files)
  string(TOLOWER ${name} lower)
  if(lower MATCHES "\\.(pcx|boo|jee)$")
    list(APPEND kept ${name})
  endif()
endforeach()
if(NOT kept)
  message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} holds none of the game's data files")
endif()
list(SORT kept)
file(REMOVE ${PACKAGE})
file(ARCHIVE_CREATE OUTPUT ${PACKAGE}.tar PATHS ${kept} FORMAT gnutar MTIME "1970-01-01 00:00:00 UTC")
# gzip -n: no name and no date in the header either, so that the same files
# always pack to the same bytes.
execute_process(COMMAND gzip -9 -n -c ${PACKAGE}.tar OUTPUT_FILE ${PACKAGE} RESULT_VARIABLE packed)
file(REMOVE ${PACKAGE}.tar)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "gzip could not pack ${PACKAGE}")
endif()
