// The platform's window and dialog calls under their Windows names
// (CreateDialogParamA, DialogBoxParamA, SendMessageA with the CB_ messages,
// SetWindowLongPtrA, ...): on Windows the system's own, elsewhere those of our
// window layer. Code above includes this and never the platform headers.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/dialog/win_dialog.h"
#endif
