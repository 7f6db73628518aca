# cmake -DWEB=<web folder> -DNPM=<npm> -P build_page.cmake: builds the page tree into WEB/dist.
# The modules come from scripts/setup (npm ci); without them the build says so instead of failing
# somewhere inside npm.
if(NOT EXISTS ${WEB}/node_modules/.package-lock.json)
  message(FATAL_ERROR "The page's npm modules are missing in ${WEB}/node_modules: run scripts/setup")
endif()
execute_process(COMMAND ${NPM} run build --silent WORKING_DIRECTORY ${WEB} RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "The page's build failed (npm run build in ${WEB})")
endif()
