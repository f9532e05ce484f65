// Visibility of the window and dialog layer's interface. The layer is a shared
// library of its own (libsfdialog.so) so that the module and its host share one
// window system; everything else in the project is built hidden.
#pragma once

#if defined(SFDIALOG_BUILDING)
#define SFDIALOG_API __attribute__((visibility("default")))
#else
#define SFDIALOG_API
#endif
