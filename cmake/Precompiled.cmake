# Precompiled headers: the Qt and GoogleTest headers nearly every file includes are parsed once per
# target instead of once per file. Off by default, because a compiler cache does not store
# precompiled headers; scripts/test.sh (a clean build) turns it on.
if(NOT SKRIB_PCH)
  return()
endif()

set(skrib_pch_core
  <QByteArray> <QDir> <QFile> <QFileInfo> <QFuture> <QHash> <QList> <QObject> <QPromise> <QSet>
  <QString> <QStringList> <QTimer> <QVariant>
  <algorithm> <functional> <memory> <optional> <stdexcept> <vector>)
set(skrib_pch_widgets ${skrib_pch_core}
  <QApplication> <QImage> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)
# The test printers come first, so every test file sees the same GoogleTest printers.
set(skrib_pch_tests ${skrib_pch_widgets}
  "${CMAKE_SOURCE_DIR}/tests/support/qt_printers.h" <QTest> <QSignalSpy> <QTemporaryDir>
  <gtest/gtest.h> <gmock/gmock.h>)

function(skrib_precompile set)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_precompile_headers(${target} PRIVATE ${${set}})
    endif()
  endforeach()
endfunction()

skrib_precompile(skrib_pch_core skrib_engine_core skrib_core)
skrib_precompile(skrib_pch_widgets skrib_engine app host_platform host_core)
if(SKRIB_BUILD_TESTS)
  get_property(skrib_test_targets DIRECTORY ${CMAKE_SOURCE_DIR}/tests PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS skrib_test_targets)
    # Only the GoogleTest programs and their support library: the small helper programs gain nothing.
    if(target STREQUAL "skrib_test_support" OR target MATCHES "_tests$")
      skrib_precompile(skrib_pch_tests ${target})
    endif()
  endforeach()
endif()
