# The browser build (preset `web`, Debian's Emscripten). Its prebuilt library cache is frozen, so no
# Emscripten port is used: the window and input come from the html5 callbacks, GL from WebGL2, and
# Bullet from the library scripts/setup-web.sh compiles out of Debian's source package. The
# header-only libraries are Debian's own, reached through a folder of links (never /usr/include
# itself, which would pull in the desktop's C library headers).

set(GW_WEB_BULLET_DIR "${CMAKE_SOURCE_DIR}/.cache/web/bullet" CACHE PATH
    "Bullet compiled to WebAssembly (scripts/setup-web.sh makes it)")
if(NOT EXISTS "${GW_WEB_BULLET_DIR}/lib/libBulletWeb.a")
  message(FATAL_ERROR "No WebAssembly build of Bullet in ${GW_WEB_BULLET_DIR}: run scripts/setup.sh")
endif()

# Debian's header-only libraries, one link each.
set(_web_include "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${_web_include}")
foreach(lib glm nlohmann fmt stb CLI)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/setup.sh")
  endif()
  file(CREATE_LINK "/usr/include/${lib}" "${_web_include}/${lib}" SYMBOLIC)
endforeach()

function(_gw_web_headers name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE "${_web_include}")
endfunction()
_gw_web_headers(glm::glm)
_gw_web_headers(nlohmann_json::nlohmann_json)
_gw_web_headers(fmt::fmt)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
_gw_web_headers(CLI11::CLI11)
# stb's implementations, compiled once, as Debian's libstb holds them on the desktop.
add_library(gw_web_stb STATIC ${CMAKE_SOURCE_DIR}/cmake/web/stb.c)
target_include_directories(gw_web_stb SYSTEM PUBLIC "${_web_include}")
target_compile_options(gw_web_stb PRIVATE -w)
add_library(PkgConfig::GW_STB ALIAS gw_web_stb)

add_library(PkgConfig::BULLET INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${GW_WEB_BULLET_DIR}/include")
target_link_libraries(PkgConfig::BULLET INTERFACE "${GW_WEB_BULLET_DIR}/lib/libBulletWeb.a")

# Every object of the program, Bullet's included (scripts/setup-web.sh uses the same flags):
# - C++ exceptions as WebAssembly exceptions (scene files report their errors by throwing);
# - tail calls, which coroutines that resume one another compile to;
# - the shim headers for what this C++ library has under other names (cmake/web/include).
set(GW_WEB_FLAGS -fwasm-exceptions -mtail-call)
target_compile_options(gw_options INTERFACE ${GW_WEB_FLAGS} -Wno-deprecated-experimental-coroutine)
# clang's -Wall (unlike g++'s) flags a class that overrides one interface's Do while an Observes<>
# adapter base declares another Do: the adapters hide those on purpose and route them to Handle.
target_compile_options(gw_options INTERFACE -Wno-overloaded-virtual)
target_include_directories(gw_options SYSTEM INTERFACE "${CMAKE_SOURCE_DIR}/cmake/web/include")
target_link_options(gw_options INTERFACE -fwasm-exceptions)
