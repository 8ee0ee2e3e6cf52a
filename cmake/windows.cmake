# The Windows build: the command core and the Win32 layer as a library, a test
# program of both that runs under Wine, and the program itself: its windows show the
# page in WebView2 (cmake/webview2.cmake brings the SDK), and it lands in dist/ with
# the loader library beside it.
option(NORVANE_BUILD_TESTS "Build the Windows test program" ON)
find_package(Threads REQUIRED)

# nlohmann-json is headers only: the Debian package's headers serve every target.
find_path(NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${HOST_HEADERS})
file(CREATE_LINK ${NLOHMANN_JSON_DIR}/nlohmann ${HOST_HEADERS}/nlohmann SYMBOLIC)
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${HOST_HEADERS})

file(GLOB_RECURSE WIN_CORE_SOURCES CONFIGURE_DEPENDS
  src/main/framework/*.cpp src/main/app/*.cpp)
# Other platforms' layers stay out; the hand-over message is plain C++ and serves both.
list(FILTER WIN_CORE_SOURCES EXCLUDE REGEX "/framework/gtk/")
list(FILTER WIN_CORE_SOURCES EXCLUDE REGEX "/framework/posix/")
list(APPEND WIN_CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/main/framework/posix/handover.cpp)
# Debian ships brotli for Linux only: the web view decodes the page files itself
# (win32/page_files_win32.cpp). The web-view window needs the WebView2 SDK and goes
# into the program alone.
list(FILTER WIN_CORE_SOURCES EXCLUDE REGEX "/framework/page_files_brotli\\.cpp$|/framework/win32/webview/")
# The update transport and signature check need curl and libsodium, which Debian
# ships for Linux only (win32/update_unavailable_win32.cpp stands in).
list(FILTER WIN_CORE_SOURCES EXCLUDE REGEX "/app/update/(https_client|minisign)\\.cpp$")

# The page files, embedded as on Linux by the build tool, built for this machine.
set(GEN ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${GEN})
set(RENDERER ${CMAKE_SOURCE_DIR}/src/renderer)
configure_file(src/main/app/context/program_version.hpp.in ${GEN}/program_version.hpp @ONLY)
find_program(BUILD_MACHINE_CXX NAMES c++ g++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(EMBED_FILES ${GEN}/embed_files)
add_custom_command(OUTPUT ${EMBED_FILES}
  COMMAND ${BUILD_MACHINE_CXX} -std=c++17 -O2 -o ${EMBED_FILES} ${CMAKE_SOURCE_DIR}/tools/embed_files.cpp -lbrotlienc
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed_files.cpp
  COMMENT "Building the embedding tool for this machine")
set(HOST_EMBED_FLAGS --store)
include(${CMAKE_SOURCE_DIR}/cmake/page_files.cmake)
list(APPEND WIN_CORE_SOURCES ${GEN}/page_files.cpp ${GEN}/host_files.cpp)

add_library(norvane_core STATIC ${WIN_CORE_SOURCES})
target_include_directories(norvane_core PUBLIC src/main ${GEN})
target_compile_definitions(norvane_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0A00)
target_link_libraries(norvane_core PUBLIC nlohmann_json_headers Threads::Threads
  ole32 shell32 shlwapi uuid user32 gdi32 advapi32)

# The program file's resources: icon group 32512, version information, manifest.
set(NORVANE_ICON ${CMAKE_SOURCE_DIR}/icons/icon.ico)
set(NORVANE_MANIFEST ${CMAKE_SOURCE_DIR}/src/main/framework/win32/resources/norvane.manifest)
set(NORVANE_VERSION ${PROJECT_VERSION})
set(NORVANE_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
configure_file(src/main/framework/win32/resources/norvane.rc.in ${CMAKE_BINARY_DIR}/norvane.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/norvane.rc PROPERTIES
  OBJECT_DEPENDS "${NORVANE_ICON};${NORVANE_MANIFEST}")

# What every Windows program file of ours carries: the resources and a main thread
# stack of 2 MiB. The program itself passes GUI: a windowed program without a console.
function(norvane_windows_program target)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/norvane.rc)
  target_link_options(${target} PRIVATE -Wl,--stack,2097152)
  if("GUI" IN_LIST ARGN)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()

if(NORVANE_BUILD_TESTS)
  # Debian's googletest package ships its sources, so they build for Windows too.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB WINDOWS_TESTS CONFIGURE_DEPENDS tests/windows/*.cpp)
  add_executable(windows_tests ${WINDOWS_TESTS})
  norvane_windows_program(windows_tests)
  # A program file set up as the editor's own, for the tests to read.
  add_executable(windows_gui_probe tests/windows/gui_probe/main.cpp)
  norvane_windows_program(windows_gui_probe GUI)
  add_dependencies(windows_tests windows_gui_probe)
  # The file manager's stand-in, found before the system's own beside the test program.
  add_executable(windows_stand_in_explorer tests/windows/stand_in_explorer/main.cpp)
  set_target_properties(windows_stand_in_explorer PROPERTIES OUTPUT_NAME explorer)
  add_dependencies(windows_tests windows_stand_in_explorer)
  # The fake platform of the host tests is plain C++ and serves here too; the tests read
  # the version from project(VERSION) (the generated header) as the host tests do.
  target_include_directories(windows_tests PRIVATE tests/host)
  target_link_libraries(windows_tests PRIVATE norvane_core gtest version)
  # The 32-pixel image of the icon group as raw RGBA, carried as a resource of the
  # test program, to compare the icon read back from the group with.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-32.rgba
    COMMAND convert ${CMAKE_SOURCE_DIR}/icons/icon-32.png -depth 8 rgba:${CMAKE_BINARY_DIR}/icon-32.rgba
    DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon-32.png)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_resources.rc
    CONTENT "1 RCDATA \"${CMAKE_BINARY_DIR}/icon-32.rgba\"\n")
  set_source_files_properties(${CMAKE_BINARY_DIR}/test_resources.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/icon-32.rgba)
  target_sources(windows_tests PRIVATE ${CMAKE_BINARY_DIR}/test_resources.rc ${CMAKE_BINARY_DIR}/icon-32.rgba)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/webview2.cmake)
