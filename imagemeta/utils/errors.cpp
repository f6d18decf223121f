/*
 * Defines the single message text shared by range-check errors.
 */
#include "imagemeta/utils/errors.h"

namespace imagemeta {

const char* const kRangeCheckErrorText = "Range check error.";

}  // namespace imagemeta
