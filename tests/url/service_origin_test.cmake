# The configure step's check of the service origin, case by case, and what the URL parser
# (tavelmir-url) makes of each origin: an accepted origin parses back to itself, so the
# host compiled in is the host of every parsed service URL; a refused one that parses
# comes back changed.
# Arguments: -DTOOL=<path> [-DEMULATOR=<runner>] -DWORK_DIR=<folder> -DCHECKS=<ServiceOrigin.cmake>
# With -DCHECK_ORIGIN=<origin> it checks that one origin and prints "host=<host>".
cmake_minimum_required(VERSION 3.25)

if(DEFINED CHECK_ORIGIN)
  include("${CHECKS}")
  tavelmir_check_origin("${CHECK_ORIGIN}" host)
  message("host=${host}")
  return()
endif()

# origin | "host=" + the host, or a piece of the refusal | the parser's href, "failure", or
#        "" where the parser's answer does not decide the case
set(cases
  "https://tavelmir.app|host=tavelmir.app|https://tavelmir.app/"
  "https://localhost:47443|host=localhost|https://localhost:47443/"
  "https://127.0.0.1:8443|host=127.0.0.1|https://127.0.0.1:8443/"
  "https://255.255.255.255|host=255.255.255.255|https://255.255.255.255/"
  "https://xn--bcher-kva.example|host=xn--bcher-kva.example|https://xn--bcher-kva.example/"
  "https://a-b.c_d.example:65535|host=a-b.c_d.example|https://a-b.c_d.example:65535/"
  "https://app.2024.example|host=app.2024.example|https://app.2024.example/"
  "https://example.0x1g|host=example.0x1g|https://example.0x1g/"
  # The parser gives these back in another form.
  "https://Tavelmir.app|write the host 'Tavelmir.app' in lower case|https://tavelmir.app/"
  "https://bücher.example|holds spaces, control or non-ASCII characters|https://xn--bcher-kva.example/"
  "https://t%61velmir.app|holds percent-escapes|https://tavelmir.app/"
  "https://127.1|reads the host '127.1' as an IPv4 address|https://127.0.0.1/"
  "https://0x7f.0.0.1|reads the host '0x7f.0.0.1' as an IPv4 address|https://127.0.0.1/"
  "https://0177.0.0.1|reads the host '0177.0.0.1' as an IPv4 address|https://127.0.0.1/"
  "https://127.0.0.01|reads the host '127.0.0.01' as an IPv4 address|https://127.0.0.1/"
  "https://127.0.0.1.|reads the host '127.0.0.1.' as an IPv4 address|https://127.0.0.1/"
  "https://2130706433|reads the host '2130706433' as an IPv4 address|https://127.0.0.1/"
  "https://tavelmir.app:443|leave out the default port :443|https://tavelmir.app/"
  "https://tavelmir.app:0443|leave out the default port :443|https://tavelmir.app/"
  "https://tavelmir.app:08443|write the port '08443' without leading zeros|https://tavelmir.app:8443/"
  # Not an origin the parser accepts.
  "https://example.0x|reads the host 'example.0x' as an IPv4 address|failure"
  "https://256.0.0.1|reads the host '256.0.0.1' as an IPv4 address|failure"
  "https://app.example.99|reads the host 'app.example.99' as an IPv4 address|failure"
  "https://exa mple.app|holds spaces, control or non-ASCII characters|failure"
  "https://a<b.app|is not a host name|failure"
  "https://tavelmir.app:65536|port '65536' is out of range|failure"
  "https://tavelmir.app:0|port '0' is out of range|"
  "https://tavelmir.app:99999999999999999999|port '99999999999999999999' is out of range|failure"
  # Not a bare https origin.
  "http://tavelmir.app|is not a bare https origin|"
  "https://tavelmir.app/|is not a bare https origin|"
  "https://tavelmir.app/path|is not a bare https origin|"
  "https://user@tavelmir.app|is not a bare https origin|"
  "https://tavelmir.app?q|is not a bare https origin|"
  "https://a\\b.app|is not a bare https origin|https://a/b.app/"
  "https://|is not a bare https origin|")

file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")
set(parser_inputs "")
set(parser_expected "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 origin)
  list(GET fields 1 expected)
  list(LENGTH fields count)
  set(href "")
  if(count GREATER 2)
    list(GET fields 2 href)
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DCHECK_ORIGIN=${origin}" "-DCHECKS=${CHECKS}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
  if(expected MATCHES "^host=")
    if(NOT status EQUAL 0 OR NOT said MATCHES "^ ?${expected} ?$")
      string(APPEND failures "\n'${origin}': expected ${expected}, got (${status}) ${said}")
    endif()
  else()
    string(FIND "${said}" "${expected}" found)
    if(status EQUAL 0 OR found EQUAL -1)
      string(APPEND failures "\n'${origin}': expected a refusal with '${expected}', got (${status}) ${said}")
    endif()
  endif()
  if(NOT href STREQUAL "")
    string(APPEND parser_inputs "${origin}/\n")
    list(APPEND parser_expected "${origin}|${href}")
  endif()
endforeach()

# The parser's answers, one line per origin.
file(WRITE "${WORK_DIR}/origins.txt" "${parser_inputs}")
execute_process(COMMAND ${EMULATOR} "${TOOL}" INPUT_FILE "${WORK_DIR}/origins.txt"
                OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavelmir-url exited with ${status}")
endif()
string(REPLACE "\r" "" output "${output}")
string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" actual "${output}")
list(LENGTH parser_expected want_count)
list(LENGTH actual got_count)
if(NOT want_count EQUAL got_count)
  message(FATAL_ERROR "tavelmir-url: expected ${want_count} lines, got ${got_count}:\n${output}")
endif()
math(EXPR last "${want_count} - 1")
foreach(i RANGE ${last})
  list(GET parser_expected ${i} pair)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 origin)
  list(GET pair 1 want)
  list(GET actual ${i} got)
  if(NOT want STREQUAL got)
    string(APPEND failures "\n'${origin}/': the parser gives '${got}', the table says '${want}'")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "service origin check:${failures}")
endif()
message(STATUS "service origin check: every case as expected")
