# Validates the service origin build setting and derives the service host from it.
# An invalid origin must never reach a running shell, so it stops the configure step.
#
# The origin must be written exactly as the URL parser gives it back, so that the host
# compiled in as SERVICE_HOST is the host of every parsed service URL. The parser
# lower-cases hosts, turns international names into their xn-- form, decodes
# percent-escapes, reads a host ending in a number as an IPv4 address in any of its
# spellings (127.1, 0x7f.0.0.1, 0177.0.0.1) and drops a default port; each of those forms
# is refused here with the reason.

# The WHATWG host parser takes a host whose last label (after one trailing dot) is a
# decimal number or 0x followed by hex digits for an IPv4 address.
function(_tavelmir_ends_in_a_number host out)
  string(REGEX REPLACE "\\.$" "" trimmed "${host}")
  string(REGEX REPLACE "^.*\\." "" last "${trimmed}")
  if(last MATCHES "^[0-9]+$" OR last MATCHES "^0[xX][0-9a-fA-F]*$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(tavelmir_check_origin origin out_host)
  if(NOT origin MATCHES "^https://([^/?#@:\\\\]+)(:[0-9]+)?$")
    message(FATAL_ERROR
      "TAVELMIR_SERVICE_ORIGIN='${origin}' is not a bare https origin: it must be "
      "https://HOST or https://HOST:PORT, without userinfo, path, trailing slash, query or fragment")
  endif()
  set(host "${CMAKE_MATCH_1}")
  set(port "${CMAKE_MATCH_2}")
  string(TOLOWER "${host}" lower)
  if(NOT host STREQUAL lower)
    message(FATAL_ERROR "TAVELMIR_SERVICE_ORIGIN: write the host '${host}' in lower case")
  endif()
  if(host MATCHES "%")
    message(FATAL_ERROR
      "TAVELMIR_SERVICE_ORIGIN: the host '${host}' holds percent-escapes, which the URL "
      "parser decodes; write the host without them")
  endif()
  if(NOT host MATCHES "^[!-~]+$")
    message(FATAL_ERROR
      "TAVELMIR_SERVICE_ORIGIN: the host '${host}' holds spaces, control or non-ASCII "
      "characters; the URL parser turns an international name into its ASCII form, so "
      "write that form (xn--...)")
  endif()
  _tavelmir_ends_in_a_number("${host}" is_address)
  set(octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])")
  if(is_address)
    if(NOT host MATCHES "^${octet}\\.${octet}\\.${octet}\\.${octet}$")
      message(FATAL_ERROR
        "TAVELMIR_SERVICE_ORIGIN: the URL parser reads the host '${host}' as an IPv4 "
        "address; write it as four decimal numbers from 0 to 255 without leading zeros "
        "(such as 127.0.0.1), as the parser gives it back")
    endif()
  elseif(NOT host MATCHES "^[a-z0-9._-]+$")
    message(FATAL_ERROR
      "TAVELMIR_SERVICE_ORIGIN: the host '${host}' is not a host name: write it with "
      "letters, digits, '.', '-' and '_' only")
  endif()
  if(port MATCHES "^:0*443$")
    message(FATAL_ERROR "TAVELMIR_SERVICE_ORIGIN: leave out the default port :443")
  endif()
  if(port)
    string(SUBSTRING "${port}" 1 -1 number)
    if(number MATCHES "^0[0-9]")
      message(FATAL_ERROR
        "TAVELMIR_SERVICE_ORIGIN: write the port '${number}' without leading zeros, as the "
        "URL parser gives it back")
    endif()
    if(NOT number MATCHES "^[0-9]?[0-9]?[0-9]?[0-9]?[0-9]$" OR number GREATER 65535
       OR number EQUAL 0)
      message(FATAL_ERROR "TAVELMIR_SERVICE_ORIGIN: port '${number}' is out of range")
    endif()
  endif()
  set(${out_host} "${host}" PARENT_SCOPE)
endfunction()

function(tavelmir_check_host name value)
  if(NOT value MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
    message(FATAL_ERROR "${name}='${value}' is not a lower-case host name")
  endif()
endfunction()
