// Placeholder until the field definition reader lands.
#include "fld_reader.h"

namespace zumo::engine {
int readFieldDefinitions(TransferSettings &) { return 8; }
} // namespace zumo::engine
