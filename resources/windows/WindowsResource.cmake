# The icon and version information of a Windows executable, from version.rc.in beside this file.
enable_language(RC)

function(veldr_windows_resource target description)
  set(VELDR_RC_NAME ${target})
  set(VELDR_RC_DESCRIPTION ${description})
  set(VELDR_RC_ICON ${CMAKE_SOURCE_DIR}/resources/windows/veldr-ini.ico)
  string(REPLACE "." "," VELDR_RC_VERSION_COMMAS "${PROJECT_VERSION}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
