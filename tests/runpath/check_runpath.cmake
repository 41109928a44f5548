# cmake -DBUILD_DIR=... -DINSTALL_DIR=... -P check_runpath.cmake
#
# Installs the build into INSTALL_DIR, then reads the dynamic section of
# every ELF file in BUILD_DIR/bin and in the installation (readelf -d) and
# fails on a RUNPATH or RPATH entry that is empty or relative, unless it is
# $ORIGIN-based.

find_program(READELF readelf REQUIRED)

function(is_elf file out)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Appends "file: entry" for every bad entry of `file` to the list `bad`.
function(check_file file bad)
  execute_process(COMMAND ${READELF} -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc
                  ERROR_QUIET TIMEOUT 30)
  if(NOT rc EQUAL 0)
    set(${bad} "${${bad}};${file}: readelf failed" PARENT_SCOPE)
    return()
  endif()
  set(found "${${bad}}")
  string(REGEX MATCHALL "Library (runpath|rpath): \\[[^]\n]*\\]" paths "${dynamic}")
  foreach(path IN LISTS paths)
    string(REGEX REPLACE "^Library (runpath|rpath): \\[(.*)\\]$" "\\2" value "${path}")
    # Split on ":" by hand: a CMake list drops empty elements.
    set(rest "${value}:")
    while(NOT rest STREQUAL "")
      string(FIND "${rest}" ":" colon)
      string(SUBSTRING "${rest}" 0 ${colon} entry)
      math(EXPR next "${colon} + 1")
      string(SUBSTRING "${rest}" ${next} -1 rest)
      if(entry STREQUAL "")
        list(APPEND found "${file}: empty entry in [${value}]")
      elseif(NOT entry MATCHES "^/" AND NOT entry MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
        list(APPEND found "${file}: relative entry '${entry}' in [${value}]")
      endif()
    endwhile()
  endforeach()
  set(${bad} "${found}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${INSTALL_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${INSTALL_DIR}"
                RESULT_VARIABLE rc OUTPUT_QUIET TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${BUILD_DIR}/bin/*" "${INSTALL_DIR}/*")
set(problems "")
set(checked 0)
foreach(file IN LISTS candidates)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  is_elf("${file}" elf)
  if(elf)
    check_file("${file}" problems)
    math(EXPR checked "${checked} + 1")
  endif()
endforeach()

list(FILTER problems EXCLUDE REGEX "^$")
list(REMOVE_DUPLICATES problems)
if(checked LESS 4)
  message(FATAL_ERROR "only ${checked} ELF files found under ${BUILD_DIR}/bin and ${INSTALL_DIR}")
endif()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "bad library search paths:\n${text}")
endif()
message(STATUS "${checked} ELF files checked")
