/*
 * Registers an empty component under its own name, with no fields.
 */
#include "tools/StartPaint.h"

BURROW_REGISTER(StartPaint) {}
