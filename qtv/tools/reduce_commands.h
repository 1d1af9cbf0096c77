// reduce_commands.h: qtv-tool's quantize and remap commands, which reduce a
// picture to a palette the way the photo builder does and write it as a
// page picture.
#pragma once

// qtv-tool quantize [-dither] N IN OUT.gif|png      adaptive palette of N
// qtv-tool remap 332|bw|grey4|grey16 [-dither] IN OUT.gif|png
//                                                    a fixed map
// argv[1] is the command. 0 when OUT was written; 1 with the reason on
// standard error when IN does not load, the reduction fails or OUT cannot
// be written (no file is left at OUT then); 2 with the usage for bad
// arguments.
int ReduceCommand(int argc, char** argv);
