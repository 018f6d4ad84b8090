# The desktop window driver and the SDL input source: a library of its own, so that headless
# programs and tests link no window system. Included from platform/app/CMakeLists.txt.
find_package(SDL2 REQUIRED CONFIG)
gw_library(platform_window
  SOURCES ${CMAKE_SOURCE_DIR}/platform/app/WindowDriver.cpp ${CMAKE_SOURCE_DIR}/platform/input/SdlInput.cpp
  DEPS platform_app platform_render platform_ui platform_input platform_log SDL2::SDL2)
