# Helpers that keep each component's CMakeLists short: a component is one static library
# made of every source below its folder (minus the folders of nested components).

include(GantrelFuzz)
include(GantrelUnity)

# gantrel_add_library(<target> DIR <dir> [EXCLUDE <subdir or file>...] [ONLY <subdir or file>...]
#                     LINK <items>...)
function(gantrel_add_library target)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;ONLY;LINK" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}")
  set(patterns)
  if(ARG_ONLY)
    foreach(sub IN LISTS ARG_ONLY)
      if(EXISTS "${dir}/${sub}" AND NOT IS_DIRECTORY "${dir}/${sub}")
        list(APPEND patterns "${dir}/${sub}")
      else()
        foreach(ext cpp h ui qrc)
          list(APPEND patterns "${dir}/${sub}/*.${ext}")
        endforeach()
      endif()
    endforeach()
  else()
    foreach(ext cpp h ui qrc)
      list(APPEND patterns "${dir}/*.${ext}")
    endforeach()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${dir}/${sub}(/|$)")
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${stub}" "// component without sources yet\n")
    set(sources "${stub}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  gantrel_unity(${target})
  set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS "${dir}")
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  # The libraries share two precompiled headers, one for those that link Qt Widgets and one for
  # the others: their flags are the same, and the Qt module definitions that differ between them
  # appear in none of the headers.
  if("Qt6::Widgets" IN_LIST ARG_LINK)
    set(group widgets)
  else()
    set(group core)
  endif()
  get_property(owner GLOBAL PROPERTY GANTREL_PCH_LIBRARY_${group})
  gantrel_precompile_headers(${target} REUSE "${owner}")
  get_target_property(has_pch ${target} GANTREL_HAS_PCH)
  if(NOT owner AND has_pch)
    set_property(GLOBAL PROPERTY GANTREL_PCH_LIBRARY_${group} ${target})
  endif()
endfunction()

# gantrel_add_family(<family> DEVICES <device library> [CORE_LINK <items>...] [BASIC_LINK <items>...])
# A family's libraries, one per layer, each made of the layer's <family>/ folders (taken out of the
# layer's shared library) and linking the shared library of its layer and the family's below it: gantrel_core_helpers_<family>
# (core/helpers/<family>, core/helpers/riding_behaviour/<family>), gantrel_core_process_<family>
# (core/process/<family>), gantrel_core_<family> (core/controllers, core/data and core/remote's
# <family>/) and gantrel_basic_<family> (basic/controllers/<family>), which the composition root
# links. CORE_LINK and BASIC_LINK add what the family's windows and pages take from another family.
function(gantrel_add_family family)
  cmake_parse_arguments(ARG "" "DEVICES" "CORE_LINK;BASIC_LINK" ${ARGN})
  set(src "${PROJECT_SOURCE_DIR}/src")
  gantrel_drop_sources(gantrel_core_helpers "^${src}/core/helpers/(riding_behaviour/)?${family}/")
  gantrel_drop_sources(gantrel_core_process "^${src}/core/process/${family}/")
  gantrel_drop_sources(gantrel_core "^${src}/core/(controllers|data|remote)/${family}/")
  gantrel_drop_sources(gantrel_basic_pages "^${src}/basic/controllers/${family}/")
  gantrel_add_library(gantrel_core_helpers_${family} DIR core/helpers ONLY ${family} riding_behaviour/${family}
    LINK gantrel_core_helpers ${ARG_DEVICES} Qt6::Widgets Qt6::Xml)
  gantrel_add_library(gantrel_core_process_${family} DIR core/process ONLY ${family}
    LINK gantrel_core_process ${ARG_DEVICES} Qt6::Core)
  gantrel_add_library(gantrel_core_${family} DIR core ONLY controllers/${family} data/${family} remote/${family}
    LINK gantrel_core gantrel_core_process_${family} gantrel_core_helpers_${family} ${ARG_CORE_LINK}
         Qt6::Widgets Qt6::Xml)
  gantrel_add_library(gantrel_basic_${family} DIR basic ONLY controllers/${family}
    LINK gantrel_basic_pages gantrel_core_${family} ${ARG_BASIC_LINK} Qt6::Widgets Qt6::Charts)
  set_property(GLOBAL APPEND PROPERTY GANTREL_FAMILY_PAGE_LIBRARIES gantrel_basic_${family})
  set_property(GLOBAL APPEND PROPERTY GANTREL_FAMILY_LIBRARIES ${ARG_DEVICES} gantrel_core_helpers_${family}
    gantrel_core_process_${family} gantrel_core_${family} gantrel_basic_${family})
  foreach(lib ${ARG_DEVICES} gantrel_core_helpers_${family} gantrel_core_process_${family} gantrel_core_${family}
      gantrel_basic_${family})
    set_property(GLOBAL PROPERTY GANTREL_FAMILY_OF_${lib} ${family})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY GANTREL_FAMILIES ${family})
  set_property(GLOBAL PROPERTY GANTREL_FAMILY_CROSS_LINKS_${family} ${ARG_CORE_LINK} ${ARG_BASIC_LINK})
endfunction()

# gantrel_check_family_links(): stops the configuration when the families' links to each other
# (CORE_LINK and BASIC_LINK of gantrel_add_family) close a circle, naming the families in it.
function(gantrel_check_family_links)
  get_property(families GLOBAL PROPERTY GANTREL_FAMILIES)
  # The families each family links directly.
  foreach(family IN LISTS families)
    set(direct_${family})
    get_property(links GLOBAL PROPERTY GANTREL_FAMILY_CROSS_LINKS_${family})
    foreach(link IN LISTS links)
      get_property(owner GLOBAL PROPERTY GANTREL_FAMILY_OF_${link})
      if(owner AND NOT owner STREQUAL family)
        list(APPEND direct_${family} ${owner})
      endif()
    endforeach()
  endforeach()
  # What each family reaches through those links; a family that reaches itself is in a circle.
  foreach(family IN LISTS families)
    set(reached ${direct_${family}})
    set(todo ${direct_${family}})
    while(todo)
      list(POP_FRONT todo next)
      foreach(further IN LISTS direct_${next})
        if(NOT further IN_LIST reached)
          list(APPEND reached ${further})
          list(APPEND todo ${further})
        endif()
      endforeach()
    endwhile()
    if(family IN_LIST reached)
      list(JOIN reached " -> " path)
      message(FATAL_ERROR "The family ${family} links ${path}, which links it back: families' links form no circle")
    endif()
  endforeach()
endfunction()

# gantrel_drop_sources(<target> <regex>): takes the sources matching regex out of target.
function(gantrel_drop_sources target regex)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "${regex}")
  set_target_properties(${target} PROPERTIES SOURCES "${sources}")
endfunction()

# Suites that are not named *ThreadTest but run device threads, event loops or dispatcher pools
# and so also run under ThreadSanitizer (label "threads"): serial device, TCP simulator, adapters,
# XMODEM and the Torvel link, module base, pages fed from device threads. Add a suite's file name
# (without .cpp) to put it there.
set(GANTREL_THREAD_SUITES
  SerialDeviceTest CANBroadcastServerTest
  UART2CANTest UART2CANFDTest USBTinTest LinuxSocketCanTest PeakTest KvaserCanTest
  XmodemModelTest USBCommunicatorTest BatteryFirmwareTransferTest
  QuorraModuleTest QuorraModuleRequestTest
  QorLogMemoryReadTest BrennaLiveDataPageRaceTest)

# gantrel_add_tests(<component> DIR <dir> [EXCLUDE <subdir>...] LINK <items>...)
# The *Test.cpp files of a component are linked into two executables: test_<component>_threads
# with the thread suites (files named *ThreadTest.cpp and those in GANTREL_THREAD_SUITES, label
# "threads", run again under ThreadSanitizer) and test_<component> with the others (label
# <component>). CTest still lists every test and runs each in a process of its own, so the files
# share an executable but no state; their helpers live in anonymous namespaces and their suite
# names are unique across the tree.
# Tests find their fixtures through the compile definitions GANTREL_TEST_SOURCE_DIR/BINARY_DIR.
function(gantrel_add_tests component)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;LINK" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}")
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/*Test.cpp")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER tests EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  set(thread_tests)
  set(other_tests)
  foreach(test_src IN LISTS tests)
    get_filename_component(name "${test_src}" NAME_WE)
    if(name MATCHES "ThreadTest$" OR name IN_LIST GANTREL_THREAD_SUITES)
      list(APPEND thread_tests "${test_src}")
    else()
      list(APPEND other_tests "${test_src}")
    endif()
  endforeach()
  if(other_tests)
    _gantrel_test_executable(test_${component} "${component}" ${other_tests} LINK ${ARG_LINK})
  endif()
  if(thread_tests)
    _gantrel_test_executable(test_${component}_threads threads ${thread_tests} LINK ${ARG_LINK})
    add_dependencies(gantrel_thread_tests test_${component}_threads)
  endif()
endfunction()

# _gantrel_test_executable(<exe> <label> <sources>... LINK <items>...)
function(_gantrel_test_executable exe label)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${exe} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${exe} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest)
  target_compile_definitions(${exe} PRIVATE
    GANTREL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/tests"
    GANTREL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gantrel_test_precompile_headers(${exe})
  add_dependencies(gantrel_all_tests ${exe})
  # gtest_discover_tests flattens list-valued properties, so each property gets one value.
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
