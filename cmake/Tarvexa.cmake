# tarvexa_library(<name> DIR <folder> [DEPS <targets>...])
# A static library of every .cpp/.h under <folder> (recursively); INTERFACE while it has none.
function(tarvexa_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.(cpp|c)$")
  if(_cpp)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tarvexa_test(<name> DIR <folder> [DEPS <targets>...] [ENVIRONMENT_MODIFICATION <changes>...])
# One GoogleTest executable of every .cpp under <folder>, run headless through ctest; the
# changes (ctest's ENVIRONMENT_MODIFICATION, "VAR=op:value") apply to its tests alone.
function(tarvexa_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;ENVIRONMENT_MODIFICATION" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE tarvexa_testkit ${ARG_DEPS})
  # A few sources a compiler run: the headers are read once for each batch.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${TARVEXA_TEST_UNITY_BATCH})
  # Fixtures in anonymous namespaces are fine in a unity source too (it is one translation unit),
  # though the test files are not its main file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  tarvexa_precompiled_headers(${name} tests)
  target_compile_definitions(${name} PRIVATE
    TARVEXA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TARVEXA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_ENVIRONMENT_MODIFICATION)
    # First: the discovered tests' properties are written one list element after another, so
    # what follows the environment's two entries is not read as given.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}"
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 600)
  endif()
endfunction()

# Sources of one test program compiled together (unity build): a name at file scope, also in an
# anonymous namespace, is the batch's, so two test files of one folder may not both define it.
set(TARVEXA_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unity source")

# The headers precompiled for every source (TARVEXA_PCH): the engine's (Qt Core and the standard
# library), the windows' (and Qt Widgets), the tests' (and GoogleTest).
set(TARVEXA_PCH_HEADERS_engine
  <algorithm> <array> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QVariant>)
set(TARVEXA_PCH_HEADERS_widgets ${TARVEXA_PCH_HEADERS_engine}
  <QAction> <QApplication> <QCheckBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent>
  <QLabel> <QLineEdit> <QListWidget> <QMenu> <QPainter> <QPushButton> <QTabWidget> <QTimer>
  <QToolButton> <QVBoxLayout> <QWidget>)
set(TARVEXA_PCH_HEADERS_tests ${TARVEXA_PCH_HEADERS_widgets} <gtest/gtest.h>)

# tarvexa_precompiled_headers(<target> engine|widgets|tests)
# Gives <target> the kind's precompiled headers, built once (by tarvexa_pch_<kind>) for every
# target of the kind. The target links at least what that one links (Qt Core; Widgets; the
# test kit), so its flags differ only by macros the headers do not read.
function(tarvexa_precompiled_headers target kind)
  if(NOT TARVEXA_PCH)
    return()
  endif()
  if(NOT TARGET tarvexa_pch_${kind})
    set(_src ${CMAKE_BINARY_DIR}/tarvexa_pch_${kind}.cpp)
    if(NOT EXISTS ${_src})
      file(WRITE ${_src} "// Owner of the precompiled headers of its kind.\n")
    endif()
    add_library(tarvexa_pch_${kind} OBJECT ${_src})
    set_target_properties(tarvexa_pch_${kind} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    if(kind STREQUAL "engine")
      target_link_libraries(tarvexa_pch_${kind} PRIVATE Qt6::Core)
    elseif(kind STREQUAL "widgets")
      target_link_libraries(tarvexa_pch_${kind} PRIVATE Qt6::Widgets)
    else()
      target_link_libraries(tarvexa_pch_${kind} PRIVATE Qt6::Widgets GTest::gtest)
    endif()
    set(_headers)
    foreach(_h ${TARVEXA_PCH_HEADERS_${kind}})
      list(APPEND _headers "$<$<COMPILE_LANGUAGE:CXX>:${_h}>")
    endforeach()
    target_precompile_headers(tarvexa_pch_${kind} PRIVATE ${_headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM tarvexa_pch_${kind})
endfunction()

# tarvexa_library_links_widgets(<target> <out-var>): whether <target> links Qt Widgets, also
# through the libraries it links.
function(tarvexa_library_links_widgets target out)
  set(_seen)
  set(_todo ${target})
  set(_found FALSE)
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t STREQUAL "Qt6::Widgets")
      set(_found TRUE)
      break()
    endif()
    if(TARGET ${_t})
      get_target_property(_imported ${_t} IMPORTED)
      if(NOT _imported)
        get_target_property(_type ${_t} TYPE)
        set(_links)
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(_links ${_t} LINK_LIBRARIES)
        endif()
        get_target_property(_ilinks ${_t} INTERFACE_LINK_LIBRARIES)
        foreach(_l ${_links} ${_ilinks})
          if(_l AND NOT _l MATCHES "NOTFOUND$" AND NOT _l MATCHES "^\\$<")
            list(APPEND _todo ${_l})
          endif()
        endforeach()
      endif()
    endif()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# tarvexa_precompile_libraries(): the precompiled headers for every static library defined in
# the calling folder, the windows' kind for those that link Qt Widgets.
function(tarvexa_precompile_libraries)
  get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      tarvexa_library_links_widgets(${_t} _widgets)
      if(_widgets)
        tarvexa_precompiled_headers(${_t} widgets)
      else()
        tarvexa_precompiled_headers(${_t} engine)
      endif()
    endif()
  endforeach()
endfunction()
