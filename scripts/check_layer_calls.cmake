# Checks that the database layer's parts call one way. The layer
# (src/platform/data) has three parts, in this order, as their includes run:
#
#   1. platform/data         the records API (Database, Recordset, RowReader)
#                            and what it stands on (the connection, cursors,
#                            values, errors); it includes neither part below.
#   2. platform/data/engine  the read engine: how read-only statements and
#                            dynasets are read. Includes part 1.
#      platform/data/file    the file itself: its checks, copies, backup,
#                            compaction and repair. Includes part 1.
#
# Parts 2 stand side by side: neither includes the other. A call runs from
# a part to one it includes, never back: a part includes no header of a part
# that stands on it (or beside it), and a function declared in a part's
# header is defined in that part, not in one that stands on it. Where the
# records API needs the engine, it calls through the interface it declares
# (detail::ReadEngine, cursor.h), which the engine implements.
#
# What counts as a definition: a line at the left margin of a source, not in
# an unnamed namespace nor static, that names a function: `Class::name(` (a
# member of a class defined in a header of the layer) or `name(` (a function
# declared at namespace scope in a header of the layer, at the left margin or
# indented; members, inside their class's braces, are not).
#   cmake -DTOP=<project folder> -P scripts/check_layer_calls.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT TOP)
  message(FATAL_ERROR "TOP is not set")
endif()

# The part a path under src/ belongs to, and its rank (0 for what the
# others stand on); empty outside the layer.
function(part_of path out rank)
  if(path MATCHES "^platform/data/(engine|file)/")
    set(${out} "platform/data/${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${rank} 1 PARENT_SCOPE)
  elseif(path MATCHES "^platform/data/[^/]+$")
    set(${out} "platform/data" PARENT_SCOPE)
    set(${rank} 0 PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
    set(${rank} -1 PARENT_SCOPE)
  endif()
endfunction()

# The lines of a file as a list: the characters a CMake list treats
# specially are put aside first.
function(lines_of file out)
  file(READ "${file}" text)
  string(REPLACE "\\" "<bs>" text "${text}")
  string(REPLACE ";" "<sc>" text "${text}")
  string(REPLACE "[" "<lb>" text "${text}")
  string(REPLACE "]" "<rb>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A line at the left margin that starts a declaration or definition of a
# function (its name in group 2, a class qualifier before it in group 1).
set(function_line "^[ \t]*[A-Za-z_][A-Za-z_0-9:<>,*& ]*[ *&](([A-Za-z_][A-Za-z_0-9]*)::)?(~?[A-Za-z_][A-Za-z_0-9]*)\\(")
set(not_function "^[ \t]*(return|using|typedef|namespace|class|struct|enum|friend|template|static|extern|else|case|goto|throw|delete|new) ")
# The same at the left margin only, for definitions.
set(margin_function_line "^[A-Za-z_][A-Za-z_0-9:<>,*& ]*[ *&](([A-Za-z_][A-Za-z_0-9]*)::)?(~?[A-Za-z_][A-Za-z_0-9]*)\\(")

file(GLOB_RECURSE sources RELATIVE "${TOP}/src" "${TOP}/src/platform/data/*.cpp" "${TOP}/src/platform/data/*.h")
set(headers "")
foreach(source IN LISTS sources)
  if(source MATCHES "\\.h$")
    list(APPEND headers "${source}")
  endif()
endforeach()

set(failed FALSE)

# Includes: never of a part standing on (or beside) the includer.
foreach(source IN LISTS sources)
  part_of("${source}" from from_rank)
  file(STRINGS "${TOP}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    part_of("${included}" to to_rank)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(NOT to_rank LESS from_rank)
      set(failed TRUE)
      message("src/${source} (${from}) includes ${included} (${to}), a part that stands on it or beside it")
    endif()
  endforeach()
endforeach()

# What the headers declare: classes (defined, not only named) and free
# functions, by part. A free function is declared at namespace scope, at the
# left margin or indented; what is declared inside the braces of a class, a
# struct, an enum or a body is not one. The braces are counted on each line
# with its comment and its string literals put aside.
foreach(header IN LISTS headers)
  part_of("${header}" part rank)
  string(REPLACE "/" "_" pkey "${part}")
  lines_of("${TOP}/src/${header}" lines)
  set(scopes "")
  foreach(line IN LISTS lines)
    list(FIND scopes "c" in_class)
    if(line MATCHES "^[ \t]*(class|struct)[ \t]+([A-Za-z_][A-Za-z_0-9]*)([ \t]+final)?[ \t]*(:[^<]|\\{|$)")
      set(class_${CMAKE_MATCH_2} "${part}")
      set(class_header_${CMAKE_MATCH_2} "${header}")
    elseif(in_class EQUAL -1 AND NOT line MATCHES "^[ \t]*#" AND NOT line MATCHES "${not_function}"
           AND NOT line MATCHES "^[ \t]*inline " AND line MATCHES "${function_line}")
      set(name "${CMAKE_MATCH_3}")
      list(APPEND declared_${pkey} "${name}")
      list(APPEND declarers_${name} "${part}")
      set(declared_in_${name}_${pkey} "${header}")
    endif()
    string(REGEX REPLACE "//.*$" "" code "${line}")
    string(REGEX REPLACE "\"[^\"]*\"" "" code "${code}")
    string(REGEX REPLACE "'[^']*'" "" code "${code}")
    string(REGEX MATCHALL "\\{" opened "${code}")
    string(REGEX MATCHALL "\\}" closed "${code}")
    set(kind "c")
    if(code MATCHES "^[ \t]*(namespace|extern)[ \t]")
      set(kind "n")
    endif()
    foreach(brace IN LISTS opened)
      list(APPEND scopes "${kind}")
    endforeach()
    foreach(brace IN LISTS closed)
      list(LENGTH scopes depth)
      if(depth GREATER 0)
        list(POP_BACK scopes)
      endif()
    endforeach()
  endforeach()
endforeach()

# Definitions in the sources: each in the part whose header declares it.
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.cpp$")
    continue()
  endif()
  part_of("${source}" part rank)
  string(REPLACE "/" "_" pkey "${part}")
  lines_of("${TOP}/src/${source}" lines)
  set(unnamed FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace[ \t]*\\{")
      set(unnamed TRUE)
      continue()
    elseif(line MATCHES "^\\}[ \t]*//[ \t]*namespace[ \t]*$")
      set(unnamed FALSE)
      continue()
    endif()
    if(unnamed OR line MATCHES "${not_function}" OR NOT line MATCHES "${margin_function_line}")
      continue()
    endif()
    set(class "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    if(NOT class STREQUAL "")
      if(DEFINED class_${class} AND NOT class_${class} STREQUAL part)
        set(failed TRUE)
        message("src/${source} (${part}) defines ${class}::${name}, a member of a class of "
                "${class_header_${class}} (${class_${class}})")
      endif()
    elseif(DEFINED declarers_${name} AND NOT name IN_LIST declared_${pkey})
      set(owners ${declarers_${name}})
      list(REMOVE_DUPLICATES owners)
      list(GET owners 0 owner)
      string(REPLACE "/" "_" okey "${owner}")
      set(failed TRUE)
      message("src/${source} (${part}) defines ${name}, declared in ${declared_in_${name}_${okey}} (${owner})")
    endif()
  endforeach()
endforeach()

if(failed)
  message(FATAL_ERROR "The database layer's parts call back up.")
endif()
message("The database layer's parts call one way.")
