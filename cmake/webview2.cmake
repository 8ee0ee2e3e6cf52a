# The Windows program: the web-view window on WebView2 and the program file in dist/
# with Microsoft's loader library beside it. The SDK (headers and the loader) comes
# from the package registry at configure time, restored with the .NET SDK into the
# build tree from windows/webview2-sdk/restore.csproj, which pins its version; it is
# never part of the repository.
set(WEBVIEW2_PROJECT ${CMAKE_SOURCE_DIR}/windows/webview2-sdk/restore.csproj)
file(READ ${WEBVIEW2_PROJECT} project_text)
string(REGEX MATCH "Microsoft\\.Web\\.WebView2\" Version=\"\\[([0-9.]+)\\]\"" _ "${project_text}")
set(WEBVIEW2_VERSION ${CMAKE_MATCH_1})
set(WEBVIEW2_RESTORE ${CMAKE_BINARY_DIR}/webview2-sdk)
set(WEBVIEW2_SDK ${WEBVIEW2_RESTORE}/packages/microsoft.web.webview2/${WEBVIEW2_VERSION}/build/native)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WEBVIEW2_PROJECT})

if(NOT EXISTS ${WEBVIEW2_SDK}/include/WebView2.h)
  find_program(DOTNET dotnet)
  if(NOT DOTNET)
    message(WARNING "The .NET SDK (dotnet) is missing: the WebView2 SDK cannot be restored, "
      "so the Windows program is not built (the Windows tests of the core still are).")
    return()
  endif()
  configure_file(${WEBVIEW2_PROJECT} ${WEBVIEW2_RESTORE}/restore.csproj COPYONLY)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
      ${DOTNET} restore restore.csproj --packages packages
    WORKING_DIRECTORY ${WEBVIEW2_RESTORE} RESULT_VARIABLE restored OUTPUT_QUIET)
  if(NOT restored EQUAL 0 OR NOT EXISTS ${WEBVIEW2_SDK}/include/WebView2.h)
    message(FATAL_ERROR "Restoring Microsoft.Web.WebView2 ${WEBVIEW2_VERSION} failed")
  endif()
endif()

# mingw's `__uuidof` knows an interface only once it is declared for it; the SDK's
# header names each interface's identifier in MIDL_INTERFACE, so declare them all.
set(WEBVIEW2_UUIDS ${GEN}/webview2_uuids.h)
if(${WEBVIEW2_SDK}/include/WebView2.h IS_NEWER_THAN ${WEBVIEW2_UUIDS})
  file(READ ${WEBVIEW2_SDK}/include/WebView2.h header)
  string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[0-9a-fA-F-]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+ :" found "${header}")
  set(decls "// Generated from the WebView2 SDK's header; do not edit.\n#pragma once\n")
  foreach(item ${found})
    string(REGEX MATCH "\"([0-9a-fA-F]+)-([0-9a-fA-F]+)-([0-9a-fA-F]+)-([0-9a-fA-F][0-9a-fA-F])([0-9a-fA-F][0-9a-fA-F])-([0-9a-fA-F]+)\"\\)[ \t\r\n]+([A-Za-z0-9_]+)" _ "${item}")
    set(head "${CMAKE_MATCH_7}, 0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}, 0x${CMAKE_MATCH_3}, 0x${CMAKE_MATCH_4}, 0x${CMAKE_MATCH_5}")
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${CMAKE_MATCH_6}")
    string(APPEND decls "__CRT_UUID_DECL(${head}, ${bytes}")
    string(REGEX REPLACE ",$" ")\n" decls "${decls}")
  endforeach()
  file(WRITE ${WEBVIEW2_UUIDS} "${decls}")
endif()

file(GLOB WEBVIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/main/framework/win32/webview/*.cpp)
add_library(norvane_webview STATIC ${WEBVIEW_SOURCES})
target_include_directories(norvane_webview SYSTEM PUBLIC
  ${CMAKE_SOURCE_DIR}/src/main/framework/win32/webview/sdk_shim ${WEBVIEW2_SDK}/include ${GEN})
target_link_libraries(norvane_webview PUBLIC norvane_core)

add_executable(norvane-markdown ${CMAKE_SOURCE_DIR}/src/main/main.cpp)
norvane_windows_program(norvane-markdown GUI)
target_link_libraries(norvane-markdown PRIVATE norvane_webview)
set(NORVANE_DIST ${CMAKE_BINARY_DIR}/dist)
set_target_properties(norvane-markdown PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NORVANE_DIST})
add_custom_command(TARGET norvane-markdown POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEBVIEW2_SDK}/x64/WebView2Loader.dll ${NORVANE_DIST}/
  COMMENT "Placing WebView2Loader.dll beside the program")

# The windows themselves, without web views, are tested under Wine too.
if(TARGET windows_tests)
  file(GLOB WEBVIEW_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/webview/*.cpp)
  target_sources(windows_tests PRIVATE ${WEBVIEW_TESTS})
  target_link_libraries(windows_tests PRIVATE norvane_webview)
endif()
