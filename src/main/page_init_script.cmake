# page_init_script.js goes into the shell as bytes. The build writes the platform's domain
# into its one marked line; the node tests read the same generated file.
if(NOT TIVAR_PLATFORM_DOMAIN MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "TIVAR_PLATFORM_DOMAIN must be a lower-case host name, got '${TIVAR_PLATFORM_DOMAIN}'")
endif()
set(_tivar_script_js "${TIVAR_GENERATED_DIR}/page_init_script.js")
set(_tivar_script_cpp "${TIVAR_GENERATED_DIR}/page_init_script_bytes.cpp")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/page_init_script.js" "${_tivar_script_js}" @ONLY)
add_custom_command(OUTPUT "${_tivar_script_cpp}"
  COMMAND "${CMAKE_COMMAND}" "-DINPUT=${_tivar_script_js}" "-DOUTPUT=${_tivar_script_cpp}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/embed_script.cmake"
  DEPENDS "${_tivar_script_js}" "${CMAKE_CURRENT_SOURCE_DIR}/embed_script.cmake"
  COMMENT "Embedding page_init_script.js"
  VERBATIM)
target_sources(tivar_shell PRIVATE "${_tivar_script_cpp}")
set_property(GLOBAL PROPERTY TIVAR_PAGE_INIT_SCRIPT_JS "${_tivar_script_js}")
