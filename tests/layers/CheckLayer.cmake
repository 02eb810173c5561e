# cmake -DBUILD_DIR=... -DCONFIG=... -DTARGET=... -DSOURCE=x.cpp -DHEADER=h.h
#       -DEXPECT=refused|compiles -P CheckLayer.cmake
# Builds TARGET. "refused" passes only when the build fails with the compiler's
# "header not found" for HEADER in SOURCE (GCC: "x.cpp:1:10: fatal error: h.h: No
# such file or directory"; clang: "... fatal error: 'h.h' file not found");
# "compiles" passes only when the build succeeds.
set(config)
if(CONFIG)
  set(config --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} ${config}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REPLACE "." "\\." source_re "${SOURCE}")
string(REPLACE "." "\\." header_re "${HEADER}")
if(EXPECT STREQUAL "refused")
  if(rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} compiled: ${SOURCE} sees ${HEADER}, a header of a higher layer")
  endif()
  if(NOT out MATCHES "${source_re}:[0-9]+:[0-9]+: fatal error: (${header_re}: No such file or directory|'${header_re}' file not found)")
    message(FATAL_ERROR "${TARGET} failed, but not because ${HEADER} was not found:\n${out}")
  endif()
  message(STATUS "${TARGET}: ${HEADER} not found, as the layers require")
elseif(EXPECT STREQUAL "compiles")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET} did not compile:\n${out}")
  endif()
  message(STATUS "${TARGET}: ${HEADER} compiles")
else()
  message(FATAL_ERROR "EXPECT must be refused or compiles, not '${EXPECT}'")
endif()
