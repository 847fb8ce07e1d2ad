/*
 * Formats into a fixed 96-byte buffer; snprintf cuts longer text and still terminates it.
 */
#include "tools/VectorText.h"

#include <cstdio>

std::string VectorText(engine::Vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
    return text;
}
