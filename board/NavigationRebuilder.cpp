/*
 * Registers the component with no fields or commands to expose.
 */
#include "board/NavigationRebuilder.h"

BURROW_REGISTER(NavigationRebuilder) {}
