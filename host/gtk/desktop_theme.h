// Follows the desktop's light or dark preference: the desktop portal's
// colour-scheme setting when a portal answers, GTK's own dark preference and theme
// name otherwise. The page's prefers-color-scheme follows GTK's dark preference,
// so the host keeps that setting in step.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "host/gtk/gobject_ptr.h"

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

    // Reads the current preference and starts following it; `changed` runs on
    // the main thread whenever the theme differs from the last one reported.
    explicit DesktopTheme(Listener changed);
    ~DesktopTheme();
    DesktopTheme(const DesktopTheme&) = delete;
    DesktopTheme& operator=(const DesktopTheme&) = delete;

    ColourTheme current() const { return current_; }

  private:
    static void onPortalSignal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters,
                               gpointer self);
    static void onGtkSetting(GObject*, GParamSpec*, gpointer self);
    void readPortal();
    void update();

    Listener changed_;
    GObjectPtr<GDBusProxy> portal_;
    std::optional<ColourTheme> portalTheme_;
    std::optional<bool> userPrefersDark_;  // GTK's setting as the desktop gave it
    ColourTheme current_ = ColourTheme::Light;
    bool applying_ = false;
    gulong settingHandlers_[2] = {0, 0};
};

}  // namespace quill::host
