# The program installed with `cmake --install` into a fresh prefix finds its GTK back end
# module and its web process extension there: a bridge case, which needs the extension, runs
# against the installed program. Its window's class is the installed desktop entry's.
# Arguments: -DBUILD_DIR=<build tree> -DPREFIX=<folder to install into>
#            -DCASES=<bridge_e2e.py> -DWINDOW_CASES=<shell_e2e.py>
#            -DCERT_DIR=<test certificate folder>
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
foreach(file bin/tavelmir-desktop lib/tavelmir-desktop/libtavelmir-web-extension.so
             lib/tavelmir-desktop/backend/libtavelmir-gtk-backend.so)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "the installed tree has no ${file}")
  endif()
endforeach()
execute_process(
  COMMAND /usr/bin/python3 "${CASES}" --shell "${PREFIX}/bin/tavelmir-desktop"
          --cert-dir "${CERT_DIR}" "BridgeTest.test_every_command_is_refused_with_its_exact_text"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(bridge_status "${status}")
set(bridge_output "${output}")
execute_process(
  COMMAND /usr/bin/python3 "${WINDOW_CASES}" --shell "${PREFIX}/bin/tavelmir-desktop"
          --cert-dir "${CERT_DIR}"
          --desktop-entry "${PREFIX}/share/applications/app.tavelmir.desktop.desktop"
          "ShellTest.test_the_window_class_is_the_desktop_entry_s_id"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${PREFIX}")
if(NOT bridge_status EQUAL 0)
  message(FATAL_ERROR "the installed program failed the bridge case:\n${bridge_output}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed window's class is not its entry's:\n${output}")
endif()
message(STATUS "the installed program loads its web process extension")
