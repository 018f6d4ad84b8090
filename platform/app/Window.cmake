# The window drivers: a library of their own, so that headless programs and tests link no window
# system. Included from platform/app/CMakeLists.txt.
if(EMSCRIPTEN)
  # The browser page: WebGL2, html5 events, the IndexedDB-backed save folder.
  gw_library(platform_web
    SOURCES ${CMAKE_SOURCE_DIR}/platform/app/WebDriver.cpp ${CMAKE_SOURCE_DIR}/platform/app/WebStorage.cpp
    DEPS platform_app platform_render platform_ui platform_input platform_storage platform_log)
else()
  # The desktop window and the SDL input source.
  find_package(SDL2 REQUIRED CONFIG)
  gw_library(platform_window
    SOURCES ${CMAKE_SOURCE_DIR}/platform/app/WindowDriver.cpp ${CMAKE_SOURCE_DIR}/platform/input/SdlInput.cpp
    DEPS platform_app platform_render platform_ui platform_input platform_log SDL2::SDL2)
endif()
