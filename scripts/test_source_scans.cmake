# The source scans' own test: each scan is run on small trees made here, and
# must fail on every case it is there to catch and pass on the same tree
# without it.
#   cmake -DTOP=<project folder> -DWORK=<scratch folder> -P scripts/test_source_scans.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT TOP OR NOT WORK)
  message(FATAL_ERROR "TOP and WORK must be set")
endif()

set(failed FALSE)

# Runs `scan` on a tree holding `files` (pairs of a path under src/ and its
# text) and checks that it passes (`expect` PASS) or fails (FAIL).
function(run_scan what scan expect)
  set(tree "${WORK}/${what}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}/src")
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} path)
    list(GET pairs ${j} text)
    string(REPLACE "<nl>" "\n" text "${text}")
    string(REPLACE "<sc>" ";" text "${text}")
    file(WRITE "${tree}/src/${path}" "${text}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DTOP=${tree} -P ${TOP}/scripts/${scan}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got PASS)
  else()
    set(got FAIL)
  endif()
  if(NOT got STREQUAL expect)
    message("${scan}, ${what}: expected ${expect}, got ${got}")
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

# Files written by their name outside the held folder.
set(scan check_file_calls.cmake)
run_scan(file-clean ${scan} PASS "app/planted.cpp" "void f(QFile& f) { f.open(QIODevice::ReadOnly)<sc> }")
run_scan(file-qfile-write ${scan} FAIL
         "app/planted.cpp" "void f(const QString& p) { QFile f(p)<sc> f.open(QIODevice::WriteOnly)<sc> }")
run_scan(file-qfile-append ${scan} FAIL
         "app/planted.cpp" "void f(const QString& p) { QFile f(p)<sc> f.open(QIODevice::WriteOnly | QIODevice::Append)<sc> }")
run_scan(file-ofstream ${scan} FAIL "app/planted.cpp" "void f(const char* p) { std::ofstream out(p)<sc> }")
run_scan(file-fopen ${scan} FAIL "app/planted.cpp" "void f(const char* p) { FILE* out = fopen(p, \"w\")<sc> }")
run_scan(file-unlink ${scan} FAIL "app/planted.cpp" "void f(const char* p) { ::unlink(p)<sc> }")

# The database layer's parts calling back up: a function declared in the
# records API's header, defined in the read engine.
set(scan check_layer_calls.cmake)
set(definition "namespace data {<nl><nl>int planted()<nl>{<nl>    return 0<sc><nl>}<nl><nl>} // namespace data")
run_scan(layer-clean ${scan} PASS
         "platform/data/planted.h" "namespace data {<nl>    struct Shape {<nl>        int planted()<sc><nl>    }<sc><nl>}"
         "platform/data/engine/planted.cpp" "${definition}")
run_scan(layer-margin ${scan} FAIL
         "platform/data/planted.h" "namespace data {<nl>int planted()<sc><nl>}"
         "platform/data/engine/planted.cpp" "${definition}")
run_scan(layer-indented ${scan} FAIL
         "platform/data/planted.h" "namespace data {<nl>namespace detail {<nl>    int planted()<sc><nl>}<nl>}"
         "platform/data/engine/planted.cpp" "${definition}")

if(failed)
  message(FATAL_ERROR "A source scan misses a case it must catch, or fails a clean tree.")
endif()
message("Each source scan catches its cases.")
