# The portable core of the window shell: application, windows by label, events, facilities.
find_package(Threads REQUIRED)

add_library(tavelmir_platform STATIC
  app.cpp
  app_builder.cpp
  app_core.cpp
  command_bridge.cpp
  fatal.cpp
  listener_table.cpp
  pending_call.cpp
  spelling_languages.cpp
  user_languages.cpp
  window.cpp
  window_builder.cpp)
target_include_directories(tavelmir_platform PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(tavelmir_platform
  PUBLIC tavelmir_page tavelmir_config tavelmir_url Threads::Threads
  PRIVATE tavelmir_utf8 tavelmir_warnings)

# Each system's half of: the start-up milestones on stderr (the process's start time comes
# from the system) and the web view's profile folder (the user's data folder).
target_sources(tavelmir_platform PRIVATE startup_trace.cpp web_profile_folder.h)
if(WIN32)
  target_sources(tavelmir_platform PRIVATE startup_trace_win.cpp web_profile_folder_win.cpp)
else()
  target_sources(tavelmir_platform PRIVATE startup_trace_linux.cpp web_profile_folder_linux.cpp)
endif()
target_link_libraries(tavelmir_platform PRIVATE tavelmir_util)
