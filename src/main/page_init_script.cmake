# page_init_script.js goes into the shell as bytes. The build writes the platform's domain
# into its one marked line; the node tests read the same generated file.
if(NOT TIVAR_PLATFORM_DOMAIN MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "TIVAR_PLATFORM_DOMAIN must be a lower-case host name, got '${TIVAR_PLATFORM_DOMAIN}'")
endif()
set(_tivar_script_js "${TIVAR_GENERATED_DIR}/page_init_script.js")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/page_init_script.js" "${_tivar_script_js}" @ONLY)
tivar_embed(_tivar_script_cpp "${_tivar_script_js}" tivar::shell page_init_script_js)
target_sources(tivar_shell PRIVATE "${_tivar_script_cpp}")
set_property(GLOBAL PROPERTY TIVAR_PAGE_INIT_SCRIPT_JS "${_tivar_script_js}")
