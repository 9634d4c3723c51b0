/*
 * Hands the command line to run, which ends the process.
 */
#include "lib/run.h"

int main(int argc, char** argv) {
  kalverin::run(argc, argv);
}
