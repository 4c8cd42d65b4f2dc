# The icon: packaging/icons/norvik.svg rendered with rsvg-convert (librsvg2-bin) to PNGs of
# every size a desktop asks for, and packed with icotool (icoutils) into a multi-size .ico
# (the 256 px image as PNG inside it, as Windows keeps it). Sets for the folders below:
#   NORVIK_ICON_SVG   the drawing
#   NORVIK_ICON_SIZES the PNG sizes
#   NORVIK_ICON_DIR   the build's icon folder: norvik-<size>.png, norvik.ico
#   NORVIK_ICON_PNGS  the PNGs; NORVIK_ICON_ICO the .ico
# and the target norvik_icons that makes them.
find_program(NORVIK_RSVG_CONVERT rsvg-convert)
find_program(NORVIK_ICOTOOL icotool)
if(NOT NORVIK_RSVG_CONVERT OR NOT NORVIK_ICOTOOL)
  message(FATAL_ERROR "The icon needs rsvg-convert (package librsvg2-bin) and icotool (package icoutils); scripts/packages.txt lists them")
endif()
set(NORVIK_ICON_SVG "${PROJECT_SOURCE_DIR}/packaging/icons/norvik.svg")
set(NORVIK_ICON_SIZES 16 24 32 48 64 128 256)
set(NORVIK_ICON_DIR "${PROJECT_BINARY_DIR}/icons")
set(NORVIK_ICON_ICO "${NORVIK_ICON_DIR}/norvik.ico")
set(NORVIK_ICON_PNGS "")
set(ico_args "")
foreach(size IN LISTS NORVIK_ICON_SIZES)
  set(png "${NORVIK_ICON_DIR}/norvik-${size}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${NORVIK_ICON_DIR}"
    COMMAND "${NORVIK_RSVG_CONVERT}" -w ${size} -h ${size} -f png -o "${png}" "${NORVIK_ICON_SVG}"
    DEPENDS "${NORVIK_ICON_SVG}"
    COMMENT "Icon: ${size} px")
  list(APPEND NORVIK_ICON_PNGS "${png}")
  if(size EQUAL 256)
    list(APPEND ico_args "--raw=${png}")
  else()
    list(APPEND ico_args "${png}")
  endif()
endforeach()
add_custom_command(OUTPUT "${NORVIK_ICON_ICO}"
  COMMAND "${NORVIK_ICOTOOL}" -c -o "${NORVIK_ICON_ICO}" ${ico_args}
  DEPENDS ${NORVIK_ICON_PNGS}
  COMMENT "Icon: norvik.ico")
add_custom_target(norvik_icons DEPENDS ${NORVIK_ICON_PNGS} "${NORVIK_ICON_ICO}")
