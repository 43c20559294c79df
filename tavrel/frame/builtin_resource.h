#pragma once
// The built-in constants resource: the scrambled bytes of data/builtin_constants.txt, compiled
// into the program by the build (see cmake/EmbedResource.cmake).
#include <string_view>

namespace tavrel {

std::string_view BuiltInConstantsResource();

} // namespace tavrel
