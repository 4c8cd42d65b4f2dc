// Builds ID3 tag bytes for tests (see tagbuilder.h).
#include "support/tagbuilder.h"
