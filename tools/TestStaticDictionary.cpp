/*
 * Registers the component with no fields, so OllVertices is not listed.
 */
#include "tools/TestStaticDictionary.h"

BURROW_REGISTER(TestStaticDictionary) {}
