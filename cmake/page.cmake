# The page the program carries: built from web/ with npm into web/dist whenever its sources or its
# locked modules change, and left alone otherwise. MRV_BUILD_PAGE=OFF packs the stand-in page
# instead, for builds on a machine without Node.js.
#
# Sets MRV_PAGE_TREE (the folder to pack) and MRV_PAGE_DEPENDS (what its packing waits for).
option(MRV_BUILD_PAGE "Build the page from web/ and pack it into the program (OFF: the stand-in page)" ON)

set(MRV_STAND_IN_PAGE ${PROJECT_SOURCE_DIR}/web/stand-in)
set(_web ${PROJECT_SOURCE_DIR}/web)

if(MRV_BUILD_PAGE)
  find_program(MRV_NPM npm REQUIRED)
  # What the built tree is made of: the sources, the build's own settings and plugin, and the
  # modules the lock file fixes (npm ci rewrites node_modules/.package-lock.json).
  file(GLOB_RECURSE _page_inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false
       ${_web}/src/* ${_web}/public/* ${_web}/tools/*)
  list(APPEND _page_inputs ${_web}/index.html ${_web}/package.json ${_web}/package-lock.json
       ${_web}/vite.config.ts ${_web}/tsconfig.json)
  set(MRV_PAGE_TREE ${_web}/dist)
  add_custom_command(
    OUTPUT ${MRV_PAGE_TREE}/index.html
    COMMAND ${CMAKE_COMMAND} -DWEB=${_web} -DNPM=${MRV_NPM} -P ${PROJECT_SOURCE_DIR}/cmake/build_page.cmake
    DEPENDS ${_page_inputs} ${PROJECT_SOURCE_DIR}/cmake/build_page.cmake
    WORKING_DIRECTORY ${_web}
    COMMENT "Building the page in web/dist"
    USES_TERMINAL VERBATIM)
  set(MRV_PAGE_DEPENDS ${MRV_PAGE_TREE}/index.html)
  # The page alone, for scripts/headless.
  add_custom_target(mrv_page DEPENDS ${MRV_PAGE_TREE}/index.html)
else()
  set(MRV_PAGE_TREE ${MRV_STAND_IN_PAGE})
  file(GLOB_RECURSE MRV_PAGE_DEPENDS CONFIGURE_DEPENDS LIST_DIRECTORIES false ${MRV_PAGE_TREE}/*)
endif()
