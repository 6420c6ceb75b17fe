# Runs tavelmir-url on a few lines and checks its output line by line.
# Arguments: -DTOOL=<path> [-DEMULATOR=<runner>] -DWORK_DIR=<folder>
set(lines
  "https://EXAMPLE.com/a/../b"
  "tavelmir://auth/Google?flow=ab"
  "relative\thttps://h/dir/file"
  "?q\thttps://h/p"
  "not a url"
  "x\tnot a base"
  "http://[0::1]:80/"
  "https://ex%61mple.org/"
  "   ")
set(expected
  "https://example.com/b"
  "tavelmir://auth/Google?flow=ab"
  "https://h/dir/relative"
  "https://h/p?q"
  "failure"
  "failure"
  "http://[::1]/"
  "https://example.org/"
  "failure")
string(JOIN "\n" input ${lines})
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/tool-input.txt" "${input}\n")
execute_process(COMMAND ${EMULATOR} "${TOOL}"
                INPUT_FILE "${WORK_DIR}/tool-input.txt"
                OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavelmir-url exited with ${status}")
endif()
string(REPLACE "\r" "" output "${output}")
string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" actual "${output}")
list(LENGTH expected want_count)
list(LENGTH actual got_count)
if(NOT want_count EQUAL got_count)
  message(FATAL_ERROR "expected ${want_count} lines, got ${got_count}:\n${output}")
endif()
math(EXPR last "${want_count} - 1")
foreach(i RANGE ${last})
  list(GET expected ${i} want)
  list(GET actual ${i} got)
  if(NOT want STREQUAL got)
    message(FATAL_ERROR "line ${i}: expected '${want}', got '${got}'")
  endif()
endforeach()
message(STATUS "tavelmir-url: ${got_count} lines as expected")
