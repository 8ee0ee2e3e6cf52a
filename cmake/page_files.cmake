# The page files and the host's own files, embedded into the program: generates
# ${GEN}/page_files.cpp and ${GEN}/host_files.cpp with the build tool ${EMBED_FILES}
# (a target or a program path); ${HOST_EMBED_FLAGS} may ask it to store the host's
# files uncompressed.
# app.js and style.css are assembled from one file per component, in file-name order, after
# the editor library they build on (Debian's libjs-codemirror) for long documents.
set(CODEMIRROR_DIR /usr/share/javascript/codemirror/lib CACHE PATH "Folder of codemirror.js and codemirror.css")
foreach(f codemirror.js codemirror.css)
  if(NOT EXISTS ${CODEMIRROR_DIR}/${f})
    message(FATAL_ERROR "${CODEMIRROR_DIR}/${f} is missing: install libjs-codemirror (scripts/install-deps.sh)")
  endif()
endforeach()
function(assemble_page_file out library pattern)
  file(GLOB parts CONFIGURE_DEPENDS ${pattern})
  list(SORT parts)
  list(PREPEND parts ${library})
  # A CMake list would be split into separate arguments on the way; "|" keeps it whole.
  string(REPLACE ";" "|" parts_arg "${parts}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DPARTS=${parts_arg}" -P ${CMAKE_SOURCE_DIR}/tools/assemble.cmake
    DEPENDS ${parts} ${CMAKE_SOURCE_DIR}/tools/assemble.cmake
    COMMENT "Assembling ${out}"
    VERBATIM)
endfunction()
# The script library goes in compacted by Debian's terser (no comments or white space, short
# local names; its copyright lines stay): a launch file's first frame waits while the engine
# receives and parses app.js, and the library is 400 of its 660 KB as Debian ships it (170 compacted).
find_program(NODE_PROGRAM NAMES node nodejs REQUIRED)
set(NODE_MODULES_DIR /usr/share/nodejs CACHE PATH "Folder of Debian's Node.js modules (terser and what it needs)")
if(NOT EXISTS ${NODE_MODULES_DIR}/terser/bin/terser)
  message(FATAL_ERROR "${NODE_MODULES_DIR}/terser/bin/terser is missing: install terser (scripts/install-deps.sh)")
endif()
add_custom_command(
  OUTPUT ${GEN}/codemirror.min.js
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${NODE_MODULES_DIR}
    ${NODE_PROGRAM} ${NODE_MODULES_DIR}/terser/bin/terser ${CODEMIRROR_DIR}/codemirror.js
    --compress --mangle --comments "/copyright|license/i" -o ${GEN}/codemirror.min.js
  DEPENDS ${CODEMIRROR_DIR}/codemirror.js
  COMMENT "Compacting the editor library"
  VERBATIM)
# The script library is wrapped so that it is evaluated on first use (library-wrap/before.js).
assemble_page_file(${GEN}/app.js
  "${RENDERER}/library-wrap/before.js;${GEN}/codemirror.min.js;${RENDERER}/library-wrap/after.js"
  ${RENDERER}/app/*.js)
assemble_page_file(${GEN}/style.css ${CODEMIRROR_DIR}/codemirror.css ${RENDERER}/style/*.css)

set(PAGE_FILES
  /index.html=${RENDERER}/index.html
  /style.css=${GEN}/style.css
  /markdown.js=${RENDERER}/markdown.js
  /host-bridge.js=${RENDERER}/host-bridge.js
  /app.js=${GEN}/app.js)
set(PAGE_DEPS ${RENDERER}/index.html ${GEN}/style.css ${RENDERER}/markdown.js
  ${RENDERER}/host-bridge.js ${GEN}/app.js)
add_custom_command(
  OUTPUT ${GEN}/page_files.cpp
  COMMAND ${EMBED_FILES} ${GEN}/page_files.cpp page_file_table ${PAGE_FILES}
  DEPENDS ${EMBED_FILES} ${PAGE_DEPS}
  COMMENT "Embedding the page files")

set(HOST_SCRIPT ${CMAKE_SOURCE_DIR}/src/main/framework/host_api.js)
file(GLOB ICON_PNGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon-*.png)
set(ICON_ARGS)
foreach(png ${ICON_PNGS})
  get_filename_component(n ${png} NAME)
  list(APPEND ICON_ARGS /${n}=${png})
endforeach()
add_custom_command(
  OUTPUT ${GEN}/host_files.cpp
  COMMAND ${EMBED_FILES} ${HOST_EMBED_FLAGS} ${GEN}/host_files.cpp host_file_table /host_api.js=${HOST_SCRIPT} ${ICON_ARGS}
  DEPENDS ${EMBED_FILES} ${HOST_SCRIPT} ${ICON_PNGS}
  COMMENT "Embedding the host script and icons")

