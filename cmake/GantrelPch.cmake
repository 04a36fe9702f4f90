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

# gantrel_precompile_headers(<target> [TESTS] [REUSE <owner>])
# The widget headers come in when the target links Qt Widgets, directly or through a library;
# TESTS adds GoogleTest, QtTest and the test prelude (and sets the property GANTREL_TEST_PCH).
# REUSE takes the precompiled header of <owner> (a target with the same compile flags and
# definitions and the same header set), which saves its build and its disk; a target without an
# owner that has one gets its own.
function(gantrel_precompile_headers target)
  if(NOT GANTREL_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS" "REUSE" "" ${ARGN})
  if(ARG_REUSE AND TARGET ${ARG_REUSE})
    get_target_property(owner_has ${ARG_REUSE} GANTREL_HAS_PCH)
    if(owner_has)
      target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
      return()
    endif()
  endif()
  # A header made for one or two files costs more than it saves.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 3)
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
