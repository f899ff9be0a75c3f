# The AppStream metainfo file from its template.
#
#   veldr_write_metainfo(TEMPLATE OUTPUT)
#
# takes VELDR_APP_ID, VELDR_VERSION, VELDR_RELEASE_DATE, VELDR_PROJECT_LICENSE and
# VELDR_SCREENSHOT_URL from the caller. Without a screenshot URL the file has no screenshots
# element at all: an empty one does not validate.
#
# The same as a script, so the output can be checked for any set of values:
#   cmake -DTEMPLATE=... -DOUTPUT=... -DVELDR_APP_ID=... [-DVELDR_SCREENSHOT_URL=...] ... -P Metainfo.cmake

function(veldr_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(veldr_write_metainfo template output)
  foreach(required VELDR_APP_ID VELDR_VERSION VELDR_RELEASE_DATE VELDR_PROJECT_LICENSE)
    if("${${required}}" STREQUAL "")
      message(FATAL_ERROR "veldr_write_metainfo: ${required} is not set")
    endif()
  endforeach()
  set(VELDR_METAINFO_SCREENSHOTS "")
  if(NOT "${VELDR_SCREENSHOT_URL}" STREQUAL "")
    veldr_xml_escape(url "${VELDR_SCREENSHOT_URL}")
    string(CONCAT VELDR_METAINFO_SCREENSHOTS
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The main window: the INI file as a tree, the key panel and the key's description</caption>\n"
      "      <caption xml:lang=\"pl\">Główne okno: plik INI jako drzewo, panel klucza i opis klucza</caption>\n"
      "      <image>${url}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  veldr_write_metainfo("${TEMPLATE}" "${OUTPUT}")
endif()
