# The standard headers that most sources include, precompiled once for the libraries and
# once for the tests (whose flags differ), and reused by every target of the kind.
set(VX_PRECOMPILED_HEADERS <algorithm> <climits> <cmath> <complex> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <functional> <memory> <string> <utility> <vector>)

# vx_folder_library(name folder deps...): a static library of every source file
# below the folder (an interface library while the folder has none yet). The first
# library made (the foundation) precompiles the standard headers; the others reuse them.
function(vx_folder_library name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARGN})
    get_property(owner GLOBAL PROPERTY VX_LIBRARY_PCH_OWNER)
    if(owner)
      target_precompile_headers(${name} REUSE_FROM ${owner})
    else()
      target_precompile_headers(${name} PRIVATE ${VX_PRECOMPILED_HEADERS})
      set_property(GLOBAL PROPERTY VX_LIBRARY_PCH_OWNER ${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
