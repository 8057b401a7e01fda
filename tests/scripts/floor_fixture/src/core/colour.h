// A ground-floor header that includes files of other endings beside it: the
// compiler reads them as it reads this one.
#pragma once

#include "core/sneaky.inl"
#include "colour_names.def"
