# One library per layer of the program, each linking only the layers below it. A layer reaches
# headers through a folder of its own that holds a link to src/<layer>: "services/…" is found
# only by the layers that link the services, so a view that includes a service does not build.
#   models    plain records and the rules on them (with utils: formatting, dates, CSV; the two
#             use each other)
#   services  the store and what reads and writes it, the PDF writer
#   providers the state holders: the one door from the views to the services
#   theme, widgets, sections, screens, app   the window, from the bottom up
set(QUORVEL_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
function(quorvel_layer target)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
    set(root ${QUORVEL_LAYER_ROOT}/${dir})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
    list(APPEND roots ${root})
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${roots})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()
