/* Wuffs' GIF decoder, compiled as its README asks: one C file, with only
 * the modules it needs. Wuffs is not part of pixkit: the bench builds it
 * from ../shared/peers/wuffs when that folder is there. */
#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#define WUFFS_CONFIG__MODULE__LZW
#include "wuffs-v0.4.c"
