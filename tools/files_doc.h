// The reference of every file's bytes (docs/FILES.md), generated from the
// tables the encoders and decoders use.
#pragma once
#include <string>

namespace kes {

std::string files_reference();

}  // namespace kes
