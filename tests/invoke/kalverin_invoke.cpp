/*
 * Hands the driver the full command table and returns its exit code.
 */
#include "commands/registry.h"
#include "invoke_driver.h"

int main(int argc, char** argv) { return kalverin::runInvoke(argc, argv, kalverin::allCommands()); }
