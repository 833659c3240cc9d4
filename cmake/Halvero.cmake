# Shared build rules for the Halvero targets.

set(HV_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# hv_add_library(<target> [LIBS ...] [EXTRA_DIRS ...])
# Builds every .cpp/.h of the calling folder (not its subfolders, unless named
# in EXTRA_DIRS) into a static library whose include root is the source tree.
# Our own hv_* dependencies are linked only once they exist, so a folder can be
# declared before everything it will use has landed. A folder with no sources
# yet is an interface target.
function(hv_add_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;EXTRA_DIRS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(extra IN LISTS ARG_EXTRA_DIRS)
    file(GLOB _more CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${extra}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${extra}/*.h)
    list(APPEND _srcs ${_more})
  endforeach()
  set(_libs)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^hv_" AND NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND _libs ${lib})
  endforeach()
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
  if(_srcs)
    file(GLOB _hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} STATIC ${_srcs} ${_hdrs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${HV_WARNINGS})
    target_link_libraries(${target} PUBLIC ${_libs})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${_libs})
  endif()
endfunction()

# Links the hv_* targets among LIBS that exist; others are skipped.
function(hv_link_existing target scope)
  foreach(lib IN LISTS ARGN)
    if(NOT lib MATCHES "^hv_" OR TARGET ${lib})
      target_link_libraries(${target} ${scope} ${lib})
    endif()
  endforeach()
endfunction()

# The wrapper that gives one test its own data folder (HALVERO_HOME) and XDG
# folders, so no test touches the user's own.
set(HV_SANDBOX bash ${CMAKE_SOURCE_DIR}/scripts/sandboxed)

# hv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One QtTest executable run by CTest headless. Tests find the freshly built
# server and resources through HV_BIN_DIR, and write pictures a person may
# want to look at under HV_TEST_OUTPUT.
function(hv_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${HV_WARNINGS})
  target_link_libraries(${name} PRIVATE Qt6::Test)
  hv_link_existing(${name} PRIVATE ${ARG_LIBS})
  # Each test runs with a data folder and XDG folders of its own.
  add_test(NAME ${name} COMMAND ${HV_SANDBOX} $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;HV_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;HV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_LOGGING_RULES=*.debug=false")
endfunction()

# Copies a resource folder next to the program so AppPath-relative lookups work.
function(hv_copy_resources src dst)
  add_custom_target(hv_resources_${dst} ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${CMAKE_BINARY_DIR}/bin/${dst})
endfunction()
