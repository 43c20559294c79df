/*
 * Hands the command line to RunTavrel and returns its result as the exit code.
 */
#include "tavrel/app/tavrel_program.h"

int main(int argc, char* argv[]) {
    return tavrel::RunTavrel(argc, argv);
}
