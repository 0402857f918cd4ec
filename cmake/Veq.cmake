# Helpers shared by every folder's CMakeLists.

# The project's own code is built warning-free.
# GCC 12's flow-based bounds warnings misfire inside inlined libstdc++ vector
# code in optimised builds; they stay warnings there, and the sanitizer and
# fuzz builds check bounds for real.
function(veq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE
      -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
  endif()
endfunction()

# The compile options of every test program (veq_tests), and of the test
# framework's precompiled header, which must match them.
function(veq_test_options target)
  veq_warnings(${target})
  # The GCC build holds the test programs warning-free. The clang build of
  # `make check-sanitize` shows the warnings only clang gives but does not
  # fail on them, so that a test written and checked with GCC cannot stop CI.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
  # Test programs are mostly assertion macros: without optimisation and
  # debug information they build in half the time, while the libraries
  # they test keep the build type's optimisation. Under the sanitizers they
  # keep the line tables that the reports need.
  if(VEQ_SANITIZE OR VEQ_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0 -g0>)
  endif()
endfunction()

# The test framework's headers are compiled once into a precompiled header
# that every test program loads: parsing gmock/gmock.h and the standard
# headers it pulls in is about half of a test program's compile.
#
# With clang (the sanitizer and fuzz builds), the header is made from the
# installed gmock/gmock.h itself, not from a wrapper in the build folder,
# because clang's precompiled header names the files it was made from and
# needs them at those places: so it is the same file in every clone and the
# compiler cache serves it and the tests built with it (VEQ_CCACHE_PCH in
# CMakeLists.txt). gmock.h includes gtest/gtest.h, which so stays a system
# header whose warnings are not the project's (made from gtest.h itself, its
# templates would warn where a test instantiates them).
#
# With GCC, the header is the build folder's pch/veq_test_pch.h, which only
# includes <gmock/gmock.h>; GCC finds its precompiled form beside it. The
# wrapper names no folder of the clone, so the compiler cache serves it and
# the tests in every clone too. GCC uses the precompiled form only where the
# options match (a test program given options of its own quietly reads the
# header's text instead). CMake's own precompiled headers would put it after
# veq_testpaths.h, where GCC cannot use it.
function(veq_test_pch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(hdr ${CMAKE_BINARY_DIR}/pch/veq_test_pch.h)
    file(CONFIGURE OUTPUT ${hdr} CONTENT "#include <gmock/gmock.h>\n")
    set_source_files_properties(${hdr} PROPERTIES LANGUAGE CXX)
    add_library(veq_gtest_pch OBJECT ${hdr})
    target_link_libraries(veq_gtest_pch PRIVATE GTest::gmock)
    veq_test_options(veq_gtest_pch)
    # Built as the test programs are: position-independent executable code.
    set_target_properties(veq_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(veq_gtest_pch PRIVATE -fPIE -x c++-header)
    if(VEQ_CCACHE_PCH)
      set_target_properties(veq_gtest_pch PROPERTIES CXX_COMPILER_LAUNCHER "${VEQ_CCACHE_PCH}")
    endif()
    # GCC finds the precompiled header beside the header, as <header>.gch.
    add_custom_command(OUTPUT ${hdr}.gch
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:veq_gtest_pch> ${hdr}.gch
      DEPENDS $<TARGET_OBJECTS:veq_gtest_pch> VERBATIM)
    add_custom_target(veq_gtest_pch_built DEPENDS ${hdr}.gch)
    set(VEQ_GTEST_PCH_H ${hdr} PARENT_SCOPE)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  get_target_property(inc GTest::gtest INTERFACE_INCLUDE_DIRECTORIES)
  find_file(VEQ_GMOCK_H gmock/gmock.h HINTS ${inc} NO_CACHE REQUIRED)
  set_source_files_properties(${VEQ_GMOCK_H} PROPERTIES LANGUAGE CXX)
  add_library(veq_gtest_pch OBJECT ${VEQ_GMOCK_H})
  target_link_libraries(veq_gtest_pch PRIVATE GTest::gmock)
  veq_test_options(veq_gtest_pch)
  # Test programs are position-independent executables: the header is
  # built the same way (-fPIE after the library's -fPIC), as clang demands.
  # The templates the framework's own inline code uses (its string matchers,
  # parameter generators) are instantiated once in the header rather than in
  # every test program: about a fifth of a test program's compile.
  target_compile_options(veq_gtest_pch PRIVATE -fPIE -x c++-header -Xclang -fno-pch-timestamp
    -Xclang -fpch-instantiate-templates)
  if(VEQ_CCACHE_PCH)
    set_target_properties(veq_gtest_pch PROPERTIES CXX_COMPILER_LAUNCHER "${VEQ_CCACHE_PCH}")
  endif()
  # A test program's compile waits for the header itself (a dependency on
  # the object library would only wait for what that library waits for).
  # It is compiled again when the header's inputs change: they are in its
  # dependency list.
  add_custom_target(veq_gtest_pch_built DEPENDS $<TARGET_OBJECTS:veq_gtest_pch>)
endfunction()

# veq_tests_named(): the test programs that some CMakeLists.txt names (to
# give them libraries, paths, dependencies or properties of their own). Run
# once before the folders are added; veq_tests keeps these as programs of
# their own.
function(veq_tests_named)
  file(GLOB_RECURSE lists ${CMAKE_SOURCE_DIR}/*/CMakeLists.txt)
  set(named)
  foreach(list ${lists})
    if(list MATCHES "^${CMAKE_BINARY_DIR}/")
      continue()
    endif()
    file(STRINGS ${list} lines REGEX "[a-z0-9_]+_test|function\\(")
    file(STRINGS ${list} defers REGEX "cmake_language\\(DEFER")
    set(here)
    set(body FALSE)
    foreach(line ${lines})
      if(line MATCHES "^ *endfunction\\(")
        set(body FALSE)
        continue()
      elseif(line MATCHES "^ *function\\(")
        set(body TRUE)
        continue()
      endif()
      string(REGEX MATCHALL "[a-z0-9_]+_test" words "${line}")
      list(APPEND here ${words})
      # A name in a function of a file that defers calls: the function
      # may still change the test program once the folder is done.
      if(defers AND body)
        foreach(word ${words})
          set_property(GLOBAL PROPERTY VEQ_TEST_NAMED_DEFERRED_${word} ON)
        endforeach()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES here)
    # Where each name occurs.
    foreach(word ${here})
      set_property(GLOBAL APPEND PROPERTY VEQ_TEST_NAMED_IN_${word} ${list})
    endforeach()
    list(APPEND named ${here})
  endforeach()
  list(REMOVE_DUPLICATES named)
  set_property(GLOBAL PROPERTY VEQ_TESTS_NAMED ${named})
endfunction()

# veq_test_runroot(): the folder that holds the tests' run folders,
# VEQ_TEST_RUNROOT. The run folders hold the system's sockets, object
# directories, capability files and log names, some of whose paths have
# length limits of the system's own (81-character object directories,
# 108-byte socket paths); below the build folder those would grow with the
# checkout's depth. So they live under a short private folder of the build:
# /tmp/veq-<10 hex digits of the build folder's path>, mode 0700, one per
# build folder, the same each time it is configured. build/rundir is a
# link to it. The test mains make a run folder again when it is missing
# (a /tmp cleared since the build was configured).
function(veq_test_runroot)
  string(MD5 hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${hash}" 0 10 hash)
  set(VEQ_TEST_RUNROOT /tmp/veq-${hash} CACHE PATH "The folder of the tests' run folders (short: see cmake/Veq.cmake)")
  set(root ${VEQ_TEST_RUNROOT})
  if(IS_SYMLINK ${root} OR (EXISTS ${root} AND NOT IS_DIRECTORY ${root}))
    message(FATAL_ERROR "${root} is not a folder of its own: remove it or set VEQ_TEST_RUNROOT")
  endif()
  execute_process(COMMAND mkdir -p -m 700 ${root})
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND find ${root} -maxdepth 0 -user ${uid} -perm 700 OUTPUT_VARIABLE mine
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mine STREQUAL root)
    message(FATAL_ERROR "${root} is not private to this user: remove it or set VEQ_TEST_RUNROOT")
  endif()
  set(link ${CMAKE_BINARY_DIR}/rundir)
  if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
    file(REMOVE_RECURSE ${link})  # the run folders of an older build
  endif()
  file(CREATE_LINK ${root} ${link} SYMBOLIC)
endfunction()

# veq_tests(LIBS lib... [FIXTURE name filter]): the
# tests/*_test.cpp of the calling folder, registered with CTest through
# gtest_discover_tests; every case keeps its gtest name.
# The files of a folder are built together into one program,
# <folder>_tests, in batches of a few files per compile (each batch reads
# the test framework and the folder's headers once, which costs more than
# most test files themselves). The files of a folder therefore share one
# scope per batch: each keeps its own helpers in a namespace named after
# the file, and suites are not split across files. Each case still runs in
# the run folder of its own file (veq_test_main.cpp).
# A file stays a program of its own (<file name>) when it has its own
# main(), when it defines a function of C linkage (a stand-in for a
# library's, which would stand in for the other files' cases too: any
# `extern "C"` line that is not a one-line declaration counts), and when a
# CMakeLists.txt names it, unless veq_tests_join finds, once the folder is
# done, that it can join the folder's program after all.
# VEQ_TEST_TARGETS in the calling folder lists the test programs made
# (a named file's program among them, also when its file joins).
# FIXTURE name filter: the cases that the gtest filter selects need the CTest
# fixture `name` (FIXTURES_REQUIRED); CTest runs its set-up before them and
# its clean-up after them, also when only some of them are chosen. Such a
# program's cases keep gtest's own names (parameter names as its name
# generator makes them).
# Sixteen files a batch: the folders with more files compile in about a
# seventh less CPU time than in batches of eight.
set(VEQ_TEST_BATCH 16 CACHE STRING "Test files compiled together in one batch of a folder's test program")
function(veq_tests)
  set(VEQ_TEST_TARGETS "" PARENT_SCOPE)
  if(NOT VEQ_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS;FIXTURE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  get_property(named GLOBAL PROPERTY VEQ_TESTS_NAMED)
  set(grouped)
  set(joinable)
  set(made)
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    file(STRINGS ${src} own REGEX "^int main\\(|^extern \"C\" [^;]*$")
    if(name IN_LIST named OR own)
      veq_test_program(${name} ${src})
      target_link_libraries(${name} PRIVATE veq_test_main)
      file(MAKE_DIRECTORY ${VEQ_TEST_RUNROOT}/${name})
      if(own)
        veq_test_discover(${name} "VEQ_RUNDIR=${VEQ_TEST_RUNROOT}/${name}")
      else()
        set_target_properties(${name} PROPERTIES VEQ_TEST_SOURCE ${src})
        list(APPEND joinable ${name})
      endif()
      list(APPEND made ${name})
    else()
      list(APPEND grouped ${src})
    endif()
  endforeach()
  set(VEQ_TEST_TARGETS ${made} PARENT_SCOPE)
  if(NOT grouped)
    foreach(name ${joinable})
      veq_test_discover(${name} "VEQ_RUNDIR=${VEQ_TEST_RUNROOT}/${name}")
    endforeach()
    return()
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" group "${folder}_tests")
  # The batch files include the test files by a path relative to
  # themselves, so they read the same in every clone (compiler cache).
  set(batches)
  list(LENGTH grouped total)
  set(first 0)
  while(first LESS total)
    list(SUBLIST grouped ${first} ${VEQ_TEST_BATCH} batch)
    list(LENGTH batches n)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${group}_${n}.cpp)
    set(text "// Test files of ${folder} compiled together (veq_tests in cmake/Veq.cmake).\n")
    foreach(one ${batch})
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_BINARY_DIR} ${one})
      string(APPEND text "#include \"${rel}\"\n")
      get_filename_component(stem ${one} NAME_WE)
      file(MAKE_DIRECTORY ${VEQ_TEST_RUNROOT}/${stem})
    endforeach()
    file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
    list(APPEND batches ${file})
    math(EXPR first "${first} + ${VEQ_TEST_BATCH}")
  endwhile()
  veq_test_program(${group} ${batches})
  target_link_libraries(${group} PRIVATE veq_test_main)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test file is a header to its batch: GCC would warn of every test
    # class whose fixture lives in the file's unnamed namespace.
    target_compile_options(${group} PRIVATE -Wno-subobject-linkage)
  endif()
  file(MAKE_DIRECTORY ${VEQ_TEST_RUNROOT}/${group})
  veq_test_discover(${group} "VEQ_TEST_RUNDIRS=${VEQ_TEST_RUNROOT}")
  set(VEQ_TEST_TARGETS ${made} ${group} PARENT_SCOPE)
  if(joinable)
    list(GET batches -1 last)
    set_target_properties(${group} PROPERTIES VEQ_TEST_JOINABLE "${joinable}" VEQ_TEST_FIXTURE "${T_FIXTURE}"
                                              VEQ_TEST_LAST_BATCH ${last})
    # The name is written into the call: a deferred call reads its
    # variables when it runs.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL veq_tests_join ${group})")
  endif()
endfunction()

# veq_tests_join(group): run once the folder's CMakeLists.txt is done. A
# test file that the folder's CMakeLists.txt names joins the folder's program
# when what it was given leaves its link the same as the program's: the
# same libraries, compile and link options; only compile definitions, include
# folders (those two for its own batch) and dependencies of its own. Such
# files go in batches of their own, one set of definitions and include
# folders a batch; the program of its own stays a target (the CMakeLists.txt
# refers to it) but is no longer built. A file named in another folder's
# CMakeLists.txt, or in one that defers calls, stays a program of its own.
function(veq_tests_join group)
  get_target_property(joinable ${group} VEQ_TEST_JOINABLE)
  get_property(T_FIXTURE TARGET ${group} PROPERTY VEQ_TEST_FIXTURE)
  foreach(p LINK_LIBRARIES COMPILE_OPTIONS LINK_OPTIONS COMPILE_DEFINITIONS INCLUDE_DIRECTORIES)
    get_target_property(g_${p} ${group} ${p})
  endforeach()
  list(REMOVE_ITEM g_COMPILE_OPTIONS -Wno-subobject-linkage)
  set(signatures)
  foreach(name ${joinable})
    get_property(lists GLOBAL PROPERTY VEQ_TEST_NAMED_IN_${name})
    get_property(deferred GLOBAL PROPERTY VEQ_TEST_NAMED_DEFERRED_${name})
    set(join FALSE)
    if(lists STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt" AND NOT deferred)
      set(join TRUE)
      foreach(p COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(v ${name} ${p})
        if(NOT v STREQUAL g_${p})
          set(join FALSE)
        endif()
      endforeach()
      # The program's libraries first, then those of the file's own.
      get_target_property(v ${name} LINK_LIBRARIES)
      list(LENGTH g_LINK_LIBRARIES glen)
      list(LENGTH v vlen)
      set(libs)
      if(vlen LESS glen)
        set(join FALSE)
      else()
        list(SUBLIST v 0 ${glen} head)
        if(vlen GREATER glen)
          list(SUBLIST v ${glen} -1 libs)
        endif()
        if(NOT head STREQUAL g_LINK_LIBRARIES)
          set(join FALSE)
        endif()
      endif()
      # Of its own only static and object libraries of the tree and the
      # system's imported ones: each brings only what the file uses. A
      # shared library of the tree would be loaded for every case of the
      # program (a stand-in module, a library loaded again by name).
      foreach(lib ${libs})
        if(NOT TARGET ${lib})
          set(join FALSE)
          continue()
        endif()
        get_target_property(type ${lib} TYPE)
        get_target_property(imported ${lib} IMPORTED)
        if(NOT imported AND NOT type MATCHES "^(STATIC|OBJECT|INTERFACE)_LIBRARY$")
          set(join FALSE)
        endif()
      endforeach()
      foreach(p COMPILE_DEFINITIONS INCLUDE_DIRECTORIES)
        get_target_property(v ${name} ${p})
        if(NOT v)
          set(v)
        endif()
        set(rest ${v})
        if(g_${p})
          list(REMOVE_ITEM rest ${g_${p}})
          foreach(one ${g_${p}})
            if(NOT one IN_LIST v)
              set(join FALSE)
            endif()
          endforeach()
        endif()
        set(x_${p} ${rest})
      endforeach()
    endif()
    if(NOT join)
      veq_test_discover(${name} "VEQ_RUNDIR=${VEQ_TEST_RUNROOT}/${name}")
      continue()
    endif()
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    if(libs)
      target_link_libraries(${group} PRIVATE ${libs})
    endif()
    get_target_property(deps ${name} MANUALLY_ADDED_DEPENDENCIES)
    if(deps)
      add_dependencies(${group} ${deps})
    endif()
    string(MD5 sig "${x_COMPILE_DEFINITIONS}|${x_INCLUDE_DIRECTORIES}")
    if(NOT sig IN_LIST signatures)
      list(APPEND signatures ${sig})
      set(defs_${sig} "${x_COMPILE_DEFINITIONS}")
      set(incs_${sig} "${x_INCLUDE_DIRECTORIES}")
      set(files_${sig})
    endif()
    get_target_property(src ${name} VEQ_TEST_SOURCE)
    list(APPEND files_${sig} ${src})
  endforeach()
  # Files with nothing of their own join the folder's last batch while it
  # has room.
  string(MD5 plain "|")
  if(plain IN_LIST signatures)
    get_target_property(last ${group} VEQ_TEST_LAST_BATCH)
    file(STRINGS ${last} have REGEX "^#include")
    list(LENGTH have n)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(text "// Test files of ${folder} compiled together (veq_tests in cmake/Veq.cmake).\n")
    foreach(line ${have})
      string(APPEND text "${line}\n")
    endforeach()
    while(n LESS VEQ_TEST_BATCH AND files_${plain})
      list(POP_FRONT files_${plain} one)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_BINARY_DIR} ${one})
      string(APPEND text "#include \"${rel}\"\n")
      math(EXPR n "${n} + 1")
    endwhile()
    file(CONFIGURE OUTPUT ${last} CONTENT "${text}" @ONLY)
  endif()
  set(n 0)
  foreach(sig ${signatures})
    list(LENGTH files_${sig} total)
    set(first 0)
    while(first LESS total)
      list(SUBLIST files_${sig} ${first} ${VEQ_TEST_BATCH} batch)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${group}_named_${n}.cpp)
      set(text "// Test files of ${group} with settings of their own (veq_tests_join in cmake/Veq.cmake).\n")
      foreach(one ${batch})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_BINARY_DIR} ${one})
        string(APPEND text "#include \"${rel}\"\n")
      endforeach()
      file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
      set_source_files_properties(${file} PROPERTIES COMPILE_DEFINITIONS "${defs_${sig}}"
                                                     INCLUDE_DIRECTORIES "${incs_${sig}}")
      target_sources(${group} PRIVATE ${file})
      math(EXPR n "${n} + 1")
      math(EXPR first "${first} + ${VEQ_TEST_BATCH}")
    endwhile()
  endforeach()
endfunction()

# A test program of the calling folder made of `sources`.
function(veq_test_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # VEQ_TEST_DATA and VEQ_STAGE_DIR resolve at run time from paths relative
  # to the source root, so the compile line is the same in every clone.
  file(RELATIVE_PATH data_rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
  file(RELATIVE_PATH stage_rel ${CMAKE_SOURCE_DIR} ${VEQ_STAGE})
  target_compile_definitions(${name} PRIVATE
    VEQ_TEST_DATA_REL="${data_rel}" VEQ_STAGE_REL="${stage_rel}")
  target_compile_options(${name} PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/testpaths/veq_testpaths.h")
  target_link_libraries(${name} PRIVATE veq_testpaths)
  veq_test_options(${name})
  if(TARGET veq_gtest_pch)
    # Compiled after the precompiled header, and again when it changes.
    add_dependencies(${name} veq_gtest_pch_built)
    if(VEQ_GTEST_PCH_H)
      # GCC uses a precompiled header only before any other text: first.
      target_compile_options(${name} BEFORE PRIVATE "SHELL:-include ${VEQ_GTEST_PCH_H}")
    else()
      target_compile_options(${name} PRIVATE
        "SHELL:-Xclang -include-pch -Xclang $<TARGET_OBJECTS:veq_gtest_pch>")
    endif()
    if(VEQ_CCACHE_PCH)
      set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${VEQ_CCACHE_PCH}")
    endif()
  endif()
endfunction()

# Registers the cases of test program `name` with CTest, with the
# environment `env`. The cases of one program run in parallel as separate
# processes; their run folders exist before any of them starts.
function(veq_test_discover name env)
  set(env ENVIRONMENT "${env}")
  if(T_FIXTURE)
    list(GET T_FIXTURE 0 fixture)
    list(GET T_FIXTURE 1 filter)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-${filter}"
      PROPERTIES ${env})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${filter}"
      PROPERTIES ${env} FIXTURES_REQUIRED ${fixture})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${env})
  endif()
endfunction()

# veq_test_paths(target NAME path [NAME path ...]): NAME in the test program's
# sources is the absolute path of `path`, a file or folder of the source or
# build tree (generator expressions such as $<TARGET_FILE:echosrv> allowed).
# The compile line holds only the path relative to the source root, so the
# compiler cache serves every clone; the program makes it absolute at run
# time. NAME is a `const char *` expression, not a string literal: join it
# with std::string (std::string("exec ") + NAME), not by juxtaposition.
function(veq_test_paths target)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name path)
    target_compile_definitions(${target} PRIVATE
      "${name}=veq_tree_path(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_SOURCE_DIR}>\")")
  endwhile()
endfunction()

# veq_unity(target...): the targets' sources compile together in batches of
# VEQ_UNITY_BATCH (CMake's unity build): a folder's sources read mostly the
# same headers, and a batch reads them once. Every source of such a target
# keeps its file-local names (unnamed namespace, static functions and data)
# in a namespace named after its file where another source of the target
# uses the same name, leaves no macro of its own defined at its end, and
# puts no using-directive at namespace scope; a source that cannot be
# batched is marked SKIP_UNITY_BUILD_INCLUSION with the reason.
set(VEQ_UNITY_BATCH 8 CACHE STRING "Library sources compiled together in one batch (below 2: each alone)")
function(veq_unity)
  if(VEQ_UNITY_BATCH LESS 2)
    return()
  endif()
  foreach(t ${ARGN})
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEQ_UNITY_BATCH})
  endforeach()
endfunction()

# veq_core_and_dll(core dll SOURCES src... LIBS lib...): the static library
# `core`, which the tests link, and the shared library `dll`, which the
# runtime loads, made of the same objects: hidden visibility, the folder's
# include/ public to the core's users, `LIBS` public to the core's users and
# private to the shared library. The sources compile once for both (the
# object library <core>_obj).
function(veq_core_and_dll core dll)
  cmake_parse_arguments(C "" "" "SOURCES;LIBS" ${ARGN})
  set(obj ${core}_obj)
  add_library(${obj} OBJECT ${C_SOURCES})
  target_include_directories(${obj} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_target_properties(${obj} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${obj} PRIVATE ${C_LIBS})
  veq_warnings(${obj})
  add_library(${core} STATIC $<TARGET_OBJECTS:${obj}>)
  target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${core} PUBLIC ${C_LIBS})
  add_library(${dll} SHARED $<TARGET_OBJECTS:${obj}>)
  target_link_libraries(${dll} PRIVATE ${C_LIBS})
endfunction()

# veq_fuzz(name source LIBS lib...): a libFuzzer target, built only with VEQ_FUZZ.
function(veq_fuzz name src)
  if(NOT VEQ_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VEQ_FUZZ_TARGETS ${name})
endfunction()

# veq_fuzz_coverage(target...): libFuzzer's coverage instrumentation (some
# tenth of a library's compile under the sanitizers) goes only into the
# libraries that a fuzz target names, and into the object libraries they are
# made of: the code the fuzz targets feed, where coverage guides the fuzzer.
# The other libraries, the programs and the test programs build without it.
# Called once every folder has made its targets.
function(veq_fuzz_coverage)
  set(todo)
  foreach(fuzz ${ARGN})
    get_target_property(libs ${fuzz} LINK_LIBRARIES)
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endforeach()
  set(done)
  while(todo)
    list(POP_FRONT todo lib)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(real ${lib} ALIASED_TARGET)
    if(real)
      set(lib ${real})
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(type ${lib} TYPE)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY" OR lib IN_LIST done)
      continue()
    endif()
    list(APPEND done ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    # Object libraries whose objects this library is made of.
    get_target_property(srcs ${lib} SOURCES)
    foreach(src ${srcs})
      if(src MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
        list(APPEND todo ${CMAKE_MATCH_1})
      endif()
    endforeach()
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(dep ${deps})
      if(TARGET ${dep})
        get_target_property(dtype ${dep} TYPE)
        if(dtype STREQUAL "OBJECT_LIBRARY")
          list(APPEND todo ${dep})
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()

# veq_std_pch(): the libraries and programs (not the test programs, which
# load the test framework's header) load the standard headers most of them
# include precompiled: parsing <string>, <vector>, <memory>, <chrono> and
# the rest is some two fifths of a library source's compile, with either
# compiler. A precompiled header serves only sources whose visibility,
# position-independent executable code and (clang) libFuzzer coverage are
# as they were for it, so there is one for each such set in use; a target
# with other options of its own compiles as before.
#
# With clang, the header is made from the installed standard headers
# themselves (a near-empty one, <ciso646>, as its main file, the others
# included before it), so it names only files at the same places in every
# clone, and the compiler cache serves it and what is built with it, as for
# the test framework's header. With GCC, it is pch/<set>/veq_std_pch.h in
# the build folder, which only includes the headers, with its precompiled
# form beside it; it is included first, as GCC requires, and a source
# whose options would keep GCC from using it fails (-Winvalid-pch) rather
# than quietly reading the headers' text.
# Called once every folder has made its targets (after veq_fuzz_coverage).
set(VEQ_STD_PCH_HEADERS algorithm array atomic chrono cstddef cstdint cstdio cstdlib
    cstring deque fstream functional map memory mutex new optional set sstream
    string string_view system_error thread utility vector)
function(veq_std_pch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    find_file(VEQ_STD_PCH_MAIN ciso646 HINTS ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES} NO_CACHE REQUIRED)
    set_source_files_properties(${VEQ_STD_PCH_MAIN} PROPERTIES LANGUAGE CXX)
    set(includes)
    foreach(h ${VEQ_STD_PCH_HEADERS})
      string(APPEND includes " -include ${h}")
    endforeach()
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(text "// The standard headers the libraries load precompiled (veq_std_pch in cmake/Veq.cmake).\n")
    foreach(h ${VEQ_STD_PCH_HEADERS})
      string(APPEND text "#include <${h}>\n")
    endforeach()
  else()
    return()
  endif()
  # Options every target has (add_compile_options of the top folder).
  get_property(common DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${own})
  endwhile()
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    if(NOT srcs MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    if(NOT pic)
      continue()
    endif()
    # Options other than warnings and the fuzzer's coverage: as before.
    get_target_property(opts ${t} COMPILE_OPTIONS)
    if(NOT opts)
      set(opts)
    endif()
    set(fuzz "")
    set(other FALSE)
    foreach(o ${opts})
      if(o STREQUAL "-fsanitize=fuzzer-no-link")
        set(fuzz _fuzz)
      elseif(NOT o MATCHES "^-W" AND NOT o IN_LIST common)
        set(other TRUE)
      endif()
    endforeach()
    if(other)
      continue()
    endif()
    set(key pic)
    if(type STREQUAL "EXECUTABLE")
      set(key pie)
    endif()
    get_target_property(vis ${t} CXX_VISIBILITY_PRESET)
    get_target_property(inl ${t} VISIBILITY_INLINES_HIDDEN)
    if(vis)
      string(APPEND key _${vis})
    endif()
    if(inl)
      string(APPEND key _inlines_hidden)
    endif()
    set(pch veq_std_pch_${key}${fuzz})
    if(NOT TARGET ${pch})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(hdr ${CMAKE_BINARY_DIR}/pch/${key}/veq_std_pch.h)
        file(CONFIGURE OUTPUT ${hdr} CONTENT "${text}")
        set_source_files_properties(${hdr} PROPERTIES LANGUAGE CXX)
        add_library(${pch} OBJECT ${hdr})
        target_compile_options(${pch} PRIVATE -x c++-header)
        if(key MATCHES "^pie")
          set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
          target_compile_options(${pch} PRIVATE -fPIE)
        endif()
      else()
        add_library(${pch} OBJECT ${VEQ_STD_PCH_MAIN})
        if(key MATCHES "^pie")
          # After CMake's -fPIC: position-independent executable code.
          target_compile_options(${pch} PRIVATE -fPIE)
        endif()
        # The templates the headers' own inline code uses are instantiated
        # once, in the header.
        target_compile_options(${pch} PRIVATE -x c++-header -Wno-pragma-system-header-outside-header
          "SHELL:-Xclang -fno-pch-timestamp" -fpch-instantiate-templates "SHELL:${includes}")
      endif()
      if(vis)
        set_target_properties(${pch} PROPERTIES CXX_VISIBILITY_PRESET ${vis})
      endif()
      if(inl)
        set_target_properties(${pch} PROPERTIES VISIBILITY_INLINES_HIDDEN ON)
      endif()
      if(fuzz)
        target_compile_options(${pch} PRIVATE -fsanitize=fuzzer-no-link)
      endif()
      if(VEQ_CCACHE_PCH)
        set_target_properties(${pch} PROPERTIES CXX_COMPILER_LAUNCHER "${VEQ_CCACHE_PCH}")
      endif()
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC finds the precompiled header beside the header, as <header>.gch.
        add_custom_command(OUTPUT ${hdr}.gch
          COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:${pch}> ${hdr}.gch
          DEPENDS $<TARGET_OBJECTS:${pch}> VERBATIM)
        add_custom_target(${pch}_built DEPENDS ${hdr}.gch)
      else()
        add_custom_target(${pch}_built DEPENDS $<TARGET_OBJECTS:${pch}>)
      endif()
    endif()
    add_dependencies(${t} ${pch}_built)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${t} BEFORE PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_BINARY_DIR}/pch/${key}/veq_std_pch.h>"
        $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
      # GCC 12 keeps no `#pragma GCC diagnostic` of the headers in the
      # precompiled form: the bounds warnings that <bits/char_traits.h>
      # silences for its inlined copies show, and one of them is not yet a
      # warning only (veq_warnings).
      target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-error=stringop-overread>)
    else()
      target_compile_options(${t} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -include-pch -Xclang $<TARGET_OBJECTS:${pch}>>")
    endif()
    if(VEQ_CCACHE_PCH)
      set_target_properties(${t} PROPERTIES CXX_COMPILER_LAUNCHER "${VEQ_CCACHE_PCH}")
    endif()
  endforeach()
endfunction()

# veq_bench(name source LIBS lib...): a Google Benchmark program in build/bench.
function(veq_bench name src)
  if(NOT VEQ_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  add_executable(${name} ${src})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
