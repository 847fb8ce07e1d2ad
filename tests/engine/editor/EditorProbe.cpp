/*
 * Registers the probe's fields and its one command under the names that content files, the
 * inspector and RunCommand use. Bumps is left out, so it is plain run-time state which the tests
 * read directly.
 */
#include "tests/engine/editor/EditorProbe.h"

BURROW_REGISTER(EditorProbe) {
    type.Field("B", &EditorProbe::B);
    // The range is lopsided: it reaches the largest 32-bit int at the top but only minus one
    // million at the bottom.
    type.Field("I", &EditorProbe::I, {-1e6, 2147483647.0});
    type.Field("F", &EditorProbe::F, {-1e6, 1e6});
    type.Field("S", &EditorProbe::S);
    type.Field("V2", &EditorProbe::V2);
    type.Field("V3", &EditorProbe::V3);
    type.Field("C", &EditorProbe::C);
    type.Enum("M", &EditorProbe::M,
              {{"Off", EditorProbe::Mode::Off}, {"On", EditorProbe::Mode::On}, {"Auto", EditorProbe::Mode::Auto}});
    type.Field("Obj", &EditorProbe::Obj);
    type.Field("Peer", &EditorProbe::Peer);
    type.Field("Many", &EditorProbe::Many);
    type.Field("Ints", &EditorProbe::Ints);
    type.Field("Floats", &EditorProbe::Floats);
    type.Field("Strings", &EditorProbe::Strings);
    type.Field("Points", &EditorProbe::Points);
    type.Field("Hook", &EditorProbe::Hook);
    type.Field("Grid", &EditorProbe::Grid);
    type.Command("Bump", &EditorProbe::Bump);
}
