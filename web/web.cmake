# The browser build's page: build/site holds everything a web server serves (the page, the
# game's JavaScript and WebAssembly, its assets packed into one data file).
set(STOPLINE_SITE "${CMAKE_BINARY_DIR}/site")
set_target_properties(stopline PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${STOPLINE_SITE}"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/library_stopline.js")
target_link_options(stopline PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The game's own threads: the ad network's worker, the app services' checks, background
  # scene loads. Started at once from a pool of workers the page has ready before main.
  -sPTHREAD_POOL_SIZE=8
  # A fixed 256 MB: the game keeps under 60 MB, and shared memory that grows slows every
  # access from JavaScript (the WebGL calls among them).
  -sINITIAL_MEMORY=268435456 -sALLOW_MEMORY_GROWTH=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']"
  -sENVIRONMENT=web,worker
  # SDL's sound for the browser calls these from its JavaScript (the page resumes the sound
  # on the first touch, click or key).
  "--js-library=${CMAKE_SOURCE_DIR}/web/library_stopline.js" -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=stopline_sdl_audio_needs
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  # The window's font, where the game looks for it (Debian's fonts-dejavu-core).
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  )
set(STOPLINE_PAGE_OUTPUTS "")
foreach(f index.html page.js page.css)
  add_custom_command(OUTPUT "${STOPLINE_SITE}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/${f}" "${STOPLINE_SITE}/${f}"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/${f}")
  list(APPEND STOPLINE_PAGE_OUTPUTS "${STOPLINE_SITE}/${f}")
endforeach()
add_custom_target(stopline_page ALL DEPENDS ${STOPLINE_PAGE_OUTPUTS})
add_dependencies(stopline stopline_page)
