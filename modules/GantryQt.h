// The Qt 6 Widgets backend of the window layer, as the companion Gantry.so offers it.
#pragma once

#include <string>

#include "platform/Gantry/Gantry.h"

class QWidget;

namespace GantryQt {

// Installs the Qt backend as the process's window system. A QApplication is made on first
// use when the host has none, and only when a platform can be had (DISPLAY, WAYLAND_DISPLAY
// or QT_QPA_PLATFORM set); otherwise nothing is installed, false is answered and reason says
// why. Runs on the thread that drives the session.
GANTRY_API bool Install(std::string* reason);

// The widgets behind a dialog of this backend, and behind one of its controls (null when the
// template has no such control or the dialog is not ours).
GANTRY_API QWidget* DialogWidget(GANTRY::IDialogWindow& dialog);
GANTRY_API QWidget* ControlWidget(GANTRY::IDialogWindow& dialog, int id);
// A window of ours in a widget of its own, width by height client pixels; the widget is
// owned by the caller (or by parent).
GANTRY_API QWidget* CreateChildWidget(GANTRY::CChildWindow* child, int width, int height,
                                      QWidget* parent = nullptr);
// The window a widget made by this backend draws, or null.
GANTRY_API GANTRY::CChildWindow* ChildOf(QWidget* widget);

}  // namespace GantryQt
