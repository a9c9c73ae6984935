// Menus drawn as GTK menus from a snapshot of the page's menu objects, for every
// Linux engine: pop-up menus, the WebKitGTK window's menu bar and tray menus.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/engine.h"

namespace quill::host {

// Runs a predefined entry ("Copy", "Minimize", "Quit", ...) on the window the menu
// belongs to; each engine acts in its own way.
using PredefinedAction = std::function<void(const std::string& action)>;

// Builds a GTK menu from a snapshot; activations go to `activated`, predefined
// entries to `predefined`. The menu is floating.
GtkWidget* buildGtkMenu(const MenuNode& node, const MenuActivated& activated,
                        GtkAccelGroup* accelerators, const PredefinedAction& predefined);
// Appends the node's children to a menu or menu bar.
void fillGtkMenuShell(GtkMenuShell* shell, const MenuNode& node, const MenuActivated& activated,
                      GtkAccelGroup* accelerators, const PredefinedAction& predefined);

// Shows `popup` at `rect` of `native` (logical pixels of that window), attached to
// `attach` when there is a widget of ours to attach it to; it is destroyed once it
// closes, after any activation.
void popUpGtkMenu(GtkWidget* popup, GdkWindow* native, GtkWidget* attach, GdkRectangle rect);

GdkPixbuf* pixbufFromRgba(const RgbaImage& image);

}  // namespace quill::host
