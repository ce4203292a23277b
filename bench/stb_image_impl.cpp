// stb_image, the peer GIF decoder of the benchmarks, compiled once.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb_image.h>
