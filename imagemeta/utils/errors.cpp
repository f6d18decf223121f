#include "imagemeta/utils/errors.h"

namespace imagemeta {

const char* const rsrangecheckerror = "Range check error.";

}  // namespace imagemeta
