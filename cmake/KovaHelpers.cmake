# Shared warnings and sanitizer flags: every target links kova_warnings.
add_library(kova_warnings INTERFACE)
target_compile_options(kova_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Wformat=2)
if(KOVA_WERROR)
  target_compile_options(kova_warnings INTERFACE -Werror)
endif()
if(KOVA_SANITIZE OR KOVA_FUZZ)
  target_compile_options(kova_warnings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(kova_warnings INTERFACE -fsanitize=address,undefined)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The compile-time tables take more evaluation steps than clang allows by default.
  target_compile_options(kova_warnings INTERFACE -fconstexpr-steps=200000000)
endif()
if(KOVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOVA_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Every library carries libFuzzer's coverage, so that a fuzz target is guided by
  # all the code it reaches; the fuzz targets themselves link libFuzzer.
  target_compile_options(kova_warnings INTERFACE -fsanitize=fuzzer-no-link)
  # Whatever the build type: optimised, so that a run tries many inputs, with debug
  # information, so that a finding's stack names file and line (these come after the
  # build type's own flags, so they win). Undefined behaviour stops the run like a
  # memory error does, so that libFuzzer saves the input instead of logging a line
  # and going on.
  target_compile_options(kova_warnings INTERFACE -O1 -g -fno-sanitize-recover=undefined)
  target_link_options(kova_warnings INTERFACE -fno-sanitize-recover=undefined)
endif()

# Shared test data, kept outside the repository; tests that need it skip, naming
# this folder, when it is absent.
set(KOVA_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/../shared/fixtures" CACHE PATH "Folder of the shared test fixtures")

# Tests built on the test support all see the same Qt modules and definitions, so
# the Qt headers are compiled once per test folder and reused by every such test of
# the folder (the folder is part of the definitions QtTest adds).
option(KOVA_TEST_PCH "Precompile the Qt headers of the tests" ON)
function(kova_test_pch NAME LIBS)
  if(NOT KOVA_TEST_PCH OR NOT "kova::testsupport" IN_LIST LIBS)
    return()
  endif()
  string(MD5 dir_id "${CMAKE_CURRENT_SOURCE_DIR}")
  set(holder kova_pch_${dir_id})
  if(NOT TARGET ${holder})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/kova_pch_holder.cpp "// Holds the tests' precompiled Qt headers.\n")
    add_library(${holder} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/kova_pch_holder.cpp)
    target_link_libraries(${holder} PRIVATE kova::testsupport Qt6::Test kova_warnings)
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
    target_precompile_headers(${holder} PRIVATE <QTest> <QApplication> <QWidget> <QLineEdit> <QSqlQuery> <QSqlDatabase> <QTemporaryDir> <QDir> <QFile> <QDate> <QVariant>)
  endif()
  target_precompile_headers(${NAME} REUSE_FROM ${holder})
endfunction()

# Each test source declares its test class itself and includes its moc output
# ("test_x.moc"), so moc needs that one file and nothing else. AUTOMOC would follow
# every include of it to track dependencies and add a unit of its own to the program
# (empty here, but compiled with the precompiled headers): a few seconds of build per
# test program for an output that moc makes alone in a few milliseconds.
function(kova_test_moc NAME)
  set_target_properties(${NAME} PROPERTIES AUTOMOC OFF)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_moc)
  foreach(src IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    cmake_path(GET src STEM stem)
    add_custom_command(OUTPUT ${dir}/${stem}.moc
      COMMAND Qt6::moc ${src} -o ${dir}/${stem}.moc
      DEPENDS ${src} Qt6::moc
      COMMENT "moc ${stem}.cpp" VERBATIM)
    target_sources(${NAME} PRIVATE ${dir}/${stem}.moc)
  endforeach()
  target_include_directories(${NAME} PRIVATE ${dir})
endfunction()

# add_unit_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT seconds])
# One Qt Test executable, registered in CTest on the offscreen platform. Its label is
# the name of the folder that declares it (tests/hash: hash), which is how the
# sanitizer run and `ctest -L` pick a library's tests: no test can go without one.
function(add_unit_test NAME)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "add_unit_test(${NAME}): unexpected ${ARG_UNPARSED_ARGUMENTS} "
                        "(the label is the folder's name)")
  endif()
  add_executable(${NAME} ${ARG_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${ARG_LIBS} Qt6::Test kova_warnings)
  kova_test_pch(${NAME} "${ARG_LIBS}")
  kova_test_moc(${NAME} ${ARG_SOURCES})
  add_test(NAME ${NAME} COMMAND ${NAME})
  # ENVIRONMENT is a list itself: it gets its own call so it is not flattened.
  set_tests_properties(${NAME} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;KOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR};KOVA_FIXTURES_DIR=${KOVA_FIXTURES_DIR}")
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME label)
  set_tests_properties(${NAME} PROPERTIES LABELS ${label})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kova_folder_tests(LIBS lib... [PREFIX prefix] [EXCEPT file...])
# Every test folder takes its tests this way: one add_unit_test per test_*.cpp of the
# folder, named PREFIX followed by the file's name, linking LIBS. A test that needs
# more (another library, a definition, a longer timeout) gets it afterwards through
# its target or test properties. EXCEPT leaves out files this build cannot make (an
# oracle that is not installed); the check of the test folders knows them.
function(kova_folder_tests)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS;EXCEPT" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kova_folder_tests: unexpected ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${sources})
    cmake_path(GET src FILENAME file)
    if(file IN_LIST ARG_EXCEPT)
      set_property(GLOBAL APPEND PROPERTY KOVA_TESTS_LEFT_OUT ${src})
      continue()
    endif()
    cmake_path(GET src STEM name)
    add_unit_test(${ARG_PREFIX}${name} SOURCES ${src} LIBS ${ARG_LIBS})
  endforeach()
endfunction()

# The Qt headers that the units of the libraries of windows include most. Under clang,
# most of such a unit's compile time is spent reading them, and a precompiled header
# (read lazily, a few tens of megabytes) cuts it by about 40%. gcc restores its whole
# precompiled header (over a hundred megabytes) into every unit, which costs a small
# unit more than it saves: under gcc the libraries compile without one, which also
# keeps the normal build checking that each unit includes what it uses.
option(KOVA_LIB_PCH "Precompile the Qt headers of the libraries (clang only)" ON)
set(KOVA_QT_PCH_HEADERS
  <QString> <QStringList> <QVariant> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo>
  <QSqlDatabase> <QSqlQuery> <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton>
  <QLineEdit> <QVBoxLayout> <QHBoxLayout> <QTableView> <functional> <memory> <vector>)

# kova_library(TARGET ALIAS name SOURCES file... INCLUDES folder...
#              [PUBLIC lib...] [PRIVATE lib...] [PCH header...])
# One library in one call: the STATIC library TARGET of SOURCES, its ALIAS (the
# name the other targets link), its INCLUDES made PUBLIC, the shared warnings
# (kova_warnings, linked PRIVATE) and its PUBLIC and PRIVATE links. A relative
# include folder is taken under the library's own folder ("." is that folder). A
# library lists only its own folders: what its units and its users may include is
# its own headers and those its links publish, which is how the layers hold.
# PCH names the headers to precompile for the library's units under clang
# (KOVA_QT_PCH_HEADERS for a library of windows). ALIAS, SOURCES and INCLUDES are
# required, and an unknown argument is an error.
function(kova_library TARGET)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;INCLUDES;PUBLIC;PRIVATE;PCH" ${ARGN})
  if(NOT ARG_ALIAS OR NOT ARG_SOURCES OR NOT ARG_INCLUDES OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kova_library(${TARGET}): ALIAS, SOURCES and INCLUDES are needed "
                        "(unexpected: ${ARG_UNPARSED_ARGUMENTS})")
  endif()
  add_library(${TARGET} STATIC ${ARG_SOURCES})
  add_library(${ARG_ALIAS} ALIAS ${TARGET})
  set(dirs)
  foreach(dir IN LISTS ARG_INCLUDES)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    string(REGEX REPLACE "/$" "" dir "${dir}")
    list(APPEND dirs ${dir})
  endforeach()
  target_include_directories(${TARGET} PUBLIC ${dirs})
  target_link_libraries(${TARGET} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} kova_warnings)
  if(ARG_PCH AND KOVA_LIB_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(${TARGET} PRIVATE ${ARG_PCH})
  endif()
endfunction()
