# The decoder, driven through a whole stream (fuzz/decode_fuzzer.cpp).
pixkit_add_fuzzer(decode_fuzzer SOURCES ${PIXKIT_FUZZ_DIR}/decode_fuzzer.cpp)
# The files that caught faults, kept in tests/regressions/, replayed too
# (the GIF files alone, not the folder's test and notes).
if(TARGET decode_fuzzer AND NOT PIXKIT_BUILD_FUZZ)
  file(GLOB PIXKIT_REGRESSION_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/regressions/*.gif)
  add_test(NAME fuzz_replay.decode_fuzzer.regressions
           COMMAND decode_fuzzer ${PIXKIT_REGRESSION_FILES})
  set_tests_properties(fuzz_replay.decode_fuzzer.regressions PROPERTIES TIMEOUT 300)
endif()
