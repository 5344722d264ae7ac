# Precompiled headers: the standard library and Qt headers most units include, and GoogleTest
# for the tests, parsed once for the whole build instead of once per unit. Only system headers
# go in, so that a change in our own headers never rebuilds them; a unit still includes what it
# uses, and the build works the same with -DVARNEL_PCH=OFF.
#
# With VARNEL_PCH_TESTS alone only the test programs take them: the code under test is built
# as a newcomer's first build (scripts/demo) builds it, so that a source lacking an include fails
# there first.
#
# varnel_precompile_all(<folder>) gives them to every library and executable defined in the
# folder and below, so new folders and targets get them without a line of their own. Called
# once, at the end of the top CMakeLists.txt, when every target exists.
set(VARNEL_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <exception>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <regex> <set> <sstream>
  <stdexcept> <string> <string_view> <thread> <utility> <variant> <vector>
  <QApplication> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QPointer> <QPushButton> <QString>
  <QTimer> <QToolButton> <QWidget>)
set(VARNEL_PCH_TEST_HEADERS <gtest/gtest.h>)

# Two targets make the headers (one with GoogleTest for the tests); every other target reuses
# theirs. GCC takes a precompiled header only in a unit where each macro it was made with is
# defined alike, so they are made with Qt's macros (and GoogleTest's) alone, which every target
# has; a unit that cannot take it gets -Winvalid-pch.
function(varnel_add_pch_targets)
  set(empty "${PROJECT_BINARY_DIR}/varnel_pch.cpp")
  file(CONFIGURE OUTPUT "${empty}" CONTENT "// The units of the precompiled-header targets.\n")
  if(VARNEL_PCH)
    add_library(varnel_pch OBJECT "${empty}")
    target_link_libraries(varnel_pch PRIVATE Qt6::Widgets)
    target_precompile_headers(varnel_pch PRIVATE ${VARNEL_PCH_HEADERS})
  endif()
  if(TARGET GTest::gtest)
    add_library(varnel_pch_tests OBJECT "${empty}")
    target_link_libraries(varnel_pch_tests PRIVATE Qt6::Widgets GTest::gtest)
    target_precompile_headers(varnel_pch_tests PRIVATE
      ${VARNEL_PCH_HEADERS} ${VARNEL_PCH_TEST_HEADERS})
    # Made like the units that take it (GCC refuses it across optimisation levels).
    target_compile_options(varnel_pch_tests PRIVATE ${VARNEL_TEST_CODE_OPTIONS})
  endif()
endfunction()

function(varnel_precompile target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
     OR target MATCHES "^varnel_pch" OR target MATCHES "_resources$")  # see resources.cmake
    return()
  endif()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(TARGET varnel_pch_tests AND "GTest::gtest" IN_LIST libs)
    target_precompile_headers(${target} REUSE_FROM varnel_pch_tests)
  elseif(TARGET varnel_pch)
    target_precompile_headers(${target} REUSE_FROM varnel_pch)
  endif()
endfunction()

function(varnel_precompile_all folder)
  get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    varnel_precompile(${t})
  endforeach()
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(f IN LISTS subfolders)
    varnel_precompile_all("${f}")
  endforeach()
endfunction()
