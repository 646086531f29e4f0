#include "context.h"

#include "platform/platform.h"

namespace srom {

Context InstalledContext() {
  return Context(platform::CurrentPlatform(), InstalledUserInterface());
}

}  // namespace srom
