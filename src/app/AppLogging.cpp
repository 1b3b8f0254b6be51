#include "app/AppLogging.h"

namespace sheaf {

Q_LOGGING_CATEGORY(lcApp, "sheaf.app")

} // namespace sheaf
