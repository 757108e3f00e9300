# Writes the code point of every icon the program names ("name"_icon anywhere under SOURCE_DIR)
# as rows of a C++ table, read from the icon font's own list of names (NAMES, the font package's
# _variables.scss). A name the list does not hold gets code point 0, which the icon tests report.
#   cmake -DNAMES=<_variables.scss> -DSOURCE_DIR=<src> -DOUTPUT=<file.inc> -P IconCodepoints.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(names "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "\"[a-z0-9_]+\"_icon")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "\"[a-z0-9_]+\"_icon" hits "${line}")
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE "^\"([a-z0-9_]+)\"_icon$" "\\1" name "${hit}")
      list(APPEND names ${name})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

file(READ ${NAMES} list)
set(rows "// Generated from ${NAMES} by IconCodepoints.cmake: do not edit.\n")
foreach(name IN LISTS names)
  if(list MATCHES "\n[ \t]*\"${name}\": ([0-9a-fA-F]+),")
    string(APPEND rows "{\"${name}\", 0x${CMAKE_MATCH_1}},\n")
  else()
    message(WARNING "The icon \"${name}\" is not in ${NAMES}")
    string(APPEND rows "{\"${name}\", 0},\n")
  endif()
endforeach()

# Rewritten only when it changes, so that an edit elsewhere rebuilds nothing.
file(WRITE ${OUTPUT}.new "${rows}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
