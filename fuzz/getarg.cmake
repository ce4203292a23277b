# Command lines for the parser, against the viewers' control strings and
# arbitrary ones.
pixkit_add_fuzzer(getarg_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/getarg_fuzzer.cpp)
