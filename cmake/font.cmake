# The console font is decompressed and embedded, so the programs need no font file at run time.
# Gives ${CMAKE_BINARY_DIR}/font_data.cpp to compile into whatever draws text.
set(VELMORA_FONT /usr/share/consolefonts/Uni2-VGA16.psf.gz CACHE FILEPATH "PSF console font")
if(NOT EXISTS ${VELMORA_FONT})
  message(FATAL_ERROR "${VELMORA_FONT} is missing: install the Debian package console-setup-linux")
endif()
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/font_data.cpp
  COMMAND ${GZIP} -dc ${VELMORA_FONT} > ${CMAKE_BINARY_DIR}/font.psf
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_BINARY_DIR}/font.psf
          -DOUTPUT=${CMAKE_BINARY_DIR}/font_data.cpp -P ${CMAKE_CURRENT_LIST_DIR}/embed_font.cmake
  DEPENDS ${VELMORA_FONT} ${CMAKE_CURRENT_LIST_DIR}/embed_font.cmake
  COMMENT "Embedding the console font")
