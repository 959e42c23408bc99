/*
 * Passes the command line straight to MorwenMain.
 */
#include "front/driver.h"

// Any result is dropped: returning normally gives exit status 0.
int main(int argc, char* argv[]) { MorwenMain(argc, argv); }
