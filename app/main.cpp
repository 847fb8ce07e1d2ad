// The burrow executable: parses the command line and runs the game.
#include "app/Cli.h"

int main(int argc, char** argv) { return burrow::RunCli(argc, argv); }
