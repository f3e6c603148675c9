/*
 * Gives the platform frmMain's description and its event handlers.
 */
#include "platform/Platform.h"
#include "saver/frmMain.h"
#include "saver/frmMainDescription.h"

namespace Platform {

const FormDescription& StartupFormDescription() { return frmMainDescription; }

FormEvents& CreateStartupForm(Form& form) {
  // Built on the first call; later calls ignore form.
  static frmMain handlers(form);
  return handlers;
}

}  // namespace Platform
