# The browser build's page: build/site holds everything a web server serves (the page, the
# game's JavaScript and WebAssembly, its assets packed into one data file).
set(STOPLINE_SITE "${CMAKE_BINARY_DIR}/site")
set_target_properties(stopline PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${STOPLINE_SITE}")
target_link_options(stopline PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The game's own threads: the ad network's worker, the app services' checks, background
  # scene loads. Started at once from a pool of workers the page has ready before main.
  -sPTHREAD_POOL_SIZE=8
  -sINITIAL_MEMORY=268435456 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']"
  -sENVIRONMENT=web,worker
  --preload-file "${CMAKE_SOURCE_DIR}/assets@/assets"
  --exclude-file "*.blend")
set(STOPLINE_PAGE_OUTPUTS "")
foreach(f index.html page.js page.css)
  add_custom_command(OUTPUT "${STOPLINE_SITE}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${f}" "${STOPLINE_SITE}/${f}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/${f}")
  list(APPEND STOPLINE_PAGE_OUTPUTS "${STOPLINE_SITE}/${f}")
endforeach()
add_custom_target(stopline_page ALL DEPENDS ${STOPLINE_PAGE_OUTPUTS})
add_dependencies(stopline stopline_page)
