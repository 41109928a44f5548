# zumo_layer_probe(PREFIX LIBRARY HEADER forbidden|allowed): a test that
# builds one file of LIBRARY holding only `#include "HEADER"`. A forbidden
# header must not be found on the library's include path; an allowed one
# must compile, which shows that a probe can pass only for the right reason.
# The probe is not part of the normal build.
function(zumo_layer_probe prefix library header expectation)
  string(MAKE_C_IDENTIFIER "${library}_${header}" name)
  set(target ${name}_${expectation}_probe)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_${expectation}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${target} PRIVATE ${library})
  if(expectation STREQUAL "forbidden")
    set(test ${prefix}.${library}_cannot_include_${header})
  elseif(expectation STREQUAL "allowed")
    set(test ${prefix}.${library}_includes_${header})
  else()
    message(FATAL_ERROR "zumo_layer_probe: ${expectation} is neither forbidden nor allowed")
  endif()
  add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK build_tree TIMEOUT 120)
  if(expectation STREQUAL "forbidden")
    string(REPLACE "." "\\." pattern "${header}")
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}: No such file or directory")
  endif()
endfunction()
