/*
 * Hands the process to hostMain() and returns its exit code.
 */
#include "runner/linux/host_main.h"

int main(int argc, char** argv)
{
    return quillo::runner::hostMain(argc, argv);
}
