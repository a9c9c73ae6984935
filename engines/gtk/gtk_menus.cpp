#include "engines/gtk/gtk_menus.h"

#include <cctype>
#include <map>
#include <memory>
#include <optional>

namespace quill::host {
namespace {

// "Ctrl+Shift+K" -> key and modifiers.
bool parseAccelerator(const std::string& text, guint& key, GdkModifierType& modifiers) {
    std::string gtkForm;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string token =
            text.substr(start, plus == std::string::npos ? plus : plus - start);
        if (plus == std::string::npos) {
            static const std::map<std::string, std::string> named{
                {"Enter", "Return"},   {"Space", "space"},         {"Tab", "Tab"},
                {"Escape", "Escape"},  {"Backspace", "BackSpace"}, {"Delete", "Delete"},
                {"Insert", "Insert"},  {"Home", "Home"},           {"End", "End"},
                {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},  {"Up", "Up"},
                {"Down", "Down"},      {"Left", "Left"},           {"Right", "Right"},
                {"Plus", "plus"},      {"Minus", "minus"},         {"Comma", "comma"},
                {"Period", "period"},  {"Slash", "slash"},         {"Backslash", "backslash"},
                {"Equal", "equal"}};
            const auto found = named.find(token);
            gtkForm += found != named.end() ? found->second
                       : token.size() == 1
                           ? std::string(1, static_cast<char>(std::tolower(token[0])))
                           : token;
            break;
        }
        if (token == "Ctrl")
            gtkForm += "<Control>";
        else if (token == "Alt")
            gtkForm += "<Alt>";
        else if (token == "Shift")
            gtkForm += "<Shift>";
        else if (token == "Super")
            gtkForm += "<Super>";
        start = plus + 1;
    }
    gtk_accelerator_parse(gtkForm.c_str(), &key, &modifiers);
    return key != 0;
}

struct ItemAction {
    std::shared_ptr<MenuActivated> activated;
    std::uint32_t rid = 0;
    std::string predefined;
    std::shared_ptr<const PredefinedAction> runPredefined;
};

void onItemActivate(GtkMenuItem*, gpointer data) {
    auto* action = static_cast<ItemAction*>(data);
    if (!action->predefined.empty()) {
        if (*action->runPredefined) (*action->runPredefined)(action->predefined);
        return;
    }
    if (*action->activated) (*action->activated)(action->rid);
}

GtkWidget* buildItem(const MenuNode& node, const std::shared_ptr<MenuActivated>& activated,
                     GtkAccelGroup* accelerators,
                     const std::shared_ptr<const PredefinedAction>& predefined);

void fillShell(GtkMenuShell* shell, const MenuNode& node,
               const std::shared_ptr<MenuActivated>& activated, GtkAccelGroup* accelerators,
               const std::shared_ptr<const PredefinedAction>& predefined) {
    for (const auto& child : node.children) {
        gtk_menu_shell_append(shell, buildItem(child, activated, accelerators, predefined));
    }
}

GtkWidget* buildItem(const MenuNode& node, const std::shared_ptr<MenuActivated>& activated,
                     GtkAccelGroup* accelerators,
                     const std::shared_ptr<const PredefinedAction>& predefined) {
    if (node.kind == MenuNode::Kind::Predefined && node.predefined == "Separator") {
        return gtk_separator_menu_item_new();
    }
    GtkWidget* item = nullptr;
    if (node.kind == MenuNode::Kind::Check) {
        item = gtk_check_menu_item_new_with_label(node.text.c_str());
        // Set before the handler is connected: setting it emits "activate".
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked);
    } else if (node.kind == MenuNode::Kind::Icon && node.icon) {
        item = gtk_menu_item_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        GdkPixbuf* full = pixbufFromRgba(*node.icon);
        GdkPixbuf* small = gdk_pixbuf_scale_simple(full, 16, 16, GDK_INTERP_BILINEAR);
        g_object_unref(full);
        gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_pixbuf(small));
        g_object_unref(small);
        GtkWidget* label = gtk_accel_label_new(node.text.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
        gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
    } else {
        item = gtk_menu_item_new_with_label(node.text.c_str());
    }
    gtk_widget_set_sensitive(item, node.enabled);
    if (node.kind == MenuNode::Kind::Submenu || node.kind == MenuNode::Kind::Menu) {
        GtkWidget* submenu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
        fillShell(GTK_MENU_SHELL(submenu), node, activated, accelerators, predefined);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        return item;
    }
    guint key = 0;
    GdkModifierType modifiers{};
    if (node.accelerator && accelerators && parseAccelerator(*node.accelerator, key, modifiers)) {
        gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers,
                                   GTK_ACCEL_VISIBLE);
    }
    auto* action = new ItemAction{
        activated, node.rid,
        node.kind == MenuNode::Kind::Predefined ? node.predefined : std::string(), predefined};
    g_signal_connect_data(
        item, "activate", G_CALLBACK(onItemActivate), action,
        [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, GConnectFlags{});
    return item;
}

}  // namespace

GdkPixbuf* pixbufFromRgba(const RgbaImage& image) {
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

void fillGtkMenuShell(GtkMenuShell* shell, const MenuNode& node, const MenuActivated& activated,
                      GtkAccelGroup* accelerators, const PredefinedAction& predefined) {
    fillShell(shell, node, std::make_shared<MenuActivated>(activated), accelerators,
              std::make_shared<const PredefinedAction>(predefined));
}

GtkWidget* buildGtkMenu(const MenuNode& node, const MenuActivated& activated,
                        GtkAccelGroup* accelerators, const PredefinedAction& predefined) {
    GtkWidget* menu = gtk_menu_new();
    if (accelerators) gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    fillGtkMenuShell(GTK_MENU_SHELL(menu), node, activated, accelerators, predefined);
    return menu;
}

void popUpGtkMenu(GtkWidget* popup, GdkWindow* native, GtkWidget* attach, GdkRectangle rect) {
    if (attach) gtk_menu_attach_to_widget(GTK_MENU(popup), attach, nullptr);
    // Gone once closed; an activation runs before the idle destroy.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             [](gpointer data) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(data));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    gtk_widget_show_all(popup);
    gtk_menu_popup_at_rect(GTK_MENU(popup), native, &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace quill::host
