// Follows the desktop's light or dark preference: the desktop portal's
// colour-scheme setting when a portal answers, GTK's own dark preference and theme
// name otherwise. The page's prefers-color-scheme follows GTK's dark preference,
// so the host keeps that setting in step. The portal is asked without waiting: a
// portal that is slow to start never holds up the first window, and its answer,
// when it comes, counts like a change.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "engines/gtk/gobject_ptr.h"

namespace quill::host {

enum class ColourTheme { Light, Dark };

const char* themeName(ColourTheme theme);  // "light" or "dark"

// The portal's color-scheme value: 1 prefers dark, 2 prefers light, 0 (or
// anything else) states no preference.
std::optional<ColourTheme> themeFromPortal(std::uint32_t colorScheme);

// GTK's fallback: the dark preference, or a theme name marked dark
// ("Adwaita-dark", "Adwaita:dark").
ColourTheme themeFromGtk(bool preferDark, const std::string& themeName);

class DesktopTheme {
  public:
    using Listener = std::function<void(ColourTheme)>;

    // Starts from GTK's preference, asks the portal and follows both; `changed`
    // runs on the main thread whenever the theme differs from the last one
    // reported, never after the object is gone.
    explicit DesktopTheme(Listener changed);
    ~DesktopTheme();
    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

    ColourTheme current() const { return current_; }

  private:
    struct PortalCall;
    static void onPortalReady(GObject*, GAsyncResult* result, gpointer call);
    static void onPortalRead(GObject* proxy, GAsyncResult* result, gpointer call);
    static void onPortalSignal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters,
                               gpointer self);
    static void onGtkSetting(GObject*, GParamSpec*, gpointer self);
    PortalCall* portalCall(const char* method);
    void readPortal(const char* method);
    void update();

    Listener changed_;
    // Cancelled with this object: the portal's answers that come later find it gone.
    GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
    GObjectPtr<GDBusProxy> portal_;
    std::optional<ColourTheme> portalTheme_;
    std::optional<bool> userPrefersDark_;  // GTK's setting as the desktop gave it
    ColourTheme current_ = ColourTheme::Light;
    bool applying_ = false;
    gulong settingHandlers_[2] = {0, 0};
};

}  // namespace quill::host
