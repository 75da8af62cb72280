# kit_library(name SOURCES ... [LIBS ...]): a static library of project code.
function(kit_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIT_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# kit_program(name SOURCES ... [LIBS ...]): one of the kit's programs, built into bin/.
function(kit_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIT_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# kit_test(name SOURCES ... [LIBS ...]): a GoogleTest binary whose cases CTest runs one by one.
# Tests find the built programs through the KIT_BIN_DIR compile definition.
function(kit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIT_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kit_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE KIT_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  # Every test includes GoogleTest and the standard library; parsing them once for all test
  # binaries saves most of a test file's compile time.
  if(TARGET kit_test_pch)
    target_precompile_headers(${name} REUSE_FROM kit_test_pch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# kit_bench(name SOURCES ... [LIBS ...]): a Google Benchmark binary run by `./kit bench`.
function(kit_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIT_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# kit_dos_program(<source.asm> <generated.cpp> <namespace> <function>): assembles a DOS
# program with nasm and makes it a C++ source whose function returns its bytes (SPLICER's
# loader, the sample game's stand-in for MOXY.EXE, the tests' probes).
function(kit_dos_program source output namespace function)
  find_program(NASM_EXECUTABLE nasm)
  if(NOT NASM_EXECUTABLE)
    message(FATAL_ERROR "nasm not found: install the Debian package nasm (./kit does this).")
  endif()
  set(embed ${PROJECT_SOURCE_DIR}/cmake/embed.cmake)
  get_filename_component(stem ${source} NAME_WE)
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/${stem}.bin)
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${NASM_EXECUTABLE} -f bin -Werror -o ${binary} ${source}
    DEPENDS ${source}
    COMMENT "Assembling ${stem}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${output} -DNAMESPACE=${namespace}
            -DFUNCTION=${function} -P ${embed}
    DEPENDS ${binary} ${embed})
endfunction()
