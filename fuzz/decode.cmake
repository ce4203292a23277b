# The decoder, driven through a whole stream (fuzz/decode_fuzzer.cpp).
pixkit_add_fuzzer(decode_fuzzer SOURCES ${PIXKIT_FUZZ_DIR}/decode_fuzzer.cpp)
