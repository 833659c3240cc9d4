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

# The fonts the tests see. Every test sees DejaVu alone (the fonts
# scripts/install-deps always installs), so the suite says the same on every
# machine whatever else it has; the program walk runs again on the other sets
# a Debian desktop commonly has (tests/Client/Source). Each set is a
# fonts.conf naming only its folders, with the machine's own rules (aliases,
# hinting) as a desktop has them, given to the tests as FONTCONFIG_FILE.
set(HV_FONTS_DEJAVU /usr/share/fonts/truetype/dejavu CACHE STRING "DejaVu's font folders (fonts-dejavu-core)")
set(HV_FONTS_URW /usr/share/fonts/opentype/urw-base35 /usr/share/fonts/type1/urw-base35
    CACHE STRING "URW base-35's font folders (fonts-urw-base35)")
set(HV_FONTS_LIBERATION_NOTO /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/noto
    CACHE STRING "Liberation's and Noto's font folders (fonts-liberation2, fonts-noto-core)")
function(hv_font_set name)
  set(_conf "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n")
  string(APPEND _conf "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n  <reset-dirs/>\n")
  foreach(dir IN LISTS ARGN)
    string(APPEND _conf "  <dir>${dir}</dir>\n")
  endforeach()
  # The build's own cache first: fontconfig writes to the first it may, and
  # still reads the machine's.
  string(APPEND _conf "  <cachedir>${CMAKE_BINARY_DIR}/fonts/cache</cachedir>\n  <cachedir>/var/cache/fontconfig</cachedir>\n</fontconfig>\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fonts/${name}.conf CONTENT "${_conf}")
  set(HV_FONT_CONF_${name} ${CMAKE_BINARY_DIR}/fonts/${name}.conf PARENT_SCOPE)
endfunction()
hv_font_set(dejavu ${HV_FONTS_DEJAVU})
hv_font_set(urw ${HV_FONTS_DEJAVU} ${HV_FONTS_URW})
hv_font_set(liberation_noto ${HV_FONTS_DEJAVU} ${HV_FONTS_LIBERATION_NOTO})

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
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FONTCONFIG_FILE=${HV_FONT_CONF_dejavu};HV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;HV_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;HV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_LOGGING_RULES=*.debug=false")
endfunction()

# Copies a resource folder next to the program so AppPath-relative lookups work.
function(hv_copy_resources src dst)
  add_custom_target(hv_resources_${dst} ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${CMAKE_BINARY_DIR}/bin/${dst})
endfunction()
