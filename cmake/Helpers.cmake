# Warnings for the project's own code (never for third-party sources).
add_library(tavelmir_warnings INTERFACE)
if(MSVC)
  target_compile_options(tavelmir_warnings INTERFACE /W4 /WX /permissive-)
else()
  target_compile_options(tavelmir_warnings INTERFACE -Wall -Wextra -Werror)
endif()

# nlohmann-json is header-only. The cross build must not see the host's /usr/include,
# so it gets a folder that holds only the library's headers.
add_library(tavelmir_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_json_dir "${CMAKE_BINARY_DIR}/third-party/include")
  file(MAKE_DIRECTORY "${_json_dir}")
  file(CREATE_LINK /usr/include/nlohmann "${_json_dir}/nlohmann" SYMBOLIC)
  target_include_directories(tavelmir_json SYSTEM INTERFACE "${_json_dir}")
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  target_link_libraries(tavelmir_json INTERFACE nlohmann_json::nlohmann_json)
endif()

# Build settings as C++ constants: tavelmir/build_settings.h.
function(tavelmir_generate_build_settings)
  set(cert_pem "")
  if(TAVELMIR_TEST_TRUSTED_CERT)
    if(NOT EXISTS "${TAVELMIR_TEST_TRUSTED_CERT}")
      message(FATAL_ERROR "TAVELMIR_TEST_TRUSTED_CERT: no file '${TAVELMIR_TEST_TRUSTED_CERT}'")
    endif()
    file(READ "${TAVELMIR_TEST_TRUSTED_CERT}" cert_pem)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TAVELMIR_TEST_TRUSTED_CERT}")
  endif()
  set(TAVELMIR_TEST_TRUSTED_CERT_PEM "${cert_pem}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/build_settings.h.in"
                 "${CMAKE_BINARY_DIR}/generated/tavelmir/build_settings.h" @ONLY)
endfunction()
add_library(tavelmir_build_settings INTERFACE)
target_include_directories(tavelmir_build_settings INTERFACE "${CMAKE_BINARY_DIR}/generated")

# A GoogleTest executable run by ctest as one test; its per-case results go to
# test-results/gtest/NAME.xml for the closing summary of scripts/test. LABELS are ctest's;
# "decoder" marks the tests of input decoders, which the sanitizer build runs.
function(tavelmir_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gtest_main
                                         tavelmir_warnings)
  set(xml "${CMAKE_BINARY_DIR}/test-results/gtest/${name}.xml")
  if(CMAKE_CROSSCOMPILING)
    set(xml "Z:${xml}")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "GTEST_OUTPUT=xml:${xml};${ARG_ENVIRONMENT}"
    LABELS "${ARG_LABELS}")
  # The label "decoder" puts the program in the target decoder-tests (tests/CMakeLists.txt).
  if("decoder" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY TAVELMIR_DECODER_TESTS ${name})
  endif()
endfunction()
