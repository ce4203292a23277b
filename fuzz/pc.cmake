# The virtual PC's graphics kernel under arbitrary calls, and its two text
# inputs, driver descriptions and key scripts (fuzz/pc_kernel_fuzzer.cpp).
if(TARGET pixkit_pc)
  if(PIXKIT_BUILD_FUZZ)
    target_compile_options(pixkit_pc PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  pixkit_add_fuzzer(pc_kernel_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/pc_kernel_fuzzer.cpp LIBS pixkit_pc_internal)
endif()
