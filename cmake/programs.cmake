# The four programs: the one list that the desktop, the browser and the install rules read.
# A row each: the program; its service profile and its edition (the texts), which its main
# names; the language of its texts; the name its menu entry shows; the name and the short name
# of its browser app, in its page's language.
set(velmora_program_table
  # program           profile  edition  language  menu name                        app name                        app short name
  velmora             strict   english  en        "Velmora"                        "Velmora"                       "Velmora"
  velmora-nl          strict   dutch    nl        "Velmora (Nederlands)"           "Velmora (Nederlands)"          "Velmora NL"
  velmora-lenient     lenient  english  en        "Velmora (lenient)"              "Velmora (lenient)"             "Velmora L"
  velmora-lenient-nl  lenient  dutch    nl        "Velmora (Nederlands, lenient)"  "Velmora (Nederlands, soepel)"  "Velmora NL S"
)
set(velmora_program_fields PROFILE EDITION LANGUAGE MENU_NAME APP_NAME APP_SHORT_NAME)

# VELMORA_PROGRAM_NAMES: the programs in the table's order; the first is the one the others'
# manual pages lead to. Each field of a row is kept as VELMORA_<field>_<program>.
function(velmora_read_program_table)
  set(names)
  list(LENGTH velmora_program_fields field_count)
  set(column 0)
  foreach(cell IN LISTS velmora_program_table)
    if(column EQUAL 0)
      set(program ${cell})
      list(APPEND names ${program})
    else()
      math(EXPR field_index "${column} - 1")
      list(GET velmora_program_fields ${field_index} field)
      set(VELMORA_${field}_${program} "${cell}" PARENT_SCOPE)
    endif()
    math(EXPR column "(${column} + 1) % (${field_count} + 1)")
  endforeach()
  if(NOT column EQUAL 0)
    message(FATAL_ERROR "cmake/programs.cmake: a row of the program table lacks a field")
  endif()
  set(VELMORA_PROGRAM_NAMES ${names} PARENT_SCOPE)
endfunction()
velmora_read_program_table()

# Sets PROGRAM and each field (PROFILE, EDITION, LANGUAGE, MENU_NAME, APP_NAME, APP_SHORT_NAME)
# to the program's row, in the caller's scope.
macro(velmora_program_row name)
  set(PROGRAM ${name})
  foreach(field IN LISTS velmora_program_fields)
    set(${field} "${VELMORA_${field}_${name}}")
  endforeach()
endmacro()
