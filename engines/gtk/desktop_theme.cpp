/*
 * Settles on one light or dark theme from two sources and writes it back to GTK. A preference
 * stated by the desktop portal wins over GTK's dark preference and theme name. The portal is
 * reached by a chain of asynchronous steps: create the proxy, call ReadOne, fall back to Read, and
 * listen for SettingChanged alongside. Changes from either source end in update(), which
 * recomputes the theme, stores it in GTK's setting and calls the listener only when the result
 * differs. Because the object writes a setting it also watches, a flag separates its own writes
 * from the desktop's.
 */
#include "engines/gtk/desktop_theme.h"

#include <memory>
#include <string>

namespace quill::host {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";

// Read() wraps the value in one variant more than ReadOne(); unwrap all.
GVariant* unwrapVariants(GVariant* value) {
    // This extra reference pays for the unref in the first loop round, so the caller's value keeps
    // its own count and the caller owns the result, wrapped or not. A uint32 inside two variants
    // takes two rounds and comes out as the bare uint32.
    g_variant_ref(value);
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    return value;
}

std::string gtkThemeName(GtkSettings* settings) {
    if (!settings) return {};
    gchar* raw = nullptr;
    g_object_get(settings, "gtk-theme-name", &raw, nullptr);
    // g_object_get hands over a newly allocated string, so it needs an owner before the return.
    const GCharPtr name(raw);
    return name ? std::string(name.get()) : std::string();
}

// An empty result means the value was not a uint32, which is different from a scheme of 0: callers
// keep the previous portal theme for the first and clear it for the second.
std::optional<std::uint32_t> colorSchemeOf(GVariant* value) {
    GVariant* plain = unwrapVariants(value);
    std::optional<std::uint32_t> result;
    if (plain && g_variant_is_of_type(plain, G_VARIANT_TYPE_UINT32)) {
        result = g_variant_get_uint32(plain);
    }
    if (plain) g_variant_unref(plain);
    return result;
}

}  // namespace

const char* themeName(ColourTheme theme) {
    return theme == ColourTheme::Dark ? "dark" : "light";
}

std::optional<ColourTheme> themeFromPortal(std::uint32_t colorScheme) {
    if (colorScheme == 1) return ColourTheme::Dark;
    if (colorScheme == 2) return ColourTheme::Light;
    return std::nullopt;
}

// The suffix test is case-sensitive: without the dark preference, "Adwaita-dark" gives Dark, while
// "Adwaita-DARK" and an empty name give Light.
ColourTheme themeFromGtk(bool preferDark, const std::string& name) {
    if (preferDark) return ColourTheme::Dark;
    const bool markedDark =
        name.ends_with("-dark") || name.ends_with("-Dark") || name.ends_with(":dark");
    return markedDark ? ColourTheme::Dark : ColourTheme::Light;
}

// What an answer of the portal needs: the theme it is for, and whether that is
// still there (the cancellable, with a reference of its own, says so).
struct DesktopTheme::PortalCall {
    // Not owned, and dangling once the theme is destroyed: check themeGone() before following it.
    DesktopTheme* theme;
    GObjectPtr<GCancellable> cancellable;
    // Null for the creation of the proxy; for a read, the method called, so that onPortalRead()
    // knows whether a fallback is left.
    const char* method = nullptr;

    bool themeGone() const { return g_cancellable_is_cancelled(cancellable.get()); }
};

DesktopTheme::DesktopTheme(Listener changed) : changed_(std::move(changed)) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
        gboolean preferDark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
        // Must be read before update() runs, because update() overwrites this setting with the
        // computed theme.
        userPrefersDark_ = preferDark != FALSE;
        settingHandlers_[0] = g_signal_connect(
            settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(onGtkSetting), this);
        settingHandlers_[1] =
            g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(onGtkSetting), this);
    }
    // Where it starts: nothing is reported for it.
    current_ = themeFromGtk(userPrefersDark_.value_or(false), gtkThemeName(settings));
    // With no portal answer yet this computes the same theme again, so the listener stays quiet.
    // The call is for the write to GTK: a theme named "Adwaita-dark" with the preference off turns
    // the preference on.
    update();
    // A missing portal (no session bus, no service) leaves the GTK fallback.
    g_dbus_proxy_new_for_bus(
        G_BUS_TYPE_SESSION,
        static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                     G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START_AT_CONSTRUCTION),
        nullptr, kPortalName, kPortalPath, kSettingsInterface, cancellable_.get(), onPortalReady,
        portalCall(nullptr));
}

DesktopTheme::~DesktopTheme() {
    // Answers still on their way run their callbacks later; the cancelled state is what stops
    // those from using this object.
    g_cancellable_cancel(cancellable_.get());
    GtkSettings* settings = gtk_settings_get_default();
    for (gulong handler : settingHandlers_) {
        // GtkSettings outlives this object, so a handler left connected would be called with a
        // dangling pointer. An id of 0 means it was never connected.
        if (settings && handler) g_signal_handler_disconnect(settings, handler);
    }
    if (portal_) g_signal_handlers_disconnect_by_data(portal_.get(), this);
}

DesktopTheme::PortalCall* DesktopTheme::portalCall(const char* method) {
    // Owned by the callback, which always runs, cancelled or not.
    auto call = std::make_unique<PortalCall>(
        this, GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(cancellable_.get()))), method);
    // Travels as the callback's user data; onPortalReady() and onPortalRead() each put it back
    // into a unique_ptr first, so every return path frees it.
    return call.release();
}

void DesktopTheme::onPortalReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PortalCall> call(static_cast<PortalCall*>(data));
    // Finished before the check for a gone theme, so that a proxy created in the meantime is still
    // taken over and released.
    GObjectPtr<GDBusProxy> proxy(g_dbus_proxy_new_for_bus_finish(result, nullptr));
    if (call->themeGone() || !proxy) return;
    DesktopTheme* self = call->theme;
    self->portal_ = std::move(proxy);
    // Connected before the first read, so a change that happens while the read is under way is not
    // missed.
    g_signal_connect(self->portal_.get(), "g-signal", G_CALLBACK(onPortalSignal), self);
    self->readPortal("ReadOne");
}

void DesktopTheme::readPortal(const char* method) {
    g_dbus_proxy_call(portal_.get(), method, g_variant_new("(ss)", kAppearance, kColorScheme),
                      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), onPortalRead,
                      portalCall(method));
}

void DesktopTheme::onPortalRead(GObject* proxy, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PortalCall> call(static_cast<PortalCall*>(data));
    GVariantPtr reply(g_dbus_proxy_call_finish(G_DBUS_PROXY(proxy), result, nullptr));
    if (call->themeGone()) return;
    DesktopTheme* self = call->theme;
    if (!reply) {
        // Portals from before ReadOne have only Read.
        if (g_strcmp0(call->method, "ReadOne") == 0) self->readPortal("Read");
        return;
    }
    // The reply is a tuple even for a single result, so the value is its child 0.
    GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
    if (auto scheme = colorSchemeOf(value.get())) self->portalTheme_ = themeFromPortal(*scheme);
    self->update();
}

void DesktopTheme::onPortalSignal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters,
                                  gpointer data) {
    auto* self = static_cast<DesktopTheme*>(data);
    if (g_strcmp0(signal, "SettingChanged") != 0) return;
    const gchar* ns = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The two "&s" strings point into `parameters` and must not be freed; "v" yields a new
    // reference, released at the end.
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0) {
        if (auto scheme = colorSchemeOf(value)) self->portalTheme_ = themeFromPortal(*scheme);
        self->update();
    }
    if (value) g_variant_unref(value);
}

// Serves both watched properties. A new theme name needs no handling of its own, since update()
// reads the name afresh.
void DesktopTheme::onGtkSetting(GObject* settings, GParamSpec* property, gpointer data) {
    auto* self = static_cast<DesktopTheme*>(data);
    if (self->applying_) return;  // our own write in update()
    // The dark preference is read only when the desktop changed it: after our
    // own write it holds our answer, not the user's.
    if (g_strcmp0(g_param_spec_get_name(property), "gtk-application-prefer-dark-theme") == 0) {
        gboolean preferDark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
        self->userPrefersDark_ = preferDark != FALSE;
    }
    self->update();
}

void DesktopTheme::update() {
    GtkSettings* settings = gtk_settings_get_default();
    // With a portal theme of Light and a GTK theme called "Adwaita-dark", the result is Light and
    // the dark preference is switched off.
    const ColourTheme theme = portalTheme_.value_or(
        themeFromGtk(userPrefersDark_.value_or(false), gtkThemeName(settings)));
    if (settings) {
        // The web views' prefers-color-scheme follows this setting, live.
        applying_ = true;
        // The notify signal is emitted from within this call, so applying_ has to be set around
        // it; otherwise onGtkSetting() would take our answer for the user's preference.
        g_object_set(settings, "gtk-application-prefer-dark-theme",
                     theme == ColourTheme::Dark ? TRUE : FALSE, nullptr);
        applying_ = false;
    }
    if (theme != current_) {
        // Stored before the call, so a listener that asks current() gets the new theme.
        current_ = theme;
        if (changed_) changed_(theme);
    }
}

}  // namespace quill::host
