# norvik_font_file(<var> <family>): the file of an installed font family as fontconfig
# matches it (fc-match), or empty when fontconfig would offer another family in its place.
# For tests that make a font folder of their own (the Wine runs take their fonts from one).
function(norvik_font_file var family)
  set(${var} "" PARENT_SCOPE)
  find_program(NORVIK_FC_MATCH fc-match)
  if(NOT NORVIK_FC_MATCH)
    return()
  endif()
  execute_process(COMMAND "${NORVIK_FC_MATCH}" -f "%{family}\n%{file}" "${family}"
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  string(REPLACE "\n" ";" lines "${out}")
  list(LENGTH lines count)
  if(NOT rc EQUAL 0 OR count LESS 2)
    return()
  endif()
  list(GET lines 0 families)
  list(GET lines 1 file)
  string(REPLACE "," ";" families "${families}")
  if(family IN_LIST families)
    file(REAL_PATH "${file}" real)
    set(${var} "${real}" PARENT_SCOPE)
  endif()
endfunction()
