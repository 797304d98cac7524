# Shared build helpers.

if(WIN32)
  set(ZEL_PLATFORM_DIR win32)
else()
  set(ZEL_PLATFORM_DIR posix)
endif()

# Common warnings and definitions for our own targets.
function(zel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(ZEL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # No STB_GNU_UNIQUE symbols: they would keep a shared library loaded after dlclose.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
  endif()
  if(WIN32)
    # C99 printf family under mingw, so that %lli, %zu and exponents print as on Linux.
    target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()

# zel_glob_sources(<var> <dir>): the *.cpp files of <dir> and of its platform sub-folder
# (<dir>/win32 in the Windows builds, <dir>/posix natively).
function(zel_glob_sources var dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/${ZEL_PLATFORM_DIR}/*.cpp ${dir}/${ZEL_PLATFORM_DIR}/*.c)
  set(${var} ${_src} PARENT_SCOPE)
endfunction()

# zel_add_test_exe(<name> SOURCES ... LIBS ... [TIMEOUT s] [ARGS ...] [DISPLAY])
# One GoogleTest program. Natively each of its cases is a CTest entry of its own ("<name>.<suite>.<case>",
# found by listing the program's cases after each build), so that ctest -j spreads them; TIMEOUT
# then bounds each case. Under Wine the program is one CTest entry that runs all its cases in one
# process: each process start there costs about half a second and a fresh set of Wine threads,
# and cases that look for their windows by caption must not meet another process's on the same
# Wine desktop.
# DISPLAY: the tests open windows, message boxes included: a box takes the foreground that
# another test's window waits for (see zel_test_needs_display).
function(zel_add_test_exe name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  if(NOT ZEL_BUILD_TESTS)
    return()
  endif()
  if(NOT T_SOURCES)
    message(FATAL_ERROR "test program ${name} has no sources")
  endif()
  # The win32 build has no emulator for its programs: its checks are added on their own.
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  zel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zeltestsupport zel_gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    include(GoogleTest)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." EXTRA_ARGS --gtest_color=no ${T_ARGS}
                         PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no ${T_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_DISPLAY)
    zel_test_needs_display(${name} ${name})
  endif()
endfunction()

# zel_test_needs_display(<target> <test>...): the tests run <target>, which opens windows.
# Under Wine it then gets an Xvfb of its own when there is no display, and such tests never
# run at the same time (Wine's desktop process lives on the display of the first of them).
function(zel_test_needs_display target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR};--display")
    set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK zel_display)
  endif()
endfunction()

# zel_install_deliverable(<target> win32|win64): installs the target into dist/ from the
# build that ships it (the DLLs from win32, Quorvel from win64). Natively a library goes into
# lib/ of the install prefix, beside the platform layer's resident library, which it finds there.
# A native library also keeps the standard library's instances inside it (cmake/hide-stdlib.map).
function(zel_install_deliverable target build)
  if(NOT WIN32)
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "SHARED_LIBRARY")
      set(_map ${CMAKE_SOURCE_DIR}/cmake/hide-stdlib.map)
      target_link_options(${target} PRIVATE -Wl,--version-script=${_map})
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN" LINK_DEPENDS ${_map})
      install(TARGETS ${target} LIBRARY DESTINATION lib)
    endif()
    return()
  endif()
  if((build STREQUAL "win32" AND CMAKE_SIZEOF_VOID_P EQUAL 4) OR
     (build STREQUAL "win64" AND CMAKE_SIZEOF_VOID_P EQUAL 8))
    install(TARGETS ${target} RUNTIME DESTINATION . LIBRARY DESTINATION .)
  endif()
endfunction()
