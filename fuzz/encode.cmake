# Pictures made from the input: encoded, decoded back and compared.
pixkit_add_fuzzer(encode_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/encode_fuzzer.cpp)
