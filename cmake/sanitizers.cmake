# Sanitizer and fuzzer builds, chosen by the presets in CMakePresets.json (asan, tsan, fuzz).
# CL_SANITIZE names -fsanitize groups for every target; CL_FUZZ builds the libFuzzer harnesses of
# fuzz/ (clang only) and instruments every library for them, so one build serves tests and fuzzers.
set(CL_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined or thread")
option(CL_FUZZ "Build the libFuzzer harnesses in fuzz/ (needs clang)" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The warning set is GCC's; clang skips the options it does not know.
  add_compile_options(-Wno-unknown-warning-option)
endif()

if(CL_SANITIZE)
  list(JOIN CL_SANITIZE "," cl_sanitize_list)
  # No recovery: the first report fails the test that caused it.
  add_compile_options(-fsanitize=${cl_sanitize_list} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${cl_sanitize_list})
  # Tests that measure memory, or run valgrind, need to know the process is instrumented.
  add_compile_definitions(CL_SANITIZED=1)
endif()

# LeakSanitizer looks for leaks at exit, once the GL library has unloaded Mesa's software driver,
# whose allocations then show as leaks of unnamed code. Every test of an address-sanitized build
# runs with the driver loaded from the start (cl_apply_test_environment), so they stay reachable.
set(CL_TEST_ENVIRONMENT "")
if(CL_SANITIZE MATCHES "address")
  find_library(CL_MESA_SOFTWARE_DRIVER NAMES swrast_dri.so PATH_SUFFIXES dri
               DOC "Mesa's software GL driver, preloaded into the tests of an ASan build")
  if(CL_MESA_SOFTWARE_DRIVER)
    set(CL_TEST_ENVIRONMENT "LD_PRELOAD=${CL_MESA_SOFTWARE_DRIVER}")
  else()
    message(WARNING "Mesa's swrast_dri.so was not found (Debian package libgl1-mesa-dri); tests "
                    "that open a window may report the driver's allocations as leaks")
  endif()
endif()

# Gives the tests that add_test() made so far in the calling folder CL_TEST_ENVIRONMENT; the
# discovered GoogleTest cases get it through their PROPERTIES.
function(cl_apply_test_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(CL_TEST_ENVIRONMENT AND tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${CL_TEST_ENVIRONMENT})
  endif()
endfunction()

if(CL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CL_FUZZ needs clang (cmake --preset fuzz)")
  endif()
  # Clang 14 cannot place UBSan's function-type check beside the coverage tables of fuzzer-no-link
  # ("cannot represent a difference across sections"); that one check is left out.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
  # Target names resolve when the build is generated, so the harnesses may name libraries that are
  # defined further down.
  # Testing is switched on first, so the replays of fuzz/regressions are registered.
  if(CL_BUILD_TESTS)
    enable_testing()
  endif()
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()

# Every executable gets the runtimes' default options and suppression files, so a binary started by
# hand reports as it does under CTest. Runs once the whole tree is configured.
function(cl_add_sanitizer_options dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tools/sanitizers/default_options.cpp)
      # The options name the suppression files by path; not every tool links the engine, which
      # carries the definition otherwise.
      target_compile_definitions(${t} PRIVATE CL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    cl_add_sanitizer_options(${sub})
  endforeach()
endfunction()
if(CL_SANITIZE)
  cmake_language(DEFER CALL cl_add_sanitizer_options ${CMAKE_SOURCE_DIR})
endif()
