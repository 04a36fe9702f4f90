# Precompiled headers: the standard and Qt headers nearly every file includes are parsed once per
# target instead of once per file. GANTREL_PCH=OFF builds without them (to check that every file
# includes what it uses).
option(GANTREL_PCH "Precompile the standard and Qt headers of each library and test program" ON)

set(_gantrel_pch_core
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <functional>
  <map> <memory> <mutex> <optional> <span> <stdexcept> <string> <string_view> <thread> <utility>
  <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QProcess>
  <QRegularExpression> <QString> <QStringList> <QThread> <QTimer> <QVariant>)
set(_gantrel_pch_widgets
  <QApplication> <QCheckBox> <QComboBox> <QGridLayout> <QLabel> <QLineEdit> <QProgressBar>
  <QPushButton> <QStackedWidget> <QVBoxLayout> <QWidget>)
set(_gantrel_pch_tests <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir> <QTest>)
# What every test source sees before its own first line: how GoogleTest prints Qt values, and
# the guard that makes Qt's test macros a compile error. A test target with a precompiled header
# has them in it, after <QTest>; any other target that links the test support gets them as
# forced includes (tests/support/CMakeLists.txt). They cannot be forced includes beside a
# precompiled header: GCC drops the header it precompiled when another forced include comes first.
set(GANTREL_QT_TEST_MACRO_GUARD "${PROJECT_SOURCE_DIR}/tests/support/utility/QtTestMacroGuard.h")
set(GANTREL_TEST_PRELUDE
  "${PROJECT_SOURCE_DIR}/tests/support/utility/QtPrinters.h" "${GANTREL_QT_TEST_MACRO_GUARD}")

# gantrel_precompile_headers(<target> [TESTS] [ANY_SIZE] [REUSE <owner>])
# The widget headers come in when the target links Qt Widgets, directly or through a library;
# TESTS adds GoogleTest, QtTest and the test prelude (and sets the property GANTREL_TEST_PCH).
# REUSE takes the precompiled header of <owner> (a target with the same compile flags and
# definitions and the same header set), which saves its build and its disk; a target without an
# owner that has one gets its own. ANY_SIZE makes one for a target of fewer than three sources.
function(gantrel_precompile_headers target)
  if(NOT GANTREL_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS;ANY_SIZE" "REUSE" "" ${ARGN})
  if(ARG_REUSE AND TARGET ${ARG_REUSE})
    get_target_property(owner_has ${ARG_REUSE} GANTREL_HAS_PCH)
    if(owner_has)
      target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
      if(ARG_TESTS)
        set_target_properties(${target} PROPERTIES GANTREL_TEST_PCH ON)
      endif()
      return()
    endif()
  endif()
  # A header made for one or two files costs more than it saves.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 3 AND NOT ARG_ANY_SIZE)
    return()
  endif()
  set(cxx "$<COMPILE_LANGUAGE:CXX>")
  set(widgets "$<IN_LIST:QT_WIDGETS_LIB,$<TARGET_PROPERTY:COMPILE_DEFINITIONS>>")
  # The closing angle bracket of a header name would end the generator expression.
  set(headers)
  foreach(h IN LISTS _gantrel_pch_core)
    string(REPLACE ">" "$<ANGLE-R>" h "${h}")
    list(APPEND headers "$<${cxx}:${h}>")
  endforeach()
  # One expression for all widget headers: CMake evaluates a target's transitive definitions
  # once per expression.
  string(REPLACE ">" "$<ANGLE-R>" w "${_gantrel_pch_widgets}")
  string(REPLACE ";" "$<SEMICOLON>" w "${w}")
  list(APPEND headers "$<$<AND:${cxx},${widgets}>:${w}>")
  if(ARG_TESTS)
    foreach(h IN LISTS _gantrel_pch_tests GANTREL_TEST_PRELUDE)
      string(REPLACE ">" "$<ANGLE-R>" h "${h}")
      list(APPEND headers "$<${cxx}:${h}>")
    endforeach()
    set_target_properties(${target} PROPERTIES GANTREL_TEST_PCH ON)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_target_properties(${target} PROPERTIES GANTREL_HAS_PCH ON)
endfunction()

# gantrel_test_precompile_headers(<target>): test programs and test support libraries share one
# precompiled header per group of targets that compile alike: the same folder, the same compile
# definitions and options of their own and the same from everything they link. GCC takes a
# header only where each macro it was made with is defined the same (QtTest's headers differ
# with QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB, and QT_TESTCASE_BUILDDIR names the folder).
# A small object library makes each group's header, so building one program (the
# ThreadSanitizer build builds the thread suites only) builds no other. The group is found at
# the end of the folder's CMakeLists, once the target's links are complete.
function(gantrel_test_precompile_headers target)
  if(NOT GANTREL_PCH)
    return()
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _gantrel_test_pch [[${target}]])")
endfunction()

# _gantrel_usage_key(<out> <link items>...): the compile definitions and options that linking the
# items brings, directly and through their links, sorted. Of the items that are not targets,
# generator expressions count as they are written; library files and flags bring none.
function(_gantrel_usage_key out)
  set(seen)
  set(entries)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue item)
    if(NOT TARGET "${item}")
      if(item MATCHES "\\$<" AND NOT item MATCHES "^\\$<LINK_ONLY:")
        list(APPEND entries "link:${item}")
      endif()
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    foreach(prop IN ITEMS INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(values "${item}" ${prop})
      if(values)
        foreach(value IN LISTS values)
          list(APPEND entries "${prop}:${value}")
        endforeach()
      endif()
    endforeach()
    get_target_property(links "${item}" INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES entries)
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

function(_gantrel_test_pch target)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links)
  endif()
  _gantrel_usage_key(key ${links})
  foreach(prop IN ITEMS COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(own_${prop} ${target} ${prop})
    if(NOT own_${prop})
      set(own_${prop})
    endif()
    list(APPEND key "${prop}=${own_${prop}}")
  endforeach()
  get_target_property(dir ${target} BINARY_DIR)
  list(APPEND key "dir=${dir}")
  string(SHA1 hash "${key}")
  get_property(owner GLOBAL PROPERTY GANTREL_TEST_PCH_OWNER_${hash})
  if(NOT owner)
    # A header made for one or two files costs more than it saves; they take a group's if it has one.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 3)
      return()
    endif()
    get_property(owners GLOBAL PROPERTY GANTREL_TEST_PCH_OWNERS)
    list(LENGTH owners n)
    set(owner gantrel_test_pch_${n})
    set_property(GLOBAL APPEND PROPERTY GANTREL_TEST_PCH_OWNERS ${owner})
    set_property(GLOBAL PROPERTY GANTREL_TEST_PCH_OWNER_${hash} ${owner})
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${owner}.cpp")
    file(CONFIGURE OUTPUT "${stub}" CONTENT "// Makes the precompiled header of one group of test targets.\n")
    add_library(${owner} OBJECT "${stub}")
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${owner} PRIVATE ${links})
    target_compile_definitions(${owner} PRIVATE ${own_COMPILE_DEFINITIONS})
    target_compile_options(${owner} PRIVATE ${own_COMPILE_OPTIONS})
    gantrel_precompile_headers(${owner} TESTS ANY_SIZE)
  endif()
  gantrel_precompile_headers(${target} TESTS REUSE ${owner})
endfunction()
