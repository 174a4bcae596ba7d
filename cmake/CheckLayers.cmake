# Fails when a file of src/ includes a header of a higher floor than its own, in the order of
# the floor table in docs/ARCHITECTURE.md, or when a folder of src/ stands on no floor.
# Run as: cmake -DSOURCE_DIR=<checkout> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

# Upward includes that stay, as "including file>included header". Keep this short: each
# entry needs its reason.
set(allowed
  # The rasterizer's entry point takes the drawing calls' own value types (colour,
  # rectangle, vertex) as they are; they are header-only, so graphics still links the
  # rasterizer and not the other way round.
  "raster/TriangleStrip.h>graphics/Color.h"
  "raster/TriangleStrip.h>graphics/Rect.h"
  "raster/ClipTriangle.h>graphics/TriVertex.h"
  # Reads a texture's size, pitch and pixel pointer through MemoryImage's inline accessors.
  "raster/TriangleStrip.cpp>graphics/MemoryImage.h")

set(map ${SOURCE_DIR}/docs/ARCHITECTURE.md)
if(NOT EXISTS ${map})
  message(FATAL_ERROR "${map}: missing; it holds the floor table this check reads")
endif()

# Rows of the floor table: "| <floor> | `src/a/`, `src/b/` | ... |".
file(STRINGS ${map} rows REGEX "^\\| *[0-9]+ *\\|")
set(folders "")
foreach(row ${rows})
  string(REGEX MATCH "^\\| *([0-9]+) *\\|([^|]*)\\|" _ "${row}")
  set(floor ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "`src/[^`]+/`" cells "${CMAKE_MATCH_2}")
  foreach(cell ${cells})
    string(REGEX REPLACE "^`src/(.+)/`$" "\\1" folder "${cell}")
    list(APPEND folders ${folder})
    set(floor_of_${folder} ${floor})
  endforeach()
endforeach()
if(NOT folders)
  message(FATAL_ERROR "${map}: no floor table found (rows \"| <floor> | `src/<folder>/` | ... |\")")
endif()

# The floor of a path below src/: that of the longest table folder it starts with.
function(floor_of path out)
  set(best "")
  set(bestLength 0)
  foreach(folder ${folders})
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/" AND length GREATER bestLength)
      set(best ${floor_of_${folder}})
      set(bestLength ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(bad "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source ${sources})
  floor_of("${source}" own)
  if(own STREQUAL "")
    string(APPEND bad "src/${source}: its folder stands on no floor of docs/ARCHITECTURE.md\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    floor_of("${header}" target)
    if(target STREQUAL "" OR target LESS_EQUAL own)
      continue()
    endif()
    if("${source}>${header}" IN_LIST allowed)
      continue()
    endif()
    string(APPEND bad "src/${source} (floor ${own}) includes ${header} (floor ${target})\n")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "The floors of docs/ARCHITECTURE.md are broken; place a new folder in its "
                      "table, and where a lower floor must call up, declare a host interface "
                      "there and install it from above:\n${bad}")
endif()
