# The Windows build (cmake/toolchain-mingw64.cmake): platform/ and the shared sign-in library
# as static libraries, with their test programs, which run under Wine.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# nlohmann-json is header-only: the build machine's copy serves both targets. Only its own
# folder is put on the include path, never the host's /usr/include.
set(_tivar_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${_tivar_host_headers}")
file(CREATE_LINK /usr/include/nlohmann "${_tivar_host_headers}/nlohmann" SYMBOLIC)
add_library(tivar_nlohmann_json INTERFACE)
target_include_directories(tivar_nlohmann_json SYSTEM INTERFACE "${_tivar_host_headers}")
add_library(nlohmann_json::nlohmann_json ALIAS tivar_nlohmann_json)

add_subdirectory(platform)
add_subdirectory(manifest/windows)
add_subdirectory(desktop-shell/shared-signin)
if(TIVAR_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
