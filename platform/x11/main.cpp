// gorvix104 on X11: creates frmMain from its stored description and raises
// Load, inside which the whole saver runs.
#include "platform/Platform.h"
#include "platform/x11/X11Facility.h"

int main(int argc, char** argv) {
  X11::KeepCommandLine(argc, argv);
  X11::ConnectOrExit();
  X11::HandleCloseRequests();
  Platform::Form& form = X11::CreateForm(Platform::StartupFormDescription());
  Platform::FormEvents& events = Platform::CreateStartupForm(form);
  X11::SetFormEvents(form, events);
  events.Load();
  X11::Disconnect();
  return 0;
}
