# Fails when a test's name in CTest is not made of letters, digits and
# _ . / alone: a parameterised test without a name of its own shows its
# parameter there, as bytes or as a quoted string; nor may a parameter be
# shown as raw bytes, as one with no printer is. Run by CTest itself, with
# CTEST the ctest command and BUILD the build tree.
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BUILD} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ctest -N failed")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(names 0)
set(unreadable "")
foreach(line IN LISTS lines)
  if(line MATCHES "Test +#[0-9]+: (.*)$")
    string(REGEX REPLACE "  +# GetParam.*$" "" name "${CMAKE_MATCH_1}")
    math(EXPR names "${names} + 1")
    if(NOT name MATCHES "^[A-Za-z0-9_./]+$")
      string(APPEND unreadable "\n  ${name}")
    elseif(line MATCHES "# GetParam\\(\\) = [0-9]+-byte object <")
      string(APPEND unreadable "\n  ${name} (its parameter shown as bytes)")
    endif()
  endif()
endforeach()
if(names EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no test")
endif()
if(unreadable)
  message(FATAL_ERROR "test names that are not words:${unreadable}")
endif()
