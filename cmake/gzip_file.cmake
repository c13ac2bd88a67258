# Compresses IN into OUT with gzip at its best ratio and without the file's
# name and time in the header, so that the result depends on the content
# only (manual pages and the changelog of the package).
# Usage: cmake -DIN=<file> -DOUT=<file.gz> -DGZIP=<gzip program> -P gzip_file.cmake
execute_process(COMMAND ${GZIP} -9 -n -c ${IN}
  OUTPUT_FILE ${OUT}.tmp
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "gzip of ${IN} failed: ${result}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
