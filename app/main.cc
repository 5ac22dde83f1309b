/*
 * Passes the arguments on and exits with the status RunOnLinux returns.
 */
#include "app/linux_platform.h"

int main(int argc, char** argv) { return mossgate::RunOnLinux(argc, argv); }
